/*
 * Answers the frame's command routing for search and highlight ids: each is first offered to
 * CViewSearch, then to CViewHighlight, and an id neither claims returns false.
 */
#include "CSearchCommands.h"

#include "UlkaView.h"
#include "ViewHighlight.h"
#include "ViewSearch.h"

namespace Ulka::Shell {

CSearchCommands::CSearchCommands(CUlkaView& view, QObject* parent) : QObject(parent), view_(view) {}

bool CSearchCommands::QueryCommand(unsigned id, TCommandState& state)
{
    // Only enabled is set; checked keeps whatever the caller put in state.
    if (CViewSearch::HandlesCommand(int(id))) {
        state.enabled = CViewSearch::IsCommandEnabled(view_, int(id));
        return true;
    }
    if (CViewHighlight::HandlesCommand(int(id))) {
        state.enabled = CViewHighlight::IsCommandEnabled(view_, int(id));
        return true;
    }
    return false;
}

bool CSearchCommands::ExecuteCommand(unsigned id)
{
    // Execution goes through the view, not the handler that claimed the id.
    if (!CViewSearch::HandlesCommand(int(id)) && !CViewHighlight::HandlesCommand(int(id)))
        return false;
    view_.OnCommand(int(id));  // takes the framework lock
    return true;
}

}  // namespace Ulka::Shell
