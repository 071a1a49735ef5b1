#pragma once
// The view's drawing interface over one QPainter for the length of one paint. Fonts are made
// from the view's request (family list, negative height = character height in pixels) and
// cached by request; colours come from the widget's palette.

#include "Drawing.h"

#include <QFont>
#include <QPalette>

class QPainter;

namespace Ulka::Shell {

class CQtDrawing : public IDrawing {
public:
    CQtDrawing(QPainter& painter, const QPalette& palette);

    void SelectFont(const TFont& font) override;
    TColor SystemColor(ESysColor which) override;
    void FillRect(const TRect& rect, TColor color) override;
    void FillRoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, TColor brush) override;
    void SetTextColor(TColor color) override;
    void DrawText(const std::wstring& text, const TRect& rect) override;
    TSize MeasureText(const std::wstring& text) override;
    void SetClip(const TRect& rect) override;
    void ClearClip() override;

    // The Qt font for a request of the view (shared with the widget's measuring).
    static QFont MakeFont(const TFont& font);
    static TSize Measure(const QFont& font, const std::wstring& text);

private:
    QPainter& painter_;
    const QPalette& palette_;
};

}  // namespace Ulka::Shell
