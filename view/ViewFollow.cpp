#include "ViewFollow.h"

#include "FrameworkLock.h"
#include "MessageBar.h"
#include "MovedFileFinder.h"
#include "UlkaView.h"
#include "ViewInput.h"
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

void CViewFollow::OnFollowCommand(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    if (!view.Lines().IsEmpty() && view.IsFollowing())
        view.SetFollowing(false);
    else
        view.GoToEnd();
}

bool CViewFollow::IsFollowing(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.IsFollowing();
}

void CViewFollow::OnFollowFileCommand(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    view.SetFollowingFile(!view.IsFollowingFile());
}

bool CViewFollow::IsFollowingFile(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.IsFollowingFile();
}

bool CViewFollow::FindMovedFile(CUlkaView& view, std::wstring& newPath)
{
    CFrameworkLockGuard lock;
    std::wstring candidate;
    if (!File::CMovedFileFinder::FindNewest(File::CMovedFileFinder::Pattern(view.FileName()), candidate))
        return false;
    if (view.Lines().IsEmpty())
        return false;
    // The copy must hold the screen's top line at the same place; a look-alike is not taken.
    const File::CLine& top = *view.Lines()[0];
    const std::wstring moved = File::CLineFile::ReadLineFromFile(candidate, top.start);
    if (Trimmed(CUlkaView::HeldText(moved)) != Trimmed(top.text))
        return false;
    newPath = candidate;
    return true;
}

void CViewFollow::OnFileChanged(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    std::wstring newPath;
    if (FindMovedFile(view, newPath) && view.IsFollowingFile()) {
        view.GoOnInMovedFile(newPath);
        view.ShowMessage(TMessage::Told(kMovedFileBitmap, L"File was moved to " + newPath));
        return;
    }
    // Start over at the end of the same path; the monitor stays and waits for the new file.
    view.StopReading();
    view.Search().Stop();
    view.Input().ScrollToLeftEdge();
    view.GoToEnd();
    view.SetFollowing(true);
    view.Select(-1, -1, false);
    view.ReloadFromEnd();
}
