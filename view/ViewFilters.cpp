#include "ViewFilters.h"

#include "Filters.h"
#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewSearch.h"

CViewFilters::CViewFilters(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
    : m_Document(document), m_Screen(screen), m_Search(search)
{
}

bool CViewFilters::HasAny() const
{
    CFrameworkLockGuard lock;
    const CFilters& filters = CFilters::Instance();
    return !filters.IsEmpty() || filters.FilterOutLinesWithoutTracing();
}

bool CViewFilters::AreEnabled() const
{
    CFrameworkLockGuard lock;
    return CFilters::Instance().Enabled();
}

bool CViewFilters::FiltersOutLinesWithoutTracing() const
{
    CFrameworkLockGuard lock;
    return CFilters::Instance().FilterOutLinesWithoutTracing();
}

void CViewFilters::SwitchOnOrOff()
{
    CFrameworkLockGuard lock;
    m_Document.ApplyFilters(!CFilters::Instance().Enabled());
}

void CViewFilters::AddFilter(int type)
{
    // Taken as a search takes it: a cut selection says so in the message bar. A selected text
    // means just itself, whatever the switch says.
    bool fromSelection = false;
    const std::wstring text = m_Search.GetSearchText(nullptr, &fromSelection);
    if (m_Search.IsRegex() && !fromSelection) {
        AddRegexFilter(text, type);
        return;
    }
    CFrameworkLockGuard lock;
    CFilters::Instance().Add(text, type);
    RefreshOverview();
    m_Document.ApplyFilters(true);
}

void CViewFilters::AddRegexFilter(const std::wstring& expression, int type)
{
    // The expression's forms for each encoding, and the sets of all of them, compile with the
    // framework lock released, which the readers wait for; the sets are swapped in under it
    // (CFilters::AddRegex).
    const std::shared_ptr<const File::CRegexPattern> pattern = m_Search.CompileOrTell(expression);
    if (!pattern)
        return;
    const CFilters::TRegexForms forms = File::CompileRegexForms(expression, pattern);
    std::vector<CFilters::TRegexForms> all;
    {
        CFrameworkLockGuard lock;
        all = CFilters::Instance().RegexForms();
    }
    all.push_back(forms);
    CFilters::TRegexSets prepared = File::CompileRegexSets(all);
    CFrameworkLockGuard lock;
    CFilters::Instance().AddRegex(pattern, type, forms, std::move(prepared));
    RefreshOverview();
    m_Document.ApplyFilters(true);
}

void CViewFilters::ToggleWithoutTracing()
{
    CFrameworkLockGuard lock;
    CFilters& filters = CFilters::Instance();
    if (!filters.FilterOutLinesWithoutTracing()) {
        filters.SetFilterOutLinesWithoutTracing(true);
        m_Document.ApplyFilters(true);
        return;
    }
    // Off again: the screen stays as it is while filters remain; the rule changes for lines
    // read from now on.
    filters.SetFilterOutLinesWithoutTracing(false);
    if (filters.IsEmpty())
        m_Document.ApplyFilters(false);
}

void CViewFilters::ClearAll()
{
    CFrameworkLockGuard lock;
    CFilters& filters = CFilters::Instance();
    const bool wasEnabled = filters.Enabled();
    filters.RemoveAll();
    RefreshOverview();
    if (wasEnabled)
        m_Document.ApplyFilters(false);
}

void CViewFilters::SetMode(int mode)
{
    CFrameworkLockGuard lock;
    m_Document.SetFilterMode(CViewDocument::EFilterMode(mode));
    if (CFilters::Instance().Enabled())
        m_Document.ApplyFilters(true);
}

void CViewFilters::RefreshOverview()
{
    if (m_refreshOverview)
        m_refreshOverview();
}
