#pragma once
// Turns the keyboard, the mouse wheel and the scroll bars into the view's moves: lines, pages,
// the ends of the file, the thumb's fraction, zoom, and the sideways moves, which it makes itself. High-resolution
// wheels add up to whole notches. Every entry point takes the framework lock itself; the widget
// maps its toolkit's events onto these calls.

#include "ViewKeySelection.h"

#include <cstdint>

class CViewDocument;
class IViewScreen;
class IViewWindow;

class CViewInput {
public:
    // Keys the view acts on; the widget maps the toolkit's key codes onto them.
    enum class EKey { ePageUp, ePageDown, eHome, eEnd, eLeft, eUp, eRight, eDown };
    // The arrow keys held down when a key went down (each held one acts).
    struct TArrowKeys {
        bool down = false;
        bool up = false;
        bool left = false;
        bool right = false;
    };
    // Scroll bar actions; for the horizontal bar eLineUp/eLineDown mean left/right and
    // eTop/eBottom the left/right edge.
    enum class EScrollAction { eLineUp, eLineDown, ePageUp, ePageDown, eTop, eBottom, eThumbTrack,
                               eThumbPosition, eEndScroll };

    CViewInput(CViewDocument& document, IViewScreen& screen, IViewWindow& window);

    // False for keys the view leaves to the default handling.
    bool OnKeyDown(EKey key, bool ctrl, TArrowKeys held);
    // The same keys with Shift held select (see CViewKeySelection); Left and Right scroll as
    // without it.
    bool OnShiftKeyDown(EKey key, bool ctrl, TArrowKeys held);
    // Ctrl+A: the whole file.
    void SelectAll() { m_KeySelection.SelectAll(); }
    void OnMouseWheel(int delta, bool ctrl, bool shift);
    void OnVScroll(EScrollAction action, int trackPos);
    void OnHScroll(EScrollAction action, int trackPos);

    // The text moves sideways by a character, or to either edge; from any thread.
    void ScrollLeft();
    void ScrollRight();
    void ScrollToLeftEdge();
    void ScrollToRightEdge();

private:
    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    IViewWindow& m_Window;
    CViewKeySelection m_KeySelection;
    int64_t m_iWheelRemainder = 0;        // wheel delta short of a whole notch, in its direction
    bool m_bWheelRemainderShift = false;  // the remainder is Shift's (horizontal)
};
