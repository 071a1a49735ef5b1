#include "ViewHighlight.h"

#include "AsciiCase.h"
#include "FrameworkLock.h"
#include "UlkaView.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"

#include <algorithm>
#include <cstdint>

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

void CViewHighlight::MarkLine(CUlkaView& view, IDrawing& drawing, const std::wstring& lineText, int x0,
                              int top, int bottom)
{
    if (view.m_Highlights.empty() || view.m_ColorPairs.empty())
        return;
    const int64_t w = view.GetCharWidth();
    const int clientWidth = view.m_szClient.cx;
    const int64_t clientRight = clientWidth;
    const int64_t length = int64_t(lineText.size());
    // Only the characters whose marks can reach into the client area are looked at (lower-cased
    // once for all highlights): an occurrence that starts at or after lastStart begins right of
    // the client area.
    const int64_t firstColumn = std::clamp<int64_t>((-int64_t(x0) - kMarkOverhang) / w - 1, 0, length);
    const int64_t lastStart = std::clamp<int64_t>((clientRight - x0 + kMarkOverhang) / w + 1, 0, length + 1);
    for (std::size_t i = 0; i < view.m_Highlights.size(); ++i) {
        const std::wstring& highlight = view.m_Highlights[i];
        const TColor color = view.m_ColorPairs[i % view.m_ColorPairs.size()].second;
        const int64_t L = int64_t(highlight.size());
        const int64_t from = std::max<int64_t>(0, firstColumn - L);
        const int64_t to = std::min(length, lastStart + L);
        if (from > to)
            continue;
        const std::wstring window = File::LowerAscii(lineText.substr(size_t(from), size_t(to - from)));
        for (std::size_t s = 0; s <= window.size();) {
            const std::size_t found = window.find(highlight, s);
            if (found == std::wstring::npos)
                break;
            const int64_t p = from + int64_t(found);
            const int64_t left = x0 + w * p - kMarkOverhang;
            if (left >= clientRight)
                break;
            const int64_t right = x0 + w * (p + L) + kMarkOverhang;
            if (right > 0) {
                const TRect mark{EdgeX(left, clientWidth), top - kMarkOverhang, EdgeX(right, clientWidth),
                                 bottom + kMarkOverhang};
                drawing.FillRoundRect(mark, kMarkCorner, kMarkCorner, color);
            }
            s = found + 1;
        }
    }
}
