#include "ViewSearch.h"

#include "EndMessage.h"
#include "ByteSource.h"
#include "FrameworkLock.h"
#include "LineText.h"
#include "RegexLiteral.h"
#include "SelectedText.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewFindBox.h"

#include <algorithm>

using File::TPosition;

namespace {

// The size of the text the readers see (a compressed file's decompressed text); 0 when the file
// cannot be opened: a backward search from 0 starts at the end.
TPosition TextSizeOf(const std::wstring& path)
{
    const File::TOpenedSource opened = File::OpenByteSource(path);
    const TPosition size = opened.source ? opened.source->Size() : -1;
    return size > 0 ? size : 0;
}

}  // namespace

CViewSearch::CViewSearch(CViewDocument& document, IViewScreen& screen) : m_Document(document), m_Screen(screen) {}

CViewSearch::~CViewSearch()
{
    Drop();
}

std::wstring CViewSearch::SelectionCutText()
{
    return L"The selected text was cut to " + std::to_wstring(IFindBox::kMaxHistoryText) + L" characters";
}

std::wstring CViewSearch::Noted(const std::wstring& text) const
{
    return m_bTextCut ? SelectionCutText() + L". " + text : text;
}

bool CViewSearch::SelectionIsRegexHit() const
{
    const TSelection& selection = m_Document.Selection();
    return m_RegexHit.start >= 0 && selection.from == m_RegexHit.start && selection.to == m_RegexHit.end &&
           m_Document.FileName() == m_RegexHit.path;
}

CViewSearch::TTakenText CViewSearch::TakeSearchText(bool expressionOnItsHit)
{
    IFindBox* box = m_Screen.FindBox();
    const TSelection& selection = m_Document.Selection();
    const std::wstring boxText = box ? box->GetText() : std::wstring();
    TTakenText taken;
    if ((box && box->HasFocus()) || selection.wholeLines || selection.multiLine ||
        (expressionOnItsHit && SelectionIsRegexHit())) {
        taken.text = boxText;
        return taken;
    }
    if (selection.Exists()) {
        // Read here, on the GUI thread under the lock: never more than the cap.
        const TPosition capped =
            std::min<TPosition>(selection.to, selection.from + TPosition(IFindBox::kMaxHistoryText));
        if (m_Document.Encoding() == File::ETextEncoding::eBytes) {
            taken.text = File::CLineFile::ReadRangeFromFile(m_Document.FileName(), selection.from, capped);
            taken.cut = capped < selection.to && TPosition(taken.text.size()) == capped - selection.from;
        } else {
            const std::wstring slots =
                File::SelectedSlotText(m_Document.Lines(), m_Document.FileName(), selection.from, capped,
                                       m_Document.Encoding());
            taken.text = File::VisibleText(slots);
            taken.cut = capped < selection.to && TPosition(slots.size()) == capped - selection.from;
        }
        taken.fromSelection = !taken.text.empty();
    }
    if (taken.text.empty())
        taken.text = boxText;
    return taken;
}

std::wstring CViewSearch::GetSearchText(bool* cut, bool* fromSelection)
{
    CFrameworkLockGuard lock;
    const TTakenText taken = TakeSearchText(false);
    if (fromSelection)
        *fromSelection = taken.fromSelection;
    IFindBox* box = m_Screen.FindBox();
    if (!taken.text.empty() && box)
        box->AddToFindHistory(taken.text, m_bRegex && !taken.fromSelection);
    if (cut)
        *cut = taken.cut;
    else if (taken.cut)
        m_Screen.ShowMessage(TMessage::Told(kSearchingBitmap, SelectionCutText()));
    return taken.text;
}

const File::TRegexCompileResult& CViewSearch::Compiled(const std::wstring& expression)
{
    File::ETextEncoding encoding;
    {
        CFrameworkLockGuard lock;  // a reading from scratch may take another encoding
        encoding = m_Document.Encoding();
    }
    if (!m_bHaveCompiled || expression != m_strCompiledText || encoding != m_CompiledEncoding) {
        // The find box ignores case, and so does its expression.
        m_Compiled = File::CRegexPattern::Compile(expression, true, encoding);
        m_strCompiledText = expression;
        m_CompiledEncoding = encoding;
        m_bHaveCompiled = true;
    }
    return m_Compiled;
}

std::shared_ptr<const File::CRegexPattern> CViewSearch::CompileOrTell(const std::wstring& expression, bool noted)
{
    const File::TRegexCompileResult& compiled = Compiled(expression);
    if (!compiled.Ok()) {
        // The engine's sentence names the column where there is one; the focus stays where
        // the user can correct the expression.
        CFrameworkLockGuard lock;
        m_Screen.ShowMessage(TMessage::Told(kNotFoundBitmap, noted ? Noted(compiled.reason) : compiled.reason));
    }
    return compiled.pattern;
}

