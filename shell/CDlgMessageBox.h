#pragma once
// The one modeless message box of the process (errors of the network trace and the view, the
// update check's answers), closed by its OK button. Show may be called from any thread; a later
// message replaces the text of a box that is still open. It opens over its owner, inside the screen.

#include <QDialog>

#include <string>

class QLabel;

namespace Ulka::Shell {

class CDlgMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMessageBox(QWidget* owner);

    void Show(const std::wstring& caption, const std::wstring& text);

    QString Text() const;

private:
    void ShowOnGuiThread(const QString& caption, const QString& text);

    QLabel* text_;
};

}  // namespace Ulka::Shell
