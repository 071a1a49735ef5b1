#include "ViewHighlight.h"

#include "AsciiCase.h"
#include "FrameworkLock.h"
#include "UlkaView.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"

#include <algorithm>

void CViewHighlight::HighlightText(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    std::wstring text = File::LowerAscii(CViewSearch::GetSearchText(view));
    auto isLineEnd = [](wchar_t c) { return c == L'\r' || c == L'\n'; };
    while (!text.empty() && isLineEnd(text.back()))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), isLineEnd);
    text.erase(text.begin(), first);
    view.m_Highlights.push_back(std::move(text));
    view.Repaint();
}

void CViewHighlight::ClearAll(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    view.m_Highlights.clear();
    view.Repaint();
}

bool CViewHighlight::CanHighlightText(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    if (view.m_pFindBox && view.m_pFindBox->HasFocus())
        return !view.m_pFindBox->GetText().empty();
    return view.m_iSelectionStart != -1 && !view.m_bWholeLines && !view.m_bMultiLine;
}

bool CViewHighlight::CanClearAll(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return !view.m_Highlights.empty();
}

bool CViewHighlight::IsCommandEnabled(CUlkaView& view, int id)
{
    if (id == kCommandHighlightText)
        return CanHighlightText(view);
    if (id == kCommandClearAll)
        return CanClearAll(view);
    return false;
}

bool CViewHighlight::OnCommand(CUlkaView& view, int id)
{
    if (id == kCommandHighlightText)
        HighlightText(view);
    else if (id == kCommandClearAll)
        ClearAll(view);
    else
        return false;
    return true;
}
