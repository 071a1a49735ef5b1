/*
 * Builds a modeless box from a selectable plain-text label and an OK button. Show converts both
 * texts and passes them to ShowOnGuiThread through RunOnGuiThread. There a box that is already
 * open keeps its place and is only pulled back inside the screen. A closed box is first centred on
 * its owner's window and then shown.
 */
#include "CDlgMessageBox.h"

#include "GuiThread.h"
#include "ScreenPlacement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ulka::Shell {

CDlgMessageBox::CDlgMessageBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MessageBox"));
    KeepOnScreen(this);
    setModal(false);
    text_ = new QLabel(this);
    // Plain text, so a message that contains markup characters is shown as written.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMinimumWidth(320);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A box that only tells ends with OK; without one, Escape would be the only way.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(text_);
    layout->addWidget(buttons);
}

void CDlgMessageBox::Show(const std::wstring& caption, const std::wstring& text)
{
    RunOnGuiThread(this, [this, c = QString::fromStdWString(caption), t = QString::fromStdWString(text)] {
        ShowOnGuiThread(c, t);
    });
}

void CDlgMessageBox::ShowOnGuiThread(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    text_->setText(text);
    adjustSize();
    if (isVisible()) {
        // A longer text may have made it reach past the screen's edge.
        FitIntoScreen(this);
        return;
    }
    if (QWidget* owner = parentWidget()) {
        const QRect outer = owner->window()->frameGeometry();
        // adjustSize above has already given the box the size of the new text, so matching the two
        // centres places it exactly.
        move(outer.center() - rect().center());
    }
    show();
}

QString CDlgMessageBox::Text() const { return text_->text(); }

}  // namespace Ulka::Shell
