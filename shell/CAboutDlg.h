#pragma once
// The about box: program icon, "Version %s" with the platform's version text, and OK.

#include <QDialog>

namespace Ulka::Shell {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const QString& versionText, QWidget* parent);
};

}  // namespace Ulka::Shell