void CViewSearch::Start(int direction, bool acrossFiles)
{
    std::wstring text;
    {
        CFrameworkLockGuard lock;
        m_Find.Reset();
        if (m_Document.IsDecompressing()) {
            // Its size is not known before the pass ends, and asking would wait for it.
            m_Screen.ShowMessage(TMessage::Told(kSearchingBitmap, kStillDecompressing));
            return;
        }
        // F3 on the match an expression selected walks on with the expression, not with the
        // match's own text.
        const TTakenText taken = TakeSearchText(m_bRegex);
        // A selected text means just itself, whatever the switch says; the box then shows the
        // expression that was searched, so that Enter in it finds the same again.
        text = m_bRegex && taken.fromSelection ? RegexLiteral(taken.text) : taken.text;
        if (IFindBox* box = m_Screen.FindBox(); box && !text.empty())
            box->AddToFindHistory(text, m_bRegex);
        m_bTextCut = taken.cut;
        if (text.empty()) {
            m_Screen.ShowMessage(TMessage::Told(kSearchingBitmap, kNothingToSearch));
            return;
        }
    }
    // An expression compiles with the framework lock released, which the readers wait for; only
    // this thread starts searches or changes the selection meanwhile.
    std::shared_ptr<const File::CRegexPattern> regex;
    if (m_bRegex) {
        regex = CompileOrTell(text, true);
        if (!regex)
            return;
    }
    CFrameworkLockGuard lock;
    // The selection's ends in file order, so that Find Next never finds the selected text
    // itself again, however it was dragged.
    const TSelection& selection = m_Document.Selection();
    const std::wstring& path = m_Document.FileName();
    m_bBackward = direction == eBackward;
    if (m_bBackward) {
        const TPosition from = selection.Exists() ? selection.from : TextSizeOf(path);
        m_Find = regex ? File::FindBackward(path, regex, from, acrossFiles, *this)
                       : File::FindBackward(path, text, from, acrossFiles, m_Document.Encoding(), *this);
        m_iFrom = acrossFiles ? -1 : from;
    } else {
        const TPosition from = selection.Exists() ? selection.to : 0;
        m_Find = regex ? File::FindForward(path, regex, from, acrossFiles, *this)
                       : File::FindForward(path, text, from, acrossFiles, m_Document.Encoding(), *this);
        m_iFrom = acrossFiles ? -1 : from;
    }
    if (m_Find)
        m_Screen.ShowMessage(TMessage::Running(Noted(L"Searching for " + text + L"...")));
}

void CViewSearch::Cancel()
{
    CFrameworkLockGuard lock;
    m_Find.Reset();
    m_Screen.ShowMessage(TMessage::Told(kSearchingBitmap, L"Search canceled."));
}

void CViewSearch::Stop()
{
    CFrameworkLockGuard lock;
    if (!m_Find)
        return;
    m_Find.Reset();
    m_Screen.HideMessage();
}

void CViewSearch::Drop()
{
    CFrameworkLockGuard lock;
    m_Find.Reset();
}

void CViewSearch::StartupSearch(const std::wstring& text, bool regex)
{
    CFrameworkLockGuard lock;
    m_bRegex = regex;
    m_Screen.CommandStatesMayHaveChanged();  // the switch's button and menu item
    if (IFindBox* box = m_Screen.FindBox())
        box->AddToFindHistory(text, regex);
    Start(eForward, false);
}

bool CViewSearch::HasTextToFind() const
{
    CFrameworkLockGuard lock;
    const bool boxHasText = m_Screen.FindBox() && !m_Screen.FindBox()->GetText().empty();
    return boxHasText || m_Document.Selection().IsTextOnOneLine();
}

void CViewSearch::OnNotFound(const File::TFind* find, const File::TEnd& end)
{
    // The engine never reports after a stop; a report of another search is ignored all the same.
    // (A search that found no thread ends inside its start, before its handle is held.)
    if (m_Find && find != m_Find.Get())
        return;
    const std::wstring text = find->text;
    m_Document.Select(-1, -1, false);
    m_Find.Reset();
    const std::optional<TMessage> failure = EndMessage(end, m_Document.FileName());
    m_Screen.ShowMessage(failure ? *failure : TMessage::Told(kNotFoundBitmap, Noted(text + L" was not found")));
    m_Screen.GiveFocus();
}

void CViewSearch::OnFound(const File::TFind* find, const std::wstring& path, TPosition matchStart,
                          TPosition matchEnd)
{
    if (find != m_Find.Get())
        return;
    const std::wstring text = find->text;
    m_Find.Reset();
    // A hit in another file of the series brings that file into the view. The engine names the
    // file as it is spelled on disk, and names that differ only in case are different files here.
    if (path != m_Document.FileName())
        m_Document.OpenFile(path);
    m_Document.SetFollowing(false);
    m_Document.ShowPosition(matchStart);
    m_Document.Select(matchStart, matchEnd, false);
    m_RegexHit = find->regex ? TRegexHit{path, matchStart, matchEnd} : TRegexHit{};
    std::wstring said = FoundSentence(text);
    // A search from 0 backwards starts at the end, which is no wrap.
    if (m_iFrom >= 0 && !m_bBackward && matchStart < m_iFrom)
        said += L" Search wrapped to the start of the file";
    else if (m_iFrom > 0 && m_bBackward && matchEnd > m_iFrom)
        said += L" Search wrapped to the end of the file";
    m_Screen.ShowMessage(TMessage::Told(kFoundBitmap, Noted(said)));
    m_Screen.GiveFocus();
}

void CViewSearch::OnProgress(const File::TFind* find, const std::wstring& path, int percent)
{
    if (find != m_Find.Get())
        return;
    const std::wstring share = std::to_wstring(percent) + L"%";
    const std::wstring where = path != m_Document.FileName() ? L" " + path + L" for " : L" for ";
    m_Screen.ShowMessage(TMessage::Running(Noted(L"Searching" + where + find->text + L"... " + share)));
}
