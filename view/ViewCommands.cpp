#include "ViewCommands.h"

#include "CommandIds.h"
#include "FrameworkLock.h"
#include "UlkaView.h"
#include "ViewFileCommands.h"
#include "ViewFilters.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewSearch.h"
#include "ViewTimeJump.h"

using namespace Ulka::Commands;

CViewCommands::CViewCommands(CUlkaView& view) : m_View(view) {}

bool CViewCommands::Query(unsigned id, TCommandState& state)
{
    CFrameworkLockGuard lock;
    state = TCommandState();
    if (CViewSearch::HandlesCommand(int(id))) {
        state.enabled = m_View.Search().IsCommandEnabled(int(id));
        return true;
    }
    if (CViewHighlight::HandlesCommand(int(id))) {
        state.enabled = m_View.Highlights().IsCommandEnabled(int(id));
        return true;
    }
    if (CViewFilters::HandlesCommand(id)) {
        m_View.Filters().Query(id, state);
        return true;
    }
    switch (id) {
    case ID_FILE_OPEN:
        return true;
    case ID_VIEW_GO_TO_TIME:
        state.enabled = !m_View.FileName().empty();
        return true;
    case ID_FILE_DELETE:
        state.enabled = CViewFileCommands::CanDelete(m_View);
        return true;
    case ID_EDIT_COPY:
        state.enabled = CViewFileCommands::CanCopy(m_View);
        return true;
    case ID_VIEW_FOLLOW:
        state.checked = m_View.IsFollowing();
        return true;
    case ID_VIEW_FOLLOW_FILE:
        state.checked = m_View.IsFollowingFile();
        return true;
    case ID_VIEW_SHOW_FILE_POSITIONS:
        state.checked = m_View.DisplayOptions().showFilePositions;
        return true;
    case ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED:
        state.checked = m_View.DisplayOptions().keepSearchResultsCentered;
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
        m_View.CommandStatesMayHaveChanged();
    return done;
}

bool CViewCommands::Carry(unsigned id)
{
    // The message bar's Cancel stops whichever task it speaks of.
    if (id == ID_MESSAGE_BAR_CANCEL && m_View.TimeJump().Running()) {
        m_View.TimeJump().Cancel();
        return true;
    }
    if (m_View.Search().OnCommand(int(id)) || m_View.Highlights().OnCommand(int(id)) ||
        m_View.Filters().OnCommand(id))
        return true;
    TDisplayOptions options = m_View.DisplayOptions();
    switch (id) {
    case ID_VIEW_FOLLOW:
        CViewFollow::OnFollowCommand(m_View);
        return true;
    case ID_VIEW_FOLLOW_FILE:
        CViewFollow::OnFollowFileCommand(m_View);
        return true;
    case ID_VIEW_SHOW_FILE_POSITIONS:
        options.showFilePositions = !options.showFilePositions;
        m_View.SetDisplayOptions(options);
        return true;
    case ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED:
        options.keepSearchResultsCentered = !options.keepSearchResultsCentered;
        m_View.SetDisplayOptions(options);
        return true;
    default:
        return false;
    }
}
