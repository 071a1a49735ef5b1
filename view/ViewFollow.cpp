#include "ViewFollow.h"

#include "FrameworkLock.h"
#include "MessageBar.h"
#include "MovedFileFinder.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewSearch.h"

#include <cwctype>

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

bool CViewFollow::FindMovedFile(CViewDocument& document, std::wstring& newPath)
{
    CFrameworkLockGuard lock;
    std::wstring candidate;
    if (!File::CMovedFileFinder::FindNewest(File::CMovedFileFinder::Pattern(document.FileName()), candidate))
        return false;
    if (document.Lines().IsEmpty())
        return false;
    // The copy must hold the screen's top line at the same place; a look-alike is not taken.
    const File::CLine& top = *document.Lines()[0];
    const std::wstring moved = File::CLineFile::ReadLineFromFile(candidate, top.start, document.Encoding());
    if (Trimmed(CViewDocument::HeldText(moved)) != Trimmed(top.text))
        return false;
    newPath = candidate;
    return true;
}

void CViewFollow::OnFileChanged(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
{
    CFrameworkLockGuard lock;
    std::wstring newPath;
    if (FindMovedFile(document, newPath) && document.IsFollowingFile()) {
        search.Drop();
        document.GoOnInMovedFile(newPath);
        screen.ShowMessage(TMessage::Told(kMovedFileBitmap, L"File was moved to " + newPath));
        return;
    }
    // Start over at the end of the same path; the monitor stays and waits for the new file.
    document.StopReading();
    search.Stop();
    screen.SetHorizontalPosition(0);
    document.GoToEnd();
    document.SetFollowing(true);
    document.Select(-1, -1, false);
    document.ReloadFromEnd();
}
