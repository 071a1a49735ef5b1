/*
 * Decides whether Delete and Copy are enabled, and carries out Delete, each under a framework lock
 * guard held for the whole call. Delete stops the document's reads, retries the unlink with short
 * pauses, and empties the document only once the file is gone.
 */
#include "ViewFileCommands.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "RemotePath.h"
#include "ViewDocument.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

bool CViewFileCommands::CanDelete(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    // Delete unlinks a local file; a file on another machine is only read, never removed.
    return document.KnownFileSize() > 0 && !File::IsSshUrl(document.FileName());
}

bool CViewFileCommands::CanCopy(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    return document.Selection().Exists();
}

bool CViewFileCommands::CopyRange(CViewDocument& document, std::wstring& path, File::TPosition& start, File::TPosition& end)
{
    CFrameworkLockGuard lock;
    const TSelection& selection = document.Selection();
    if (!selection.Exists())
        return false;
    path = document.FileName();
    start = selection.from;
    end = selection.to;
    return true;
}

bool CViewFileCommands::Delete(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    document.StopReading();
    const std::string path = Qel::Ng::PathToBytes(document.FileName());
    for (int attempt = 1;; ++attempt) {
        if (::unlink(path.c_str()) == 0)
            break;
        // With kDeleteAttempts 10 and kDeleteRetryMs 5, at most nine pauses (45 ms) pass before
        // giving up, and the document is left untouched.
        if (attempt == kDeleteAttempts)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kDeleteRetryMs));
    }
    // The lines are dropped only after a successful unlink, so a failed Delete leaves the screen
    // as it was.
    document.RemoveAllLines();
    return true;
}
