#pragma once
// What the view logic asks of the window it lives in. The Qt widget implements it; the test
// harness records the requests and plays the window. The view calls every operation on the GUI
// thread with the framework lock held, except PostToGuiThread, which workers call too.
// Scroll bars follow the platform's rules: a position is clamped to min..max - page + 1
// (to min..max when page is 0).

#include "Drawing.h"
#include "Geometry.h"

#include <functional>
#include <string>

enum class EScrollBar {
    eHorizontal = 0,
    eVertical = 1,
};

struct TScrollInfo {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
};

class IViewWindow {
public:
    virtual ~IViewWindow() = default;

    // Size of the client area in pixels (the view's origin is its top-left corner).
    virtual TSize GetClientSize() = 0;

    // Repaint requests; the paint itself comes later through the view's OnPaint.
    virtual void InvalidateAll() = 0;
    virtual void InvalidateRect(const TRect& rect) = 0;
    // Moves the painted contents by dx, dy pixels and invalidates the uncovered strip.
    virtual void ScrollContents(int dx, int dy) = 0;

    // Range and page together; the position is clamped to the new range.
    virtual void SetScrollRange(EScrollBar bar, int min, int max, int page) = 0;
    // Sets the position, clamped to the range, and redraws the bar.
    virtual void SetScrollPos(EScrollBar bar, int pos) = 0;
    virtual TScrollInfo GetScrollInfo(EScrollBar bar) = 0;

    virtual void SetFocus() = 0;
    // The main frame's title.
    virtual void SetTitle(const std::wstring& title) = 0;

    // Repeating timer; expiries come back as the view's OnTimer(id) on the GUI thread. Starting
    // a running id restarts it with the new period.
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void StopTimer(int id) = 0;

    // Runs call on the GUI thread: at once when the caller is the GUI thread, otherwise queued
    // without waiting (a worker holding the framework lock must never wait for the GUI thread).
    // Calls still queued when the window is destroyed are dropped.
    virtual void PostToGuiThread(std::function<void()> call) = 0;

    // Adds a file path to the application's recent-file list.
    virtual void AddRecentFile(const std::wstring& path) = 0;

    // Text size in a font outside a paint (the view caches row height and character width).
    virtual TSize MeasureText(const TFont& font, const std::wstring& text) = 0;

    // Lines one wheel notch scrolls, as the desktop sets it (the same count scrolls characters
    // with Shift held); 0 or below counts as 1.
    virtual int WheelScrollLines() = 0;
};
