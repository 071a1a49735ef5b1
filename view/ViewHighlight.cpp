#include "ViewHighlight.h"

#include "FrameworkLock.h"
#include "UlkaView.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"

#include <algorithm>
#include <cstdint>

std::wstring CViewHighlight::LowerAscii(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return text;
}

void CViewHighlight::HighlightText(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    std::wstring text = LowerAscii(CViewSearch::GetSearchText(view));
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
    const std::wstring line = LowerAscii(lineText);
    const int64_t w = view.GetCharWidth();
    const int64_t clientRight = view.m_szClient.cx;
    const std::size_t length = line.size();
    for (std::size_t i = 0; i < view.m_Highlights.size(); ++i) {
        const std::wstring& highlight = view.m_Highlights[i];
        const TColor color = view.m_ColorPairs[i % view.m_ColorPairs.size()].second;
        const int64_t L = int64_t(highlight.size());
        // The first occurrence whose mark can reach into the client area starts at or after
        // this index; an occurrence whose mark begins right of the client area ends the line.
        int64_t firstVisible = (-x0 - kMarkOverhang) / w - L - 1;
        std::size_t s = std::size_t(std::clamp<int64_t>(firstVisible, 0, int64_t(length)));
        while (s <= length) {
            const std::size_t p = line.find(highlight, s);
            if (p == std::wstring::npos)
                break;
            const int64_t left = x0 + w * int64_t(p) - kMarkOverhang;
            if (left >= clientRight)
                break;
            const int64_t right = x0 + w * (int64_t(p) + L) + kMarkOverhang;
            if (right > 0) {
                // Beyond the int range a mark's edge lies far outside the window either way.
                auto edge = [](int64_t x) { return int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)); };
                const TRect mark{edge(left), top - kMarkOverhang, edge(right), bottom + kMarkOverhang};
                drawing.FillRoundRect(mark, kMarkCorner, kMarkCorner, color);
            }
            s = p + 1;
        }
    }
}
