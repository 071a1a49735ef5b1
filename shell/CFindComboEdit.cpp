#include "CFindComboEdit.h"

#include <QKeyEvent>
#include <QTimer>

namespace Ulka::Shell {

CFindComboEdit::CFindComboEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("FindBoxEdit"));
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
