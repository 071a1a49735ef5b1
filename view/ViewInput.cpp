/*
 * Turns keys, wheel turns and scroll bar actions into calls on the document, the screen and the
 * window. Shift keys go to the key selection. Sideways moves change the screen's horizontal
 * position, clamped to 0 and to the bar's maximum. The wheel keeps a remainder across calls for
 * partial notches. Every entry point takes the framework lock, and some take it again through the
 * Scroll helpers they call.
 */
#include "ViewInput.h"

#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewWindow.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

CViewInput::CViewInput(CViewDocument& document, IViewScreen& screen, IViewWindow& window)
    : m_Document(document), m_Screen(screen), m_Window(window), m_KeySelection(document, screen)
{
}

// The vertical and end keys become selection moves. Left and Right go through OnKeyDown, so they
// scroll exactly as without Shift.
bool CViewInput::OnShiftKeyDown(EKey key, bool ctrl, TArrowKeys held)
{
    using EMove = CViewKeySelection::EMove;
    CFrameworkLockGuard lock;
    switch (key) {
    case EKey::ePageUp: m_KeySelection.Extend(EMove::ePageUp); return true;
    case EKey::ePageDown: m_KeySelection.Extend(EMove::ePageDown); return true;
    case EKey::eHome: m_KeySelection.Extend(EMove::eFileStart); return true;
    case EKey::eEnd: m_KeySelection.Extend(EMove::eFileEnd); return true;
    case EKey::eUp: m_KeySelection.Extend(EMove::eLineUp); return true;
    case EKey::eDown: m_KeySelection.Extend(EMove::eLineDown); return true;
    case EKey::eLeft:
    case EKey::eRight:
        return OnKeyDown(key, ctrl, held);
    }
    return false;
}

bool CViewInput::OnKeyDown(EKey key, bool ctrl, TArrowKeys held)
{
    CFrameworkLockGuard lock;
    switch (key) {
    // Ctrl+PageUp and Ctrl+PageDown are consumed but move nothing.
    case EKey::ePageUp:
        if (!ctrl)
            m_Document.PageUp();
        return true;
    case EKey::ePageDown:
        if (!ctrl)
            m_Document.PageDown();
        return true;
    case EKey::eHome:
        m_Document.GoToTop();
        // Only Home scrolls to the left edge with Ctrl; End leaves the horizontal position as it
        // is.
        if (ctrl)
            ScrollToLeftEdge();
        return true;
    case EKey::eEnd:
        m_Document.GoToEnd();
        return true;
    case EKey::eLeft:
    case EKey::eUp:
    case EKey::eRight:
    case EKey::eDown:
        // Ctrl+Up and Ctrl+Down are consumed with no move.
        if (ctrl) {
            if (key == EKey::eLeft)
                ScrollToLeftEdge();
            else if (key == EKey::eRight)
                ScrollToRightEdge();
            return true;
        }
        // Acts on every arrow held, not only on the key that went down. Example: Down and Right
        // held together move a line and scroll a character in one event.
        if (held.down)
            m_Document.LineDown();
        if (held.up)
            m_Document.LineUp();
        if (held.left)
            ScrollLeft();
        if (held.right)
            ScrollRight();
        return true;
    }
    return false;
}

void CViewInput::OnMouseWheel(int delta, bool ctrl, bool shift)
{
    CFrameworkLockGuard lock;
    if (ctrl) {
        // Higher means smaller here: heights count downwards from -1, as the font's do.
        const int height = m_Screen.FontHeight();
        // Example: -12 becomes -11 (smaller) on a turn towards the user, and never goes above -1;
        // the other way stops short of INT_MIN to avoid overflow.
        if (delta < 0 && height < -1)
            m_Screen.SetFontHeight(height + 1);
        else if (delta >= 0 && height > INT_MIN + 1)
            m_Screen.SetFontHeight(height - 1);
        return;
    }
    // High-resolution wheels and touchpads send parts of a notch: they add up until a notch is
    // whole, and a turn the other way (or to the other axis) starts again from nothing.
    constexpr int64_t kNotch = 120;
    // A remainder of 0 counts as positive, so a first negative delta resets a 0 to 0, which
    // changes nothing.
    if ((m_iWheelRemainder < 0) != (delta < 0) || shift != m_bWheelRemainderShift)
        m_iWheelRemainder = 0;
    m_bWheelRemainderShift = shift;
    const int64_t total = m_iWheelRemainder + delta;
    // Example: deltas of 40, 40, 40 leave remainders 40, 80, 0, giving one step on the third. A
    // delta of -200 gives one step and keeps -80, because % truncates towards zero.
    m_iWheelRemainder = total % kNotch;
    int64_t steps = std::abs(total / kNotch);
    const int multiplier = m_Window.WheelScrollLines();
    // A zero or negative setting leaves one step per notch. Example: with 3, a delta of 240 makes
    // 6 steps.
    if (multiplier > 0)
        steps *= multiplier;
    for (; steps > 0; --steps) {
        // A negative delta moves down, or right with Shift.
        if (shift)
            delta < 0 ? ScrollRight() : ScrollLeft();
        else
            delta < 0 ? m_Document.LineDown() : m_Document.LineUp();
    }
}

