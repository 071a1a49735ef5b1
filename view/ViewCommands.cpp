#include "ViewCommands.h"

#include "CommandIds.h"
#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewFileCommands.h"
#include "ViewFilters.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewScreen.h"
#include "ViewSearch.h"
#include "ViewTimeJump.h"

using namespace Ulka::Commands;

CViewCommands::CViewCommands(CViewDocument& document, IViewScreen& screen, CViewSearch& search,
                             CViewHighlight& highlights, CViewFilters& filters, CViewTimeJump& timeJump)
    : m_Document(document),
      m_Screen(screen),
      m_Search(search),
      m_Highlights(highlights),
      m_Filters(filters),
      m_TimeJump(timeJump)
{
}

bool CViewCommands::Query(unsigned id, TCommandState& state)
{
    CFrameworkLockGuard lock;
    state = TCommandState();
    if (CViewSearch::HandlesCommand(int(id))) {
        state.enabled = m_Search.IsCommandEnabled(int(id));
        return true;
    }
    if (CViewHighlight::HandlesCommand(int(id))) {
        state.enabled = m_Highlights.IsCommandEnabled(int(id));
        return true;
    }
    if (CViewFilters::HandlesCommand(id)) {
        m_Filters.Query(id, state);
        return true;
    }
    switch (id) {
    case ID_FILE_OPEN:
        return true;
    case ID_VIEW_GO_TO_TIME:
        state.enabled = !m_Document.FileName().empty();
        return true;
    case ID_FILE_DELETE:
        state.enabled = CViewFileCommands::CanDelete(m_Document);
        return true;
    case ID_EDIT_COPY:
        state.enabled = CViewFileCommands::CanCopy(m_Document);
        return true;
    case ID_VIEW_FOLLOW:
        state.checked = m_Document.IsFollowing();
        return true;
    case ID_VIEW_FOLLOW_FILE:
        state.checked = m_Document.IsFollowingFile();
        return true;
    case ID_VIEW_SHOW_FILE_POSITIONS:
        state.checked = m_Screen.DisplayOptions().showFilePositions;
        return true;
    case ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED:
        state.checked = m_Screen.DisplayOptions().keepSearchResultsCentered;
        return true;
    default:
        return false;
    }
}

bool CViewCommands::Execute(unsigned id)
{
    CFrameworkLockGuard lock;
    const bool done = Carry(id);
    // Filters, highlights and the display options change no state the view watches otherwise.
    if (done)
        m_Screen.CommandStatesMayHaveChanged();
    return done;
}

bool CViewCommands::Carry(unsigned id)
{
    // The message bar's Cancel stops whichever task it speaks of.
    if (id == ID_MESSAGE_BAR_CANCEL && m_TimeJump.Running()) {
        m_TimeJump.Cancel();
        return true;
    }
    if (m_Search.OnCommand(int(id)) || m_Highlights.OnCommand(int(id)) ||
        m_Filters.OnCommand(id))
        return true;
    TDisplayOptions options = m_Screen.DisplayOptions();
    switch (id) {
    case ID_VIEW_FOLLOW:
        CViewFollow::OnFollowCommand(m_Document);
        return true;
    case ID_VIEW_FOLLOW_FILE:
        CViewFollow::OnFollowFileCommand(m_Document);
        return true;
    case ID_VIEW_SHOW_FILE_POSITIONS:
        options.showFilePositions = !options.showFilePositions;
        m_Screen.SetDisplayOptions(options);
        return true;
    case ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED:
        options.keepSearchResultsCentered = !options.keepSearchResultsCentered;
        m_Screen.SetDisplayOptions(options);
        return true;
    default:
        return false;
    }
}
