/*
 * Turns mouse presses, moves, releases and double-clicks into selections on the document. A press
 * stores the point and a drag start position, and a move must go beyond the threshold before it
 * counts as a drag. OnMouseMove then extends the drag and arms the scroll timers, and OnLButtonUp
 * either settles the drag or, when the two ends match, selects a whole line. The anchor fields
 * keep the line that Shift+click grows a whole-line selection from. m_iSelectingStart is -1
 * whenever no drag is armed, and the move and release handlers check it before acting.
 */
#include "ViewSelection.h"

#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewInput.h"
#include "ViewScreen.h"
#include "ViewTimers.h"
#include "ViewWindow.h"
#include "ViewInput.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

using File::CLine;
using File::TPosition;

namespace {

// Compared on each axis separately, and a distance must exceed it, so a move of exactly 9 pixels
// is still a click.
constexpr int kDragThreshold = 9;  // pixels a press may wander before it counts as a drag
constexpr int kAutoScrollMs = 100;

bool IsWordDelimiter(wchar_t c)
{
    switch (c) {
    case L')': case L'}': case L']': case L'(': case L'{': case L'[':
    case L'|': case L',': case L':': case L'.': case L' ': case L'\t':
        return true;
    default:
        return false;
    }
}

}  // namespace

CViewSelection::CViewSelection(CViewDocument& document, IViewScreen& screen, CViewInput& input, IViewWindow& window)
    : m_Document(document), m_Screen(screen), m_Input(input), m_Window(window)
{
}

int CViewSelection::GetCharFromPoint(TPoint point) const
{
    CFrameworkLockGuard lock;
    // At least 1, so that a zero width from the screen cannot divide by zero.
    const int64_t charWidth = std::max(1, m_Screen.GetCharWidth());
    // In 64 bits: the scroll position may lie near INT_MAX with the pointer right of it.
    const int64_t x = int64_t(point.x) + m_Screen.HorizontalPosition() - m_Screen.MarginWidth() - 4;
    // Example: point.x 50, horizontal position 16, margin 20, width 8 gives (50+16-20-4)/8 = 5.
    return int(std::clamp<int64_t>(x / charWidth, INT_MIN, INT_MAX));
}

CTextColumns CViewSelection::Columns(std::wstring_view text) const
{
    return CTextColumns(text, m_Screen.DisplayOptions().tabWidth);
}

int CViewSelection::GetLineFromPoint(TPoint point) const
{
    CFrameworkLockGuard lock;
    const int rowHeight = std::max(1, m_Screen.GetLineHeight());
    const int clientHeight = m_Screen.ClientSize().cy;
    // The screen hangs from its bottom edge: the top row may be cut off.
    const int offset = clientHeight % rowHeight ? rowHeight - clientHeight % rowHeight : 0;
    // Example: client height 100 and row height 16 leave 4 pixels for a cut row, so the offset is
    // 12: y 0..3 is row 0 and y 4 starts row 1.
    return (point.y + offset) / rowHeight;
}

int CViewSelection::GetLineIndexFromPoint(TPoint point) const
{
    CFrameworkLockGuard lock;
    const int count = m_Document.Lines().GetCount();
    // The held lines end at the screen's bottom row. Example: 30 lines, 2 rows to fill and 32
    // screen lines put row 5 on index 30+2+5-32 = 5.
    const int index = count + m_Document.RowsToFill() + GetLineFromPoint(point) - m_Screen.GetScreenLines();
    return index >= 0 && index < count ? index : -1;
}

std::wstring CViewSelection::GetSelectedText() const
{
    CFrameworkLockGuard lock;
    const TSelection& selection = m_Document.Selection();
    if (!selection.Exists())
        return {};
    return File::CLineFile::ReadRangeFromFile(m_Document.FileName(), selection.from, selection.to);
}

