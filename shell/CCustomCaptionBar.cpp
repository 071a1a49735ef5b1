/*
 * Builds the bar's widgets and sends every request through Apply. Apply runs a change at once on
 * the GUI thread when no change is waiting; otherwise it queues the change to the bar and counts
 * the changes still queued. Show and Hide both end in Present, which replaces the image, text,
 * button and close box together. Cancel only emits a command, while the close box hides the bar
 * itself.
 */
#include "CCustomCaptionBar.h"

#include "CElidedLabel.h"
#include "CommandTable.h"
#include "GuiThread.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace Ulka::Shell {

namespace {

// An element that is switched off leaves its place empty rather than letting the text move.
void KeepPlaceWhenHidden(QWidget* w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

}  // namespace

CCustomCaptionBar::CCustomCaptionBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MessageBar"));
    // A plain QWidget paints no background unless told to, so without this the pale colour below
    // would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 214));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    image_ = new QLabel(this);
    image_->setFixedSize(20, 20);
    text_ = new CElidedLabel(this);
    text_->setObjectName(QStringLiteral("MessageBarText"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    button_ = new QPushButton(tr("Cancel"), this);
    button_->setObjectName(QStringLiteral("MessageBarButton"));
    closeBox_ = new QToolButton(this);
    closeBox_->setObjectName(QStringLiteral("MessageBarClose"));
    closeBox_->setText(QStringLiteral("\u2715"));
    closeBox_->setAutoRaise(true);
    KeepPlaceWhenHidden(button_);
    KeepPlaceWhenHidden(closeBox_);
    button_->hide();
    closeBox_->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(image_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Stretch 1 gives the text all the spare width, which keeps the button and the close box at
    // the right edge.
    layout->addWidget(text_, 1);
    layout->addWidget(button_);
    layout->addWidget(closeBox_);

    connect(button_, &QPushButton::clicked, this,
            [this] { emit CommandTriggered(Ulka::Commands::ID_MESSAGE_BAR_CANCEL); });
    connect(closeBox_, &QToolButton::clicked, this, [this] { Hide(); });

    SetImage(230);
    SetImage(313);
    hide();
}

template <typename Change>
void CCustomCaptionBar::Apply(Change&& change)
{
    // Example: a worker's Show is queued and the count becomes 1. A Hide on the GUI thread then
    // sees 1 and is queued behind it, so both run in order and the count returns to 0.
    if (IsGuiThread() && queuedChanges_.load() == 0) {
        change();
        return;
    }
    ++queuedChanges_;
    QMetaObject::invokeMethod(
        this,
        [this, change = std::forward<Change>(change)] {
            change();
            --queuedChanges_;
        },
        Qt::QueuedConnection);
}

void CCustomCaptionBar::Show(const TMessage& message)
{
    Apply([this, message] {
        Present(message);
        show();
    });
}

void CCustomCaptionBar::Hide()
{
    Apply([this] {
        hide();
        // Keeps the image id but empties the text, so Text() no longer returns the old message
        // while the bar is hidden.
        Present(TMessage::Told(imageId_, std::wstring()));
    });
}

void CCustomCaptionBar::Present(const TMessage& message)
{
    SetImage(message.image);
    text_->SetFullText(QString::fromStdWString(message.text));
    // Kept apart from the widgets, because a child's isVisible() is false whenever the bar itself
    // is hidden.
    buttonShown_ = message.button == TMessage::EButton::eCancel;
    button_->setVisible(buttonShown_);
    closeBoxShown_ = message.closeBox;
    closeBox_->setVisible(closeBoxShown_);
}

void CCustomCaptionBar::SetImage(unsigned bitmapId)
{
    imageId_ = bitmapId;
    const char* path = Resources::MessageBarBitmap(bitmapId);
    image_->setPixmap(path ? QPixmap(QString::fromLatin1(path)) : QPixmap());
    image_->update();
}

QString CCustomCaptionBar::Text() const { return text_->FullText(); }

}  // namespace Ulka::Shell
