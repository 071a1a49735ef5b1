#include "ViewFollow.h"

#include "FrameworkLock.h"
#include "MessageBar.h"
#include "MovedFileFinder.h"
#include "UlkaView.h"
#include "ViewSearch.h"
#include "ViewSelection.h"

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
    if (!view.m_Lines.IsEmpty() && view.m_bFollow)
        view.m_bFollow = false;
    else
        view.GoToEnd();
}

bool CViewFollow::IsFollowing(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.m_bFollow;
}

void CViewFollow::OnFollowFileCommand(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    view.m_bFollowFile = !view.m_bFollowFile;
}

bool CViewFollow::IsFollowingFile(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.m_bFollowFile;
}

bool CViewFollow::FindMovedFile(CUlkaView& view, std::wstring& newPath)
{
    CFrameworkLockGuard lock;
    std::wstring candidate;
    if (!File::CMovedFileFinder::FindNewest(File::CMovedFileFinder::Pattern(view.m_strFileName), candidate))
        return false;
    if (view.m_Lines.IsEmpty())
        return false;
    // The copy must hold the screen's top line at the same place; a look-alike is not taken.
    const File::CLine& top = *view.m_Lines[0];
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
    if (FindMovedFile(view, newPath) && view.m_bFollowFile) {
        // The held lines stay: they have the same positions in the moved file.
        view.StopReading();
        view.StopMonitor();
        File::StopFind(view.m_pFind);
        view.m_strFileName = newPath;
        File::StartMonitor(newPath, &view, nullptr, &view.m_pMonitor);
        // Lines written after the old monitor's last report are in the moved file already, and
        // the new monitor counts from its present size: read on to it now.
        if (view.m_bFollow || view.m_nRowsToFill > 0)
            view.ReadOnBelow();
        view.UpdateTitle();
        if (IMessageBar* bar = view.m_pCaptionBar)
            bar->Show(TMessage::Told(kMovedFileBitmap, L"File was moved to " + newPath));
        return;
    }
    // Start over at the end of the same path; the monitor stays and waits for the new file.
    view.StopReading();
    CViewSearch::StopSearch(view);
    view.ScrollToLeftEdge();
    view.GoToEnd();
    view.m_bFollow = true;
    view.m_Lines.RemoveAll();
    CViewSelection::Select(view, -1, -1, false);
    view.Repaint();
    if (!view.m_pReadBackward)
        view.StartReadingFromEnd();
}
