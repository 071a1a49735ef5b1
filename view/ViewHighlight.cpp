#include "ViewHighlight.h"

#include "AsciiCase.h"
#include "FrameworkLock.h"
#include "PatternText.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"

#include <algorithm>
#include <iterator>

namespace {

const TColor kMarkColors[] = {0x00FF99, 0xFFCC99, 0x3366FF, 0x99FFCC, 0xCC99FF, 0x00CCFF, 0x33FFFF};

}  // namespace

CViewHighlight::CViewHighlight(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
    : m_Document(document), m_Screen(screen), m_Search(search)
{
}

void CViewHighlight::HighlightText()
{
    CFrameworkLockGuard lock;
    std::wstring text = File::LowerAscii(m_Search.GetSearchText());
    auto isLineEnd = [](wchar_t c) { return c == L'\r' || c == L'\n'; };
    while (!text.empty() && isLineEnd(text.back()))
        text.pop_back();
    const auto first = std::find_if_not(text.begin(), text.end(), isLineEnd);
    text.erase(text.begin(), first);
    Add(std::move(text));
}

void CViewHighlight::Add(std::wstring text)
{
    CFrameworkLockGuard lock;
    m_Texts.push_back(std::move(text));
    m_MarkEncoding.reset();
    m_Screen.Repaint();
}

void CViewHighlight::ClearAll()
{
    CFrameworkLockGuard lock;
    m_Texts.clear();
    m_MarkEncoding.reset();
    m_Screen.Repaint();
}

bool CViewHighlight::CanHighlightText() const
{
    CFrameworkLockGuard lock;
    if (IFindBox* box = m_Screen.FindBox(); box && box->HasFocus())
        return !box->GetText().empty();
    return m_Document.Selection().IsTextOnOneLine();
}

bool CViewHighlight::CanClearAll() const
{
    CFrameworkLockGuard lock;
    return !m_Texts.empty();
}

std::vector<TScreenHighlight> CViewHighlight::Marks() const
{
    CFrameworkLockGuard lock;
    const File::ETextEncoding encoding = m_Document.Encoding();
    if (m_MarkEncoding != encoding) {
        m_MarkTexts = MarkTextsOf(m_Texts, encoding);
        m_MarkEncoding = encoding;
    }
    std::vector<TScreenHighlight> marks;
    marks.reserve(m_MarkTexts.size());
    for (std::size_t i = 0; i < m_MarkTexts.size(); ++i)
        marks.push_back(TScreenHighlight{m_MarkTexts[i], kMarkColors[i % std::size(kMarkColors)]});
    return marks;
}

std::vector<std::wstring> CViewHighlight::MarkTextsOf(const std::vector<std::wstring>& texts,
                                                      File::ETextEncoding encoding)
{
    std::vector<std::wstring> marked;
    marked.reserve(texts.size());
    for (const std::wstring& text : texts)
        marked.push_back(File::FoldedPatternSlots(text, encoding));
    return marked;
}