void CViewSelection::OnLButtonDown(TPoint point, bool shift)
{
    CFrameworkLockGuard lock;
    m_Window.SetFocus();
    m_ptMouseDown = point;
    m_bMouseDown = true;

    const int index = GetLineIndexFromPoint(point);
    if (index < 0) {
        // A press below or above the held lines clears the selection, and it arms no drag.
        m_Document.Select(-1, -1, false);
        return;
    }
    const CLine& line = *m_Document.Lines()[index];
    if (shift) {
        // Extends from the stored anchor line: a later line selects from the anchor's start to its
        // end, and an earlier one from the anchor's end back to its start.
        if (m_Document.Selection().Exists() && m_Document.Selection().wholeLines) {
            if (line.start >= m_iAnchorStart)
                m_Document.Select(m_iAnchorStart, line.end, true);
            else
                m_Document.Select(m_iAnchorEnd, line.start, true);
        } else {
            m_iAnchorStart = line.start;
            m_iAnchorEnd = line.end;
            m_Document.Select(line.start, line.end, true);
        }
        // Shift+click never arms a drag, so the following moves and the release leave this
        // selection alone.
        return;
    }
    const int column = GetCharFromPoint(point);
    const TPosition position = line.start + TPosition(Columns(line.text).SlotAt(column));
    // Start equal to end marks an armed drag that has not moved yet; the document's selection is
    // untouched until a move.
    m_iSelectingStart = m_iSelectingEnd = position;
}

bool CViewSelection::OnTimer(int id)
{
    CFrameworkLockGuard lock;
    switch (id) {
    case eTimerAutoUp:
        // The step count can be 0 while the pointer is less than one row height outside, and then
        // a tick scrolls nothing.
        for (int n = 0; n < m_nAutoScrollStepsV; ++n)
            m_Document.LineUp();
        return true;
    case eTimerAutoDown:
        for (int n = 0; n < m_nAutoScrollStepsV; ++n)
            m_Document.LineDown();
        return true;
    case eTimerAutoLeft:
        for (int n = 0; n < m_nAutoScrollStepsH; ++n)
            m_Input.ScrollLeft();
        return true;
    case eTimerAutoRight:
        for (int n = 0; n < m_nAutoScrollStepsH; ++n)
            m_Input.ScrollRight();
        return true;
    default:
        return false;
    }
}

void CViewSelection::StopVScrollTimer()
{
    // The flag does not record the direction, so both ids are stopped.
    if (!m_bVScrollTimer)
        return;
    m_bVScrollTimer = false;
    m_Window.StopTimer(eTimerAutoUp);
    m_Window.StopTimer(eTimerAutoDown);
}

void CViewSelection::StopHScrollTimer()
{
    if (!m_bHScrollTimer)
        return;
    m_bHScrollTimer = false;
    m_Window.StopTimer(eTimerAutoLeft);
    m_Window.StopTimer(eTimerAutoRight);
}

void CViewSelection::TrackAutoScroll(TPoint point)
{
    // Both axes count the distance in row heights; one running flag per axis, so crossing to
    // the other side keeps the timer that runs.
    const int rowHeight = std::max(1, m_Screen.GetLineHeight());
    const TSize client = m_Screen.ClientSize();
    if (point.y < 0 || point.y >= client.cy) {
        const bool above = point.y < 0;
        // Example: y -40 with a row height of 16 gives 2 lines per tick.
        m_nAutoScrollStepsV = above ? -point.y / rowHeight : (point.y - client.cy) / rowHeight;
        if (!m_bVScrollTimer) {
            m_bVScrollTimer = true;
            m_Window.StartTimer(above ? eTimerAutoUp : eTimerAutoDown, kAutoScrollMs);
        }
    } else {
        StopVScrollTimer();
    }
    const int textLeft = m_Screen.MarginWidth();
    if (point.x < textLeft || point.x >= client.cx) {
        const bool left = point.x < textLeft;
        // The left edge is the margin's right side, not the window's, and the distance is measured
        // in row heights as well.
        m_nAutoScrollStepsH = left ? (textLeft - point.x) / rowHeight : (point.x - client.cx) / rowHeight;
        if (!m_bHScrollTimer) {
            m_bHScrollTimer = true;
            m_Window.StartTimer(left ? eTimerAutoLeft : eTimerAutoRight, kAutoScrollMs);
        }
    } else {
        StopHScrollTimer();
    }
}

