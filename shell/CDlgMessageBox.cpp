#include "CDlgMessageBox.h"

#include "GuiThread.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ulka::Shell {

CDlgMessageBox::CDlgMessageBox(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("MessageBox"));
    setModal(false);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setMinimumWidth(320);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(text_);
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
    if (!isVisible()) {
        show();
        if (QWidget* owner = parentWidget()) {
            const QRect outer = owner->window()->frameGeometry();
            move(outer.center() - rect().center());
        }
    }
}

QString CDlgMessageBox::Text() const { return text_->text(); }

}  // namespace Ulka::Shell
