#include "ViewSearch.h"

#include "FileStatus.h"
#include "Find.h"
#include "FrameworkLock.h"
#include "MessageBar.h"
#include "UlkaView.h"
#include "ViewFindBox.h"
#include "ViewSelection.h"

#include <algorithm>

using File::TPosition;

namespace {

// 0 when the file's status cannot be read: a backward search from 0 starts at the end.
TPosition FileSizeOf(const std::wstring& path)
{
    const File::TFileStatus status = File::StatusOf(path);
    return status.Exists() ? status.size : 0;
}

void Show(IMessageBar* bar, const TMessage& message)
{
    if (bar)
        bar->Show(message);
}

}  // namespace

bool CViewSearch::HasOneLineSelection(const CUlkaView& view)
{
    return view.m_iSelectionStart != -1 && !view.m_bWholeLines && !view.m_bMultiLine;
}

std::wstring CViewSearch::SelectionCutText()
{
    return L"The selected text was cut to " + std::to_wstring(IFindBox::kMaxHistoryText) + L" characters";
}

std::wstring CViewSearch::Noted(const CUlkaView& view, const std::wstring& text)
{
    return view.m_bFindTextCut ? SelectionCutText() + L". " + text : text;
}

std::wstring CViewSearch::GetSearchText(CUlkaView& view, bool* cut)
{
    CFrameworkLockGuard lock;
    IFindBox* box = view.m_pFindBox;
    const std::wstring boxText = box ? box->GetText() : std::wstring();
    std::wstring text;
    bool wasCut = false;
    if ((box && box->HasFocus()) || view.m_bWholeLines || view.m_bMultiLine) {
        text = boxText;
    } else {
        if (view.m_iSelectionStart != -1) {
            // Read here, on the GUI thread under the lock: never more than the cap.
            const TPosition lo = std::min(view.m_iSelectionStart, view.m_iSelectionEnd);
            const TPosition hi = std::max(view.m_iSelectionStart, view.m_iSelectionEnd);
            const TPosition capped = std::min<TPosition>(hi, lo + TPosition(IFindBox::kMaxHistoryText));
            text = File::CLineFile::ReadRangeFromFile(view.m_strFileName, lo, capped);
            wasCut = capped < hi && TPosition(text.size()) == capped - lo;
        }
        if (text.empty())
            text = boxText;
    }
    if (!text.empty() && box)
        box->AddToFindHistory(text);
    if (cut) {
        *cut = wasCut;
    } else if (wasCut) {
        if (IMessageBar* bar = view.m_pCaptionBar) {
            view.m_eFileProblem = File::EUnreadable::eNone;  // the bar's message is this one now
            bar->Show(TMessage::Told(kSearchingBitmap, SelectionCutText()));
        }
    }
    return text;
}

void CViewSearch::StartSearch(CUlkaView& view, int direction, bool acrossFiles)
{
    CFrameworkLockGuard lock;
    File::StopFind(view.m_pFind);
    bool cut = false;
    const std::wstring text = GetSearchText(view, &cut);
    view.m_bFindTextCut = cut;
    view.m_eFileProblem = File::EUnreadable::eNone;  // the message bar speaks of this search from now on
    const bool selected = view.m_iSelectionStart != -1;
    // A selection may have been dragged backwards: its ends are taken in file order, so that
    // Find Next never finds the selected text itself again.
    const TPosition lo = std::min(view.m_iSelectionStart, view.m_iSelectionEnd);
    const TPosition hi = std::max(view.m_iSelectionStart, view.m_iSelectionEnd);
    if (text.empty()) {
        Show(view.m_pCaptionBar, TMessage::Told(kSearchingBitmap, kNothingToSearch));
        return;
    }
    if (direction == eBackward) {
        const TPosition from = selected ? lo : FileSizeOf(view.m_strFileName);
        File::FindBackward(view.m_strFileName, text, from, acrossFiles, &view, nullptr, &view.m_pFind);
    } else {
        const TPosition from = selected ? hi : 0;
        File::FindForward(view.m_strFileName, text, from, acrossFiles, &view, nullptr, &view.m_pFind);
    }
    Show(view.m_pCaptionBar, TMessage::Running(Noted(view, L"Searching for " + text + L"...")));
}

