#pragma once
// The notice "New Version" (dialog 316): modeless, in the tooltip colours, made once by the frame
// and then only shown again. It tells that a newer version exists and where to get it; OK closes it.

#include <QDialog>

namespace Ulka::Shell {

class CDlgNewVersion : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNewerText =
        "A newer version of Ulka Viewer is available.\n\nIt is recommended that you update the Ulka Viewer to "
        "its latest version to enjoy the benefits of the latest features and bugfixes.";
    static constexpr const char* kHowText =
        "You can update Ulka Viewer by clicking the 'Check for update' feature on the toolbar or in the help menu.";

    explicit CDlgNewVersion(QWidget* parent);
};

}  // namespace Ulka::Shell