bool CViewSelection::OnMouseMove(TPoint point)
{
    CFrameworkLockGuard lock;
    // Auto-scroll follows the pointer even before the drag threshold is crossed.
    if (m_iSelectingStart != -1)
        TrackAutoScroll(point);

    const bool farEnough = std::abs(point.x - m_ptMouseDown.x) > kDragThreshold ||
                           std::abs(point.y - m_ptMouseDown.y) > kDragThreshold;
    if (m_bMouseDown && !farEnough)
        return false;
    // Once the threshold is passed the flag stays cleared, so later small moves near the press
    // point still extend the drag.
    m_bMouseDown = false;
    if (m_iSelectingStart == -1)
        return false;

    const File::CLineArray& lines = m_Document.Lines();
    int index = GetLineIndexFromPoint(point);
    // Outside the held lines, a pointer above the first line's rectangle clamps to it and one
    // below the last clamps to the last. Otherwise m_iSelectingEnd keeps its previous value.
    if (index < 0 && !lines.IsEmpty()) {
        if (point.y < m_Screen.GetLineRect(0).top)
            index = 0;
        else if (point.y >= m_Screen.GetLineRect(lines.GetCount() - 1).bottom)
            index = lines.GetCount() - 1;
    }
    if (index >= 0) {
        // Two pixels to the right, so that the end snaps to the nearer side of a character; past
        // the first cell of a wide character or a tab, to its end.
        const CLine& line = *lines[index];
        const int column = GetCharFromPoint(TPoint{point.x + 2, point.y});
        m_iSelectingEnd = line.start + TPosition(Columns(line.text).BoundaryAt(column));
    }
    if (m_iSelectingEnd != -1 && m_iSelectingEnd != m_iSelectingStart) {
        m_Document.Select(m_iSelectingStart, m_iSelectingEnd, false);
        return true;
    }
    // Dragged back onto the start point.
    m_Document.Select(-1, -1, false);
    return false;
}

void CViewSelection::OnLButtonUp(TPoint point, bool shift)
{
    CFrameworkLockGuard lock;
    StopVScrollTimer();
    StopHScrollTimer();
    if (shift || m_iSelectingStart == -1)
        return;
    // Equal ends also cover a drag that came back to its start point.
    if (m_iSelectingStart == m_iSelectingEnd) {
        // A click: the whole line.
        const int index = GetLineIndexFromPoint(point);
        if (index < 0) {
            m_Document.Select(-1, -1, false);
        } else {
            const CLine& line = *m_Document.Lines()[index];
            // Stored so that a later Shift+click can extend from this line.
            m_iAnchorStart = line.start;
            m_iAnchorEnd = line.end;
            m_Document.Select(line.start, line.end, true);
        }
    } else {
        m_Document.Select(m_iSelectingStart, m_iSelectingEnd, false);
    }
    // Disarms the drag so that moves without a pressed button change nothing.
    m_iSelectingStart = -1;
}

void CViewSelection::OnLButtonDblClk(TPoint point)
{
    CFrameworkLockGuard lock;
    const int index = GetLineIndexFromPoint(point);
    if (index < 0)
        return;
    const CLine& line = *m_Document.Lines()[index];
    const std::wstring& t = line.text;
    const int length = int(t.size());
    // The slot of the character under the pointer; a word runs through the slots of following
    // bytes, which are no delimiters.
    const int column = GetCharFromPoint(point);
    // A negative column stays negative. It makes both scans run to the line's ends, so a
    // double-click left of the text selects the whole text, without the whole-line flag.
    const int c = column < 0 ? column : int(Columns(t).SlotAt(column));

    // A "::" at the click belongs to the word (Queue::Push). The scans start right at the outer
    // edges of the two colons, so a delimiter next to them still ends the word.
    auto colonAt = [&](int i) { return i >= 0 && i < length && t[size_t(i)] == L':'; };
    int a = c;
    int b = c;
    // Example: in "a Queue::Push(b)" a click on the first colon (index 7) gives a=7, b=9, and the
    // scans stop at the space (1) and the parenthesis (13), selecting "Queue::Push". Without this,
    // the colon would end the word at "Queue".
    if (colonAt(c - 1) && colonAt(c)) {
        a = c - 1;
        b = c + 1;
    } else if (colonAt(c) && colonAt(c + 1)) {
        a = c;
        b = c + 2;
    }

    int start = 0;
    // Clamped to the length, so a click past the line's end takes the last word.
    for (int i = std::min(a, length) - 1; i >= 0; --i) {
        if (IsWordDelimiter(t[size_t(i)])) {
            start = i + 1;
            break;
        }
    }
    int end = length;
    if (b >= 0) {
        for (int i = b; i < length; ++i) {
            if (IsWordDelimiter(t[size_t(i)])) {
                end = i;
                break;
            }
        }
    }
    m_Document.Select(line.start + start, line.start + end, false);
}
