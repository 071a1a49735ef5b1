#include "ViewFileCommands.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"

#include <unistd.h>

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
