#include "ViewCommands.h"

#include "CommandIds.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "UlkaView.h"
#include "ViewDialogs.h"
#include "ViewFileCommands.h"
#include "ViewFilters.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewSearch.h"
#include "ViewTimeJump.h"

using namespace Ulka::Commands;

namespace {

// A view command: rules and action are plain functions of the view, run under the framework
// lock; a command that asks the user first names its dialog instead of an action.
struct TViewCommand {
    unsigned id;
    bool (*enabled)(CUlkaView&);   // null: always enabled
    bool (*checked)(CUlkaView&);   // null: never checked
    void (*execute)(CUlkaView&);   // null: `ask` carries it out
    void (IViewDialogs::*ask)();   // the window's dialog, run without the lock
};

void ToggleDisplayOption(CUlkaView& view, bool TDisplayOptions::*option)
{
    TDisplayOptions options = view.DisplayOptions();
    options.*option = !(options.*option);
    view.SetDisplayOptions(options);
}

// The message bar's Cancel stops whichever task it speaks of.
void CancelRunningTask(CUlkaView& view)
{
    if (view.TimeJump().Running())
        view.TimeJump().Cancel();
    else
        view.Search().Cancel();
}

bool InFilterMode(CUlkaView& view, CUlkaView::EFilterMode mode) { return view.FilterMode() == mode; }

using V = CUlkaView;

const TViewCommand kViewCommands[] = {
    // File and Edit
    {ID_FILE_OPEN, nullptr, nullptr, nullptr, &IViewDialogs::ChooseFileToOpen},
    {ID_FILE_DELETE, CViewFileCommands::CanDelete, nullptr, nullptr, &IViewDialogs::ConfirmDelete},
    {ID_EDIT_COPY, CViewFileCommands::CanCopy, nullptr, nullptr, &IViewDialogs::CopySelection},
    // Search: the find box's Enter, F3 and its relatives, the message bar's Cancel
    {ID_FIND_COMBO, nullptr, nullptr, [](V& v) { v.Search().Start(CViewSearch::eFindBoxEnter, false); }, nullptr},
    {ID_FIND_NEXT, [](V& v) { return v.Search().HasTextToFind(); }, nullptr,
     [](V& v) { v.Search().Start(CViewSearch::eForward, false); }, nullptr},
    {ID_FIND_PREVIOUS, [](V& v) { return v.Search().HasTextToFind(); }, nullptr,
     [](V& v) { v.Search().Start(CViewSearch::eBackward, false); }, nullptr},
    {ID_FIND_NEXT_ACROSS_FILES, nullptr, nullptr, [](V& v) { v.Search().Start(CViewSearch::eForward, true); }, nullptr},
    {ID_FIND_PREVIOUS_ACROSS_FILES, nullptr, nullptr, [](V& v) { v.Search().Start(CViewSearch::eBackward, true); },
     nullptr},
    {ID_MESSAGE_BAR_CANCEL, nullptr, nullptr, CancelRunningTask, nullptr},
    // View
    {ID_VIEW_FOLLOW, nullptr, CViewFollow::IsFollowing, CViewFollow::OnFollowCommand, nullptr},
    {ID_VIEW_FOLLOW_FILE, nullptr, CViewFollow::IsFollowingFile, CViewFollow::OnFollowFileCommand, nullptr},
    {ID_VIEW_GO_TO_TIME, [](V& v) { return !v.FileName().empty(); }, nullptr, nullptr, &IViewDialogs::AskForTime},
    {ID_VIEW_SHOW_FILE_POSITIONS, nullptr, [](V& v) { return v.DisplayOptions().showFilePositions; },
     [](V& v) { ToggleDisplayOption(v, &TDisplayOptions::showFilePositions); }, nullptr},
    {ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED, nullptr, [](V& v) { return v.DisplayOptions().keepSearchResultsCentered; },
     [](V& v) { ToggleDisplayOption(v, &TDisplayOptions::keepSearchResultsCentered); }, nullptr},
    // Filter: adding takes the text a search would take
    {ID_FILTER_ADD_AND, [](V& v) { return v.Search().HasTextToFind(); }, nullptr,
     [](V& v) { v.Filters().AddFilter(CFilters::eAnd); }, nullptr},
    {ID_FILTER_ADD_OR, [](V& v) { return v.Search().HasTextToFind(); }, nullptr,
     [](V& v) { v.Filters().AddFilter(CFilters::eOr); }, nullptr},
    {ID_FILTER_ADD_NOT, [](V& v) { return v.Search().HasTextToFind(); }, nullptr,
     [](V& v) { v.Filters().AddFilter(CFilters::eNot); }, nullptr},
    {ID_FILTER_WITHOUT_TRACING, nullptr, [](V& v) { return v.Filters().FiltersOutLinesWithoutTracing(); },
     [](V& v) { v.Filters().ToggleWithoutTracing(); }, nullptr},
    {ID_FILTERS_ENABLED, [](V& v) { return v.Filters().HasAny(); }, [](V& v) { return v.Filters().AreEnabled(); },
     [](V& v) { v.Filters().SwitchOnOrOff(); }, nullptr},
    {ID_FILTERS_CLEAR_ALL, [](V& v) { return v.Filters().HasAny(); }, nullptr, [](V& v) { v.Filters().ClearAll(); },
     nullptr},
    {ID_FILTER_MODE_HIDE, nullptr, [](V& v) { return InFilterMode(v, V::eHide); },
     [](V& v) { v.Filters().SetMode(V::eHide); }, nullptr},
    {ID_FILTER_MODE_BLUR, nullptr, [](V& v) { return InFilterMode(v, V::eBlur); },
     [](V& v) { v.Filters().SetMode(V::eBlur); }, nullptr},
    // Listed in the menu, never enabled; it would act as Hide.
    {ID_FILTER_MODE_BLOCK, [](V&) { return false; }, [](V& v) { return InFilterMode(v, V::eBlock); },
     [](V& v) { v.Filters().SetMode(V::eBlock); }, nullptr},
    // Highlight
    {ID_HIGHLIGHT_TEXT, [](V& v) { return v.Highlights().CanHighlightText(); }, nullptr,
     [](V& v) { v.Highlights().HighlightText(); }, nullptr},
    {ID_HIGHLIGHT_CLEAR_ALL, [](V& v) { return v.Highlights().CanClearAll(); }, nullptr,
     [](V& v) { v.Highlights().ClearAll(); }, nullptr},
};

}  // namespace

CViewCommands::CViewCommands(CUlkaView& view) : m_View(view)
{
    for (const TViewCommand& command : kViewCommands) {
        TCommandHandler handler;
        handler.id = command.id;
        if (command.enabled)
            handler.enabled = [this, rule = command.enabled] {
                CFrameworkLockGuard lock;
                return rule(m_View);
            };
        if (command.checked)
            handler.checked = [this, rule = command.checked] {
                CFrameworkLockGuard lock;
                return rule(m_View);
            };
        if (command.execute) {
            handler.execute = [this, action = command.execute] {
                CFrameworkLockGuard lock;
                action(m_View);
                // Filters, highlights and the display options change no state the view watches
                // otherwise.
                m_View.CommandStatesMayHaveChanged();
            };
        } else {
            handler.execute = [this, ask = command.ask] {
                if (m_pDialogs)
                    (m_pDialogs->*ask)();
            };
        }
        Add(std::move(handler));
    }
}
