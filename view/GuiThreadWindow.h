#pragma once
// The view's window as the view's workers may use it: a request runs at once on the GUI thread
// and is queued to the GUI thread from any other, never waited for (a worker holding the
// framework lock must never wait for the GUI thread). A queued request takes the framework lock
// when it runs, and is dropped once this object is gone, so that it never reaches a destroyed
// view.

#include "ViewWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

class CGuiThreadWindow {
public:
    // On the GUI thread: it becomes the thread requests are run on.
    explicit CGuiThreadWindow(IViewWindow& window);

    bool IsGuiThread() const { return std::this_thread::get_id() == m_GuiThread; }
    // Runs call now on the GUI thread, otherwise queues it there.
    void Run(std::function<void()> call);

    void InvalidateAll();
    void ScrollContents(int dx, int dy);
    void SetFocus();
    void SetScrollPos(EScrollBar bar, int pos);
    void AddRecentFile(const std::wstring& path);

private:
    IViewWindow& m_Window;
    std::thread::id m_GuiThread;
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);  // queued calls check it
};
