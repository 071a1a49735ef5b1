#include "ViewFileCommands.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

bool CViewFileCommands::CanDelete(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.m_pMonitor && view.m_pMonitor->size > 0;
}

bool CViewFileCommands::CanCopy(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.m_iSelectionStart != -1;
}

bool CViewFileCommands::CopyRange(CUlkaView& view, std::wstring& path, File::TPosition& start, File::TPosition& end)
{
    CFrameworkLockGuard lock;
    if (view.m_iSelectionStart == -1)
        return false;
    path = view.m_strFileName;
    start = std::min(view.m_iSelectionStart, view.m_iSelectionEnd);
    end = std::max(view.m_iSelectionStart, view.m_iSelectionEnd);
    return true;
}

bool CViewFileCommands::Delete(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    view.StopReading();
    const std::string path = Qel::Ng::PathToBytes(view.m_strFileName);
    for (int attempt = 1;; ++attempt) {
        if (::unlink(path.c_str()) == 0)
            break;
        if (attempt == kDeleteAttempts)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDeleteRetryMs));
    }
    view.m_Lines.RemoveAll();
    view.m_nRowsToFill = 0;
    view.Repaint();
    return true;
}
