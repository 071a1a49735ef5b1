#pragma once
// What the parts of the view (input, selection, search, filters, highlights, time jumps, the
// commands and the painter's snapshot) ask of it besides the document: its geometry in client
// pixels (bottom-anchored rows), its font and options, the keyboard focus and the message bar.
// The view implements it; every operation takes the framework lock itself.

#include "DocumentScreen.h"
#include "Drawing.h"
#include "Geometry.h"

class IFindBox;

class IViewScreen : public IDocumentScreen {
public:
    // The vertical scroll bar's range: its position is the screen's place in the file.
    static constexpr int kScrollRange = 10000;

    virtual int GetLineHeight() const = 0;
    virtual int GetCharWidth() const = 0;
    // The row of held line index (below the client's bottom when rows are still to be filled).
    virtual TRect GetLineRect(int index) const = 0;
    virtual TSize ClientSize() const = 0;
    virtual int HorizontalPosition() const = 0;
    // Scrolls the text sideways to pos pixels (clamped by the bar) and repaints, from any thread.
    virtual void SetHorizontalPosition(int pos) = 0;
    virtual int MarginWidth() const = 0;
    virtual const TFont& Font() const = 0;
    virtual int FontHeight() const = 0;
    // Rows of a font this high (negative: pixels of the characters, as the zoom counts them).
    virtual void SetFontHeight(int height) = 0;
    // Takes both options and writes them to the settings.
    virtual void SetDisplayOptions(const TDisplayOptions& options) = 0;

    // Gives the keyboard focus to the view's window, from whatever thread.
    virtual void GiveFocus() = 0;
    // The toolbar's find box; may be null.
    virtual IFindBox* FindBox() const = 0;
    virtual void HideMessage() = 0;

protected:
    ~IViewScreen() = default;
};
