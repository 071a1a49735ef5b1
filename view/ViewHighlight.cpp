/*
 * Keeps the highlight list and, for each byte decoding in File::kRegexEncodings, one compiled set
 * of all the expressions, and gives the painter its marks. HighlightText takes the search text and
 * sends it to Add or AddRegex. AddRegex compiles on a copy of m_Forms with the lock released, then
 * swaps the forms and sets in under the lock. Marks rebuilds the folded plain texts only when the
 * encoding or the list has changed. TakeMatchFailure reports a matcher's failure once per change
 * of the list.
 */
#include "ViewHighlight.h"

#include "AsciiCase.h"
#include "FrameworkLock.h"
#include "PatternText.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"

#include "RegexPattern.h"

#include <algorithm>
#include <iterator>

namespace {

// Shown when the set for the expression's own decoding cannot be built; the expression is then not
// added.
const wchar_t* const kSetRefused = L"There is not enough memory to search the highlight expressions together.";

// Seven colours, which MarkColor takes in turn by a highlight's index.
const TColor kMarkColors[] = {0x00FF99, 0xFFCC99, 0x3366FF, 0x99FFCC, 0xCC99FF, 0x00CCFF, 0x33FFFF};

}  // namespace

CViewHighlight::CViewHighlight(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
    : m_Document(document), m_Screen(screen), m_Search(search)
{
}

CViewHighlight::~CViewHighlight() = default;

void CViewHighlight::HighlightText()
{
    // A selected text means just itself, whatever the switch says.
    bool fromSelection = false;
    std::wstring text = m_Search.GetSearchText(nullptr, &fromSelection);
    // The switch counts only for the find box's own text; an empty expression adds nothing.
    if (m_Search.IsRegex() && !fromSelection) {
        if (!text.empty())
            AddRegex(text);
        return;
    }
    // Example: a selection "\r\nFoo\n" becomes "foo": lower-cased from A to Z, then stripped of CR
    // and LF at both ends.
    text = File::LowerAscii(text);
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
    m_bFailureSaid = false;
    // Every list change keeps m_Highlights, m_Forms and each decoding's setIndex the same length.
    // A plain text gets all-null forms and -1 in each decoding, so the matchers stay as they were.
    m_Highlights.push_back(THighlight{std::move(text), false});
    m_Forms.emplace_back();
    for (TRegexMarks& marks : m_RegexMarks)
        marks.setIndex.push_back(-1);
    // Makes the next Marks call fold the texts again.
    m_MarkEncoding.reset();
    m_Screen.Repaint();
}

bool CViewHighlight::AddRegex(const std::wstring& expression)
{
    // Refused for the document's encoding: the message bar says why, and nothing is added.
    const std::shared_ptr<const File::CRegexPattern> told = m_Search.CompileOrTell(expression);
    if (!told)
        return false;
    std::vector<File::TRegexForms> forms;
    {
        CFrameworkLockGuard lock;
        forms = m_Forms;
    }
    forms.push_back(File::CompileRegexForms(expression, told));
    const File::TRegexSets sets = File::CompileRegexSets(forms);
    // Each decoding's set index counts the earlier expressions compiled for it. Example: plain, A
    // (both decodings), B (second only) gives [-1,0,-1] and [-1,0,1].
    std::array<TRegexMarks, File::kRegexEncodings.size()> made;
    for (std::size_t k = 0; k < made.size(); ++k) {
        int taken = 0;
        for (const File::TRegexForms& form : forms)
            made[k].setIndex.push_back(form[k] ? taken++ : -1);
        // No expression in this decoding: its matcher stays null.
        if (taken == 0)
            continue;
        // A set that fails in the other decoding only leaves that decoding without marks.
        if (!sets[k]) {
            if (File::kRegexEncodings[k] != told->Encoding())
                continue;  // marks nothing in the other decoding, as a refused expression
            CFrameworkLockGuard lock;
            m_Screen.ShowMessage(TMessage::Told(CViewSearch::kNotFoundBitmap, kSetRefused));
            return false;
        }
        made[k].matcher = std::make_unique<File::CRegexLineMatcher>(sets[k]);
    }
    // Commit point: the entry, the forms and both decodings' marks are replaced together, and the
    // failure flag is cleared for the new list.
    CFrameworkLockGuard lock;
    m_bFailureSaid = false;
    m_Highlights.push_back(THighlight{expression, true});
    m_Forms = std::move(forms);
    m_RegexMarks = std::move(made);
    m_MarkEncoding.reset();
    m_Screen.Repaint();
    return true;
}

void CViewHighlight::ClearAll()
{
    CFrameworkLockGuard lock;
    m_bFailureSaid = false;
    m_Highlights.clear();
    m_Forms.clear();
    m_RegexMarks = {};
    m_MarkEncoding.reset();
    m_Screen.Repaint();
}

bool CViewHighlight::CanHighlightText() const
{
    CFrameworkLockGuard lock;
    // With the find box focused, its text decides; otherwise a selection must lie on one line.
    if (IFindBox* box = m_Screen.FindBox(); box && box->HasFocus())
        return !box->GetText().empty();
    return m_Document.Selection().IsTextOnOneLine();
}

bool CViewHighlight::CanClearAll() const
{
    CFrameworkLockGuard lock;
    return !m_Highlights.empty();
}

std::vector<std::wstring> CViewHighlight::Texts() const
{
    CFrameworkLockGuard lock;
    std::vector<std::wstring> texts;
    texts.reserve(m_Highlights.size());
    for (const THighlight& highlight : m_Highlights)
        texts.push_back(highlight.text);
    return texts;
}

const CViewHighlight::TRegexMarks* CViewHighlight::RegexMarksOf(File::ETextEncoding encoding) const
{
    // An encoding outside kRegexEncodings has a negative index and no expression marks.
    const int k = File::RegexEncodingIndex(encoding);
    return k >= 0 ? &m_RegexMarks[std::size_t(k)] : nullptr;
}

File::CRegexLineMatcher* CViewHighlight::RegexMatcher() const
{
    CFrameworkLockGuard lock;
    const TRegexMarks* marks = RegexMarksOf(m_Document.Encoding());
    return marks ? marks->matcher.get() : nullptr;
}

std::wstring CViewHighlight::TakeMatchFailure()
{
    CFrameworkLockGuard lock;
    File::CRegexLineMatcher* matcher = RegexMatcher();
    const std::wstring failure = matcher ? matcher->TakeFailure() : std::wstring();
    // The failure is still taken from the matcher, so a repeat is dropped silently until the list
    // changes.
    if (failure.empty() || m_bFailureSaid)
        return {};
    m_bFailureSaid = true;
    return L"A highlight expression could not be matched on a line (" + failure + L"); its marks there are left out.";
}

std::vector<TScreenHighlight> CViewHighlight::Marks() const
{
    CFrameworkLockGuard lock;
    const File::ETextEncoding encoding = m_Document.Encoding();
    // Runs when the encoding differs or the cache was reset (nullopt never equals an encoding).
    if (m_MarkEncoding != encoding) {
        m_MarkTexts = MarkTextsOf(Texts(), encoding);
        m_MarkEncoding = encoding;
    }
    const TRegexMarks* regex = RegexMarksOf(encoding);
    std::vector<TScreenHighlight> marks;
    marks.reserve(m_MarkTexts.size());
    // The colour follows the entry's index, not its place in marks. An expression left out in this
    // decoding does not shift the later entries' colours.
    for (std::size_t i = 0; i < m_Highlights.size(); ++i) {
        const TColor color = MarkColor(i);
        if (!m_Highlights[i].regex)
            marks.push_back(TScreenHighlight{m_MarkTexts[i], color});
        else if (regex && regex->setIndex[i] >= 0)
            marks.push_back(TScreenHighlight{std::wstring_view(), color, regex->setIndex[i]});
    }
    return marks;
}

TColor CViewHighlight::MarkColor(std::size_t index)
{
    // Example: index 7 gets colour 0 again.
    return kMarkColors[index % std::size(kMarkColors)];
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
