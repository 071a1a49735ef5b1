#include "CElidedLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace Ulka::Shell {

namespace {

// Longer tooltips would only be a wall of text across the screen.
constexpr qsizetype kToolTipChars = 1000;
// Room for a few characters, whatever the text, so that the bar's layout stays usable.
constexpr int kHintChars = 8;

// Every character is at least a pixel wide, so `keep` characters from each end cover any width
// up to `keep` pixels: measuring more of a huge text would only cost time on every resize.
QString HeadAndTail(const QString& text, qsizetype keep)
{
    if (text.size() <= 2 * keep)
        return text;
    qsizetype head = keep;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tailStart = text.size() - keep;
    if (text.at(tailStart).isLowSurrogate())
        ++tailStart;
    return text.left(head) + QChar(0x2026) + text.mid(tailStart);
}

QString OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CElidedLabel::SetFullText(const QString& text)
{
    fullText_ = text;
    Elide();
}

QSize CElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().averageCharWidth() * kHintChars, QLabel::sizeHint().height());
}

QSize CElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void CElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        Elide();
}

void CElidedLabel::Elide()
{
    const int width = std::max(0, contentsRect().width());
    const QString shown = OneLine(HeadAndTail(fullText_, qsizetype(width) + 64));
    const QString elided = fontMetrics().elidedText(shown, Qt::ElideMiddle, width);
    setText(elided);
    if (elided == fullText_)
        setToolTip(QString());
    else
        setToolTip(fullText_.size() <= kToolTipChars ? fullText_ : fullText_.left(kToolTipChars) + QChar(0x2026));
}

}  // namespace Ulka::Shell
