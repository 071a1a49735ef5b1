#include "ViewFollow.h"

#include "FrameworkLock.h"
#include "MessageBar.h"
#include "CompressedPass.h"
#include "MovedFileFinder.h"
#include "RotatedCopy.h"
#include "ShownPath.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewSearch.h"

#include <cwctype>
#include <optional>

namespace {

std::wstring Trimmed(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

void CViewFollow::OnFollowCommand(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    if (!document.Lines().IsEmpty() && document.IsFollowing())
        document.SetFollowing(false);
    else
        document.GoToEnd();
}

bool CViewFollow::IsFollowing(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    return document.IsFollowing();
}

void CViewFollow::OnFollowFileCommand(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    document.SetFollowingFile(!document.IsFollowingFile());
}

bool CViewFollow::IsFollowingFile(CViewDocument& document)
{
    CFrameworkLockGuard lock;
    return document.IsFollowingFile();
}

bool CViewFollow::HoldsTopLine(CViewDocument& document, const std::wstring& candidate)
{
    CFrameworkLockGuard lock;
    if (document.Lines().IsEmpty())
        return false;
    // The copy must hold the screen's top line at the same place; a look-alike is not taken.
    const File::CLine& top = *document.Lines()[0];
    const std::wstring moved = File::CLineFile::ReadLineFromFile(candidate, top.start, document.Encoding());
    return Trimmed(CViewDocument::HeldText(moved)) == Trimmed(top.text);
}

bool CViewFollow::FindMovedFile(CViewDocument& document, std::wstring& newPath)
{
    CFrameworkLockGuard lock;
    std::wstring candidate;
    if (!File::CMovedFileFinder::FindNewest(File::CMovedFileFinder::Pattern(document.FileName()), candidate))
        return false;
    if (!HoldsTopLine(document, candidate))
        return false;
    newPath = candidate;
    return true;
}

std::optional<std::wstring> CViewFollow::FindCopy(CViewDocument& document, bool truncated)
{
    CFrameworkLockGuard lock;
    const std::wstring& path = document.FileName();
    // A moved file is itself in the set; a copy made before a truncation is a file of its own,
    // and only what it holds tells it from the older copies.
    if (!truncated)
        if (auto moved = File::MovedMemberOf(path, document.WatchedIdentity(), document.LogrotateConfig()))
            return moved;
    for (const std::wstring& candidate : File::NewestUncompressedCopiesOf(path, 2, document.LogrotateConfig()))
        if (HoldsTopLine(document, candidate))
            return candidate;
    // The copies the trace rule's pattern finds beside the file ("app.1.log" of "app.log"); a
    // compressed one is not read here, where the screen waits, as above.
    std::wstring candidate;
    if (File::CMovedFileFinder::FindNewest(File::CMovedFileFinder::Pattern(path), candidate) &&
        !File::IsCompressedFile(candidate) && HoldsTopLine(document, candidate))
        return candidate;
    return std::nullopt;
}

void CViewFollow::StartOver(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
{
    CFrameworkLockGuard lock;
    // The monitor stays and waits for the new file.
    document.StopReading();
    search.Stop();
    screen.SetHorizontalPosition(0);
    document.GoToEnd();
    document.SetFollowing(true);
    document.Select(-1, -1, false);
    document.ReloadFromEnd();
}

void CViewFollow::FollowTraceFile(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
{
    CFrameworkLockGuard lock;
    std::wstring newPath;
    if (FindMovedFile(document, newPath) && document.IsFollowingFile()) {
        search.Drop();
        document.GoOnInMovedFile(newPath);
        screen.ShowMessage(TMessage::Told(kMovedFileBitmap, L"File was moved to " + newPath));
        return;
    }
    StartOver(document, screen, search);
}

void CViewFollow::OnFileChanged(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
{
    CFrameworkLockGuard lock;
    const std::wstring path = document.FileName();
    if (File::CMovedFileFinder::IsTracePath(path)) {
        FollowTraceFile(document, screen, search);
        return;
    }
    if (!document.IsFollowingFile()) {
        StartOver(document, screen, search);
        return;
    }
    // What the rotation did: the same file shorter was copied and truncated (copytruncate);
    // another file or none under the name means the file was moved or deleted.
    const File::TFileStatus now = File::StatusOf(path);
    const bool sameFile = now.Exists() && now.identity == document.WatchedIdentity();
    const bool truncated = sameFile && now.size < document.KnownFileSize();
    if (sameFile && !truncated) {
        StartOver(document, screen, search);  // nothing to say of it
        return;
    }
    const std::optional<std::wstring> copy = FindCopy(document, truncated);
    if (!copy) {
        StartOver(document, screen, search);
        if (truncated)
            screen.ShowMessage(TMessage::Told(kMovedFileBitmap, L"The file was truncated; showing it from its start"));
        else if (now.Exists())
            screen.ShowMessage(TMessage::Told(kMovedFileBitmap, L"The file was replaced by a new one; showing it from its start"));
        // A file that is gone is said to be waited for by the start over.
        return;
    }
    search.Drop();
    if (document.IsFollowing()) {
        // The lines written before the rotation are read from the copy, and the new file takes
        // the screen once it has something to show.
        screen.ShowMessage(TMessage::Told(
            kMovedFileBitmap, truncated ? L"The file was truncated; showing it from its start. Its earlier lines are in " + ShownPath(*copy)
                                        : L"The file was rotated to " + ShownPath(*copy) + L"; showing the new file from its start"));
        document.WaitInCopyForNewFile(*copy);
        return;
    }
    // The user reads older lines: they stay, from the copy.
    document.GoOnInMovedFile(*copy);
    screen.ShowMessage(TMessage::Told(
        kMovedFileBitmap, truncated ? L"The file was truncated; its earlier lines are shown from its copy " + *copy
                                    : L"File was moved to " + *copy));
}

void CViewFollow::OnNewFileAppeared(CViewDocument& document, CViewSearch& search)
{
    CFrameworkLockGuard lock;
    if (!document.IsWaitingForNewFile())
        return;
    // The user went up into the copy's lines meanwhile: they stay.
    if (!document.IsFollowing()) {
        document.ForgetNewFile();
        return;
    }
    search.Stop();  // it searched the copy
    document.ShowNewFile();
}
