#include "ViewFilters.h"

#include "Filters.h"
#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"

using namespace Ulka::Commands;

CViewFilters::CViewFilters(CViewDocument& document, IViewScreen& screen, CViewSearch& search)
    : m_Document(document), m_Screen(screen), m_Search(search)
{
}

bool CViewFilters::HandlesCommand(unsigned id)
{
    switch (id) {
    case ID_FILTER_ADD_AND:
    case ID_FILTER_ADD_OR:
    case ID_FILTER_ADD_NOT:
    case ID_FILTER_WITHOUT_TRACING:
    case ID_FILTERS_ENABLED:
    case ID_FILTERS_CLEAR_ALL:
    case ID_FILTER_MODE_HIDE:
    case ID_FILTER_MODE_BLUR:
    case ID_FILTER_MODE_BLOCK:
        return true;
    default:
        return false;
    }
}

void CViewFilters::Query(unsigned id, TCommandState& state) const
{
    CFrameworkLockGuard lock;
    const CFilters& filters = CFilters::Instance();
    const bool anything = !filters.IsEmpty() || filters.FilterOutLinesWithoutTracing();
    switch (id) {
    case ID_FILTER_ADD_AND:
    case ID_FILTER_ADD_OR:
    case ID_FILTER_ADD_NOT: {
        // As for a search or a highlight: a text in the find box, or a piece of one line selected.
        IFindBox* box = m_Screen.FindBox();
        state.enabled = (box && !box->GetText().empty()) || m_Document.Selection().IsTextOnOneLine();
        break;
    }
    case ID_FILTER_WITHOUT_TRACING:
        state.checked = filters.FilterOutLinesWithoutTracing();
        break;
    case ID_FILTERS_ENABLED:
        state.enabled = anything;
        state.checked = filters.Enabled();
        break;
    case ID_FILTERS_CLEAR_ALL:
        state.enabled = anything;
        break;
    case ID_FILTER_MODE_HIDE:
    case ID_FILTER_MODE_BLUR:
    case ID_FILTER_MODE_BLOCK:
        state.enabled = id != ID_FILTER_MODE_BLOCK;
        state.checked = m_Document.FilterMode() == int(id - ID_FILTER_MODE_HIDE);
        break;
    default:
        break;
    }
}

bool CViewFilters::OnCommand(unsigned id)
{
    CFrameworkLockGuard lock;
    switch (id) {
    case ID_FILTER_ADD_AND: AddFilter(CFilters::eAnd); return true;
    case ID_FILTER_ADD_OR: AddFilter(CFilters::eOr); return true;
    case ID_FILTER_ADD_NOT: AddFilter(CFilters::eNot); return true;
    case ID_FILTER_WITHOUT_TRACING: ToggleWithoutTracing(); return true;
    case ID_FILTERS_ENABLED: m_Document.ApplyFilters(!CFilters::Instance().Enabled()); return true;
    case ID_FILTERS_CLEAR_ALL: ClearAll(); return true;
    case ID_FILTER_MODE_HIDE:
    case ID_FILTER_MODE_BLUR:
    case ID_FILTER_MODE_BLOCK: SetMode(int(id - ID_FILTER_MODE_HIDE)); return true;
    default: return false;
    }
}

void CViewFilters::AddFilter(int type)
{
    // Taken as a search takes it: a cut selection says so in the message bar.
    CFilters::Instance().Add(m_Search.GetSearchText(), type);
    RefreshOverview();
    m_Document.ApplyFilters(true);
}

void CViewFilters::ToggleWithoutTracing()
{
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
    CFilters& filters = CFilters::Instance();
    const bool wasEnabled = filters.Enabled();
    filters.RemoveAll();
    RefreshOverview();
    if (wasEnabled)
        m_Document.ApplyFilters(false);
}

void CViewFilters::SetMode(int mode)
{
    m_Document.SetFilterMode(CViewDocument::EFilterMode(mode));
    if (CFilters::Instance().Enabled())
        m_Document.ApplyFilters(true);
}

void CViewFilters::RefreshOverview()
{
    if (m_refreshOverview)
        m_refreshOverview();
}
