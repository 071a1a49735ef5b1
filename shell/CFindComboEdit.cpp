#include "CFindComboEdit.h"

#include <QKeyEvent>
#include <QTimer>

#include <limits>

namespace Ulka::Shell {

CFindComboEdit::CFindComboEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("FindBoxEdit"));
    // QLineEdit cuts a pasted or set text at 32767 characters by default, and a cut text would be
    // searched as if it were the whole one.
    setMaxLength(std::numeric_limits<int>::max());
}

void CFindComboEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // After the mouse press that may have brought the focus has placed the caret.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) {
            selectAll();
        }
    });
}

void CFindComboEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        emit EnterPressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace Ulka::Shell
