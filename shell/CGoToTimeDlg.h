#pragma once
// The "Go to Time" dialog: one editable field whose list remembers the last texts like the find
// box (settings section "GoToTimeHistory"), and under it the reason a text is not a time. OK with
// such a text keeps the dialog open with the reason shown; with a time it goes into the history
// and the dialog closes, leaving the text for the caller to start the search with. GUI thread.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

namespace Ulka::Shell {

class CGoToTimeDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxHistory = 100;
    static constexpr qsizetype kMaxText = 64;  // longer texts are no times and are not kept
    static constexpr const char* kSection = "GoToTimeHistory";

    explicit CGoToTimeDlg(QWidget* parent = nullptr);

    // The accepted text, as typed (spaces around it removed).
    QString Text() const { return text_; }
    QComboBox* Field() const { return field_; }
    QLabel* Error() const { return error_; }
    QPushButton* OkButton() const { return ok_; }
    QStringList History() const;

public slots:
    void accept() override;

private:
    QComboBox* field_;
    QLabel* error_;
    QPushButton* ok_;
    QString text_;
};

}  // namespace Ulka::Shell
