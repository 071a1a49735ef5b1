#pragma once
// The "Open Remote" dialog: the host (an editable list of the recent hosts, most recent first),
// the user, the port and the path of a file on another machine. Choosing a recent host fills the
// user and port it was used with. OK with no host or no path keeps the dialog open with the
// reason shown; otherwise the dialog closes and Path() is the file's canonical remote text for the
// view to open. It connects to nothing itself. GUI thread.

#include "ViewSettings.h"

#include <QDialog>
#include <QString>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ulka::Shell {

class CDlgOpenRemote : public QDialog {
    Q_OBJECT
public:
    explicit CDlgOpenRemote(IViewSettings& settings, QWidget* parent = nullptr);

    // The accepted file, "ssh://user@host:port/path" (user and port only when given).
    const std::wstring& Path() const { return path_; }

    QComboBox* HostField() const { return host_; }
    QLineEdit* UserField() const { return user_; }
    QLineEdit* PortField() const { return port_; }
    QLineEdit* PathField() const { return file_; }
    QLabel* Error() const { return error_; }
    QPushButton* OkButton() const { return ok_; }

public slots:
    void accept() override;

private:
    void TakeRecentHost(const QString& entry);
    void ShowError(const QString& text, QWidget* field);

    QComboBox* host_;
    QLineEdit* user_;
    QLineEdit* port_;
    QLineEdit* file_;
    QLabel* error_;
    QPushButton* ok_;
    std::wstring path_;
};

}  // namespace Ulka::Shell
