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
    return view.KnownFileSize() > 0;
}

bool CViewFileCommands::CanCopy(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.Selection().Exists();
}

bool CViewFileCommands::CopyRange(CUlkaView& view, std::wstring& path, File::TPosition& start, File::TPosition& end)
{
    CFrameworkLockGuard lock;
    const TSelection& selection = view.Selection();
    if (!selection.Exists())
        return false;
    path = view.FileName();
    start = selection.from;
    end = selection.to;
    return true;
}

bool CViewFileCommands::Delete(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    view.StopReading();
    const std::string path = Qel::Ng::PathToBytes(view.FileName());
    for (int attempt = 1;; ++attempt) {
        if (::unlink(path.c_str()) == 0)
            break;
        if (attempt == kDeleteAttempts)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDeleteRetryMs));
    }
    view.RemoveAllLines();
    return true;
}
