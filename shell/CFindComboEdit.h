#pragma once
// The find box's edit field. Gaining the focus selects all its text, so that typing replaces the
// previous search text. Enter (without Ctrl or Alt) asks for the find box's command. The line
// edit claims only editing keys from the window's shortcuts, so Ctrl+Alt+A, O, N, H and the four
// F3 keys keep working while the user types here. It holds a text of any length: a long one is
// searched whole, never cut.

#include <QLineEdit>

namespace Ulka::Shell {

class CFindComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFindComboEdit(QWidget* parent = nullptr);

signals:
    void EnterPressed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace Ulka::Shell
