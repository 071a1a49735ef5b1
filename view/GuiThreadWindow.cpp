/*
 * Forwards each window request through Run, which calls it directly on the GUI thread and
 * otherwise posts it there; a posted request runs under the framework lock, and only while this
 * object lives.
 */
#include "GuiThreadWindow.h"

#include "FrameworkLock.h"

CGuiThreadWindow::CGuiThreadWindow(IViewWindow& window)
    : m_Window(window), m_GuiThread(std::this_thread::get_id())
{
}

void CGuiThreadWindow::Run(std::function<void()> call)
{
    if (IsGuiThread()) {
        call();
        return;
    }
    // A weak copy: once this object is destroyed m_pAlive is freed, lock() yields null and the
    // posted request is dropped.
    std::weak_ptr<int> alive = m_pAlive;
    m_Window.PostToGuiThread([alive, call = std::move(call)] {
        CFrameworkLockGuard lock;
        if (alive.lock())
            call();
    });
}

void CGuiThreadWindow::InvalidateAll()
{
    Run([this] { m_Window.InvalidateAll(); });
}

void CGuiThreadWindow::ScrollContents(int dx, int dy)
{
    Run([this, dx, dy] { m_Window.ScrollContents(dx, dy); });
}

void CGuiThreadWindow::SetFocus()
{
    Run([this] { m_Window.SetFocus(); });
}

void CGuiThreadWindow::SetScrollPos(EScrollBar bar, int pos)
{
    Run([this, bar, pos] { m_Window.SetScrollPos(bar, pos); });
}

void CGuiThreadWindow::AddRecentFile(const std::wstring& path)
{
    Run([this, path] { m_Window.AddRecentFile(path); });
}