void CViewSearch::CancelSearch(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    File::StopFind(view.m_pFind);
    Show(view.m_pCaptionBar, TMessage::Told(kSearchingBitmap, L"Search canceled."));
}

void CViewSearch::StopSearch(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    if (!view.m_pFind)
        return;
    File::StopFind(view.m_pFind);
    if (IMessageBar* bar = view.m_pCaptionBar)
        bar->Hide();
}

void CViewSearch::StartupSearch(CUlkaView& view, const std::wstring& text)
{
    CFrameworkLockGuard lock;
    if (view.m_pFindBox)
        view.m_pFindBox->AddToFindHistory(text);
    StartSearch(view, eForward, false);
}

bool CViewSearch::HandlesCommand(int id)
{
    switch (id) {
    case kCommandFindBox:
    case kCommandFindNext:
    case kCommandFindPrevious:
    case kCommandFindNextAcrossFiles:
    case kCommandFindPreviousAcrossFiles:
    case kCommandCancel:
        return true;
    default:
        return false;
    }
}

bool CViewSearch::IsCommandEnabled(CUlkaView& view, int id)
{
    CFrameworkLockGuard lock;
    if (id != kCommandFindNext && id != kCommandFindPrevious)
        return HandlesCommand(id);
    const bool boxHasText = view.m_pFindBox && !view.m_pFindBox->GetText().empty();
    return boxHasText || HasOneLineSelection(view);
}

bool CViewSearch::OnCommand(CUlkaView& view, int id)
{
    CFrameworkLockGuard lock;
    switch (id) {
    case kCommandFindBox: StartSearch(view, eFindBoxEnter, false); return true;
    case kCommandFindNext: StartSearch(view, eForward, false); return true;
    case kCommandFindPrevious: StartSearch(view, eBackward, false); return true;
    case kCommandFindNextAcrossFiles: StartSearch(view, eForward, true); return true;
    case kCommandFindPreviousAcrossFiles: StartSearch(view, eBackward, true); return true;
    case kCommandCancel: CancelSearch(view); return true;
    default: return false;
    }
}

void CViewSearch::OnNotFound(CUlkaView& view, File::TFind* find)
{
    // The engine never reports after a stop; a report of another search is ignored all the same.
    if (find != view.m_pFind)
        return;
    const std::wstring text = find->text;
    CViewSelection::Select(view, -1, -1, false);
    view.m_pFind = nullptr;
    Show(view.m_pCaptionBar, TMessage::Told(kNotFoundBitmap, Noted(view, text + L" was not found")));
    view.GiveFocus();
}

void CViewSearch::OnFound(CUlkaView& view, File::TFind* find, const std::wstring& path,
                          TPosition matchStart, TPosition matchEnd)
{
    if (find != view.m_pFind)
        return;
    const std::wstring text = find->text;
    view.m_pFind = nullptr;
    // A hit in another file of the series brings that file into the view. The engine names the
    // file as it is spelled on disk, and names that differ only in case are different files here.
    if (path != view.m_strFileName)
        view.OpenFile(path);
    view.m_bFollow = false;
    view.ShowPosition(matchStart);
    CViewSelection::Select(view, matchStart, matchEnd, false);
    Show(view.m_pCaptionBar, TMessage::Told(kFoundBitmap, Noted(view, L"'" + text + L"' was found.")));
    view.GiveFocus();
}

void CViewSearch::OnProgress(CUlkaView& view, File::TFind* find, const std::wstring& path, int percent)
{
    if (find != view.m_pFind)
        return;
    const std::wstring share = std::to_wstring(percent) + L"%";
    const std::wstring where = path != view.m_strFileName ? L" " + path + L" for " : L" for ";
    Show(view.m_pCaptionBar, TMessage::Running(Noted(view, L"Searching" + where + find->text + L"... " + share)));
}