void CViewInput::OnVScroll(EScrollAction action, int trackPos)
{
    CFrameworkLockGuard lock;
    switch (action) {
    case EScrollAction::eLineUp: m_Document.LineUp(); break;
    case EScrollAction::eLineDown: m_Document.LineDown(); break;
    case EScrollAction::ePageUp: m_Document.PageUp(); break;
    case EScrollAction::ePageDown: m_Document.PageDown(); break;
    case EScrollAction::eTop: m_Document.GoToTop(); break;
    case EScrollAction::eBottom: m_Document.GoToEnd(); break;
    case EScrollAction::eThumbTrack:
        // The exact ends go to GoToTop and GoToEnd instead of the fraction 0 or 1.
        if (trackPos <= 0)
            m_Document.GoToTop();
        else if (trackPos >= IViewScreen::kScrollRange)
            m_Document.GoToEnd();
        else
            m_Document.GoToFraction(trackPos / double(IViewScreen::kScrollRange));
        break;
    case EScrollAction::eThumbPosition:
    case EScrollAction::eEndScroll:
        break;
    }
}

void CViewInput::OnHScroll(EScrollAction action, int trackPos)
{
    CFrameworkLockGuard lock;
    // Read before the action: the page moves step from the current position by one page.
    const TScrollInfo info = m_Window.GetScrollInfo(EScrollBar::eHorizontal);
    switch (action) {
    case EScrollAction::eLineUp: ScrollLeft(); return;
    case EScrollAction::eLineDown: ScrollRight(); return;
    case EScrollAction::eTop: ScrollToLeftEdge(); return;
    case EScrollAction::eBottom: ScrollToRightEdge(); return;
    case EScrollAction::ePageUp:
        // These cases set the bar directly and then repaint the whole window. The cases that use
        // the Scroll helpers return before the repaint.
        m_Window.SetScrollPos(EScrollBar::eHorizontal, info.pos - info.page);
        break;
    case EScrollAction::ePageDown:
        m_Window.SetScrollPos(EScrollBar::eHorizontal, info.pos + info.page);
        break;
    case EScrollAction::eThumbTrack:
        m_Window.SetScrollPos(EScrollBar::eHorizontal, trackPos);
        break;
    case EScrollAction::eThumbPosition:
    case EScrollAction::eEndScroll:
        return;
    }
    m_Window.InvalidateAll();
}

void CViewInput::ScrollLeft()
{
    CFrameworkLockGuard lock;
    const int pos = m_Screen.HorizontalPosition();
    if (pos == 0)
        return;
    // Steps one character width, clamped at 0.
    m_Screen.SetHorizontalPosition(std::max(0, pos - m_Screen.GetCharWidth()));
}

void CViewInput::ScrollRight()
{
    CFrameworkLockGuard lock;
    const TScrollInfo info = m_Window.GetScrollInfo(EScrollBar::eHorizontal);
    if (info.pos >= info.max)
        return;
    // The sum is taken in 64 bits and clamped to INT_MAX so it cannot overflow int.
    m_Screen.SetHorizontalPosition(int(std::min<int64_t>(int64_t(info.pos) + m_Screen.GetCharWidth(), INT_MAX)));
}

void CViewInput::ScrollToLeftEdge()
{
    CFrameworkLockGuard lock;
    m_Screen.SetHorizontalPosition(0);
}

void CViewInput::ScrollToRightEdge()
{
    CFrameworkLockGuard lock;
    // The right edge is the bar's maximum.
    m_Screen.SetHorizontalPosition(m_Window.GetScrollInfo(EScrollBar::eHorizontal).max);
}
