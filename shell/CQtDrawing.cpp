#include "CQtDrawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace Ulka::Shell {

namespace {

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
TColor FromQColor(const QColor& c) { return Rgb(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }
QRect ToQRect(const TRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

CQtDrawing::CQtDrawing(QPainter& painter, const QPalette& palette) : painter_(painter), palette_(palette)
{
    painter_.setBackgroundMode(Qt::TransparentMode);
}

QFont CQtDrawing::MakeFont(const TFont& font)
{
    QStringList families;
    for (const std::wstring& family : font.families)
        families << QString::fromStdWString(family);
    QFont qfont;
    qfont.setFamilies(families);
    qfont.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    qfont.setFixedPitch(true);
    // Whole-pixel advances: the view places highlight marks and maps mouse columns at
    // column x character width, which only matches the drawn text if no advance is fractional.
    qfont.setHintingPreference(QFont::PreferFullHinting);
    // The platform's convention: negative is the character height, positive the cell height.
    qfont.setPixelSize(std::max(1, font.height < 0 ? -font.height : font.height));
    return qfont;
}

TSize CQtDrawing::Measure(const QFont& font, const std::wstring& text)
{
    const QFontMetrics metrics(font);
    return TSize{metrics.horizontalAdvance(QString::fromStdWString(text)), metrics.height()};
}

void CQtDrawing::SelectFont(const TFont& font) { painter_.setFont(MakeFont(font)); }

TColor CQtDrawing::SystemColor(ESysColor which)
{
    switch (which) {
    case ESysColor::eScrollBar:
        return Rgb(200, 200, 200);
    case ESysColor::eWindow:
        return FromQColor(palette_.color(QPalette::Base));
    case ESysColor::eWindowText:
        return FromQColor(palette_.color(QPalette::Text));
    case ESysColor::eHighlight:
        return FromQColor(palette_.color(QPalette::Highlight));
    case ESysColor::eHighlightText:
        return FromQColor(palette_.color(QPalette::HighlightedText));
    }
    return 0;
}

void CQtDrawing::FillRect(const TRect& rect, TColor color) { painter_.fillRect(ToQRect(rect), ToQColor(color)); }

void CQtDrawing::FillRoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, TColor brush)
{
    painter_.save();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(ToQColor(brush));
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.drawRoundedRect(QRectF(ToQRect(rect)), ellipseWidth / 2.0, ellipseHeight / 2.0);
    painter_.restore();
}

void CQtDrawing::SetTextColor(TColor color) { painter_.setPen(ToQColor(color)); }

void CQtDrawing::DrawText(const std::wstring& text, const TRect& rect)
{
    const QString s = QString::fromStdWString(text);
    const QFontMetrics metrics(painter_.font());
    // Vertically centred on the row; the width is the text's own, so the rectangle's right edge
    // never cuts it (only the clip does).
    const int y = rect.top + (rect.Height() - metrics.height()) / 2 + metrics.ascent();
    painter_.drawText(QPoint(rect.left, y), s);
}

TSize CQtDrawing::MeasureText(const std::wstring& text) { return Measure(painter_.font(), text); }

void CQtDrawing::SetClip(const TRect& rect) { painter_.setClipRect(ToQRect(rect)); }

void CQtDrawing::ClearClip() { painter_.setClipping(false); }

}  // namespace Ulka::Shell
