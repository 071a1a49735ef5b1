#pragma once
// Selection with the mouse in the text view: a drag selects characters, a click a whole line,
// Shift+click extends a whole-line selection, a double-click selects a word; the drag scrolls
// the view (timers 3 to 6) while the pointer is outside. A selection is a pair of byte
// positions, so it survives scrolling. Every entry point takes the framework lock itself; the
// widget does the capture and the cursor, this class only decides.

#include "Geometry.h"
#include "LineFile.h"
#include "TextColumns.h"

#include <string>
#include <string_view>

class CViewDocument;
class CViewInput;
class IViewScreen;
class IViewWindow;

class CViewSelection {
public:
    CViewSelection(CViewDocument& document, IViewScreen& screen, CViewInput& input, IViewWindow& window);

    // Character column under a client point (negative left of the text).
    int GetCharFromPoint(TPoint point) const;
    // The columns of a held line's text with the screen's tab width.
    CTextColumns Columns(std::wstring_view text) const;
    // Screen row under a client point (row 0 also a little above the client area).
    int GetLineFromPoint(TPoint point) const;
    // Index of the held line under the point, or -1.
    int GetLineIndexFromPoint(TPoint point) const;
    // The selected bytes read from the file, empty without a selection.
    std::wstring GetSelectedText() const;

    void OnLButtonDown(TPoint point, bool shift);
    // True when the move extended a drag selection (the widget shows the I-beam).
    bool OnMouseMove(TPoint point);
    void OnLButtonUp(TPoint point, bool shift);
    void OnLButtonDblClk(TPoint point);

    // The drag's scroll timers (3 to 6): false for any other id.
    bool OnTimer(int id);

    bool IsVScrollTimerRunning() const { return m_bVScrollTimer; }
    bool IsHScrollTimerRunning() const { return m_bHScrollTimer; }
    // Lines or characters each tick of the drag's scroll timers moves: one per row height the
    // pointer is outside the window.
    int AutoScrollStepsV() const { return m_nAutoScrollStepsV; }
    int AutoScrollStepsH() const { return m_nAutoScrollStepsH; }

private:
    void StopVScrollTimer();
    void StopHScrollTimer();
    void TrackAutoScroll(TPoint point);

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewInput& m_Input;
    IViewWindow& m_Window;
    TPoint m_ptMouseDown;
    bool m_bMouseDown = false;          // pressed and not yet moved far enough to be a drag
    bool m_bVScrollTimer = false;       // timer 3 or 4 runs
    bool m_bHScrollTimer = false;       // timer 5 or 6 runs
    File::TPosition m_iAnchorStart = -1;  // the line a whole-line selection began with
    File::TPosition m_iAnchorEnd = -1;
    File::TPosition m_iSelectingStart = -1;  // the drag's ends while the button is down
    File::TPosition m_iSelectingEnd = -1;
    int m_nAutoScrollStepsV = 1;
    int m_nAutoScrollStepsH = 1;
};
