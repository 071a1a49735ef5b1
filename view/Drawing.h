#pragma once
// What the view's painter asks of a drawing surface for one paint: fills, single-line text,
// measuring, rounded marks and a clip. The Qt widget implements it over QPainter; tests record
// the calls. Text is always drawn single-line, without prefix processing, left-aligned and
// vertically centred in its rectangle, with a transparent background.

#include "Geometry.h"

#include <string>
#include <vector>

// A font request: the first installed family of the list wins (a monospace style hint is implied).
// height follows the platform's convention: negative = character height in pixels.
struct TFont {
    std::vector<std::wstring> families;
    int height = -11;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// The user's system colours the painter reads at every paint.
enum class ESysColor {
    eScrollBar,      // left margin background
    eWindow,         // text area background
    eWindowText,     // line text
    eHighlight,      // selection background
    eHighlightText,  // selected text
};

class IDrawing {
public:
    virtual ~IDrawing() = default;

    virtual void SelectFont(const TFont& font) = 0;
    virtual TColor SystemColor(ESysColor which) = 0;

    virtual void FillRect(const TRect& rect, TColor color) = 0;
    // Rectangle with rounded corners (corner ellipse ellipseWidth x ellipseHeight), filled with a
    // solid brush and drawn without an outline.
    virtual void FillRoundRect(const TRect& rect, int ellipseWidth, int ellipseHeight, TColor brush) = 0;

    virtual void SetTextColor(TColor color) = 0;
    // Draws text at rect.left, vertically centred between rect.top and rect.bottom, in the
    // selected font and text colour. Text may run past rect.right (only the clip limits it).
    virtual void DrawText(const std::wstring& text, const TRect& rect) = 0;
    // Size of the text in the selected font, single line (width, row height).
    virtual TSize MeasureText(const std::wstring& text) = 0;

    // Restricts all further drawing to rect (replaces an earlier clip); ClearClip lifts it.
    virtual void SetClip(const TRect& rect) = 0;
    virtual void ClearClip() = 0;
};
