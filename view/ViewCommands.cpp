/*
 * Turns the view's command table into handlers of the router it derives from. Each table row names
 * a command's enable rule, check rule and either an action or a dialog. The constructor wraps each
 * row in closures that capture the router itself. Rules and actions then reach the view's parts
 * through m_Parts under the framework lock, and each action is followed by a note to the screen
 * that command states may have changed. Dialog rows go to m_pDialogs without the lock and do
 * nothing while SetDialogs has not yet been given a window.
 */
#include "ViewCommands.h"

#include "CommandIds.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "RemoteOpen.h"
#include "ViewDialogs.h"
#include "ViewDocument.h"
#include "ViewFileCommands.h"
#include "ViewFilters.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewMarks.h"
#include "ViewScreen.h"
#include "ViewSearch.h"
#include "ViewTimeJump.h"

using namespace Ulka::Commands;

namespace {

// A view command: rules and action are plain functions of the view, run under the framework
// lock; a command that asks the user first names its dialog instead of an action.
struct TViewCommand {
    // The command id the router matches this row's handler against.
    unsigned id;
    bool (*enabled)(TViewCommandParts&);   // null: always enabled
    bool (*checked)(TViewCommandParts&);   // null: never checked
    void (*execute)(TViewCommandParts&);   // null: `ask` carries it out
    // A pointer to member, called on whatever dialogs object is set when the command runs, not on
    // one fixed when the table is built.
    void (IViewDialogs::*ask)();   // the window's dialog, run without the lock
};

// One helper serves every boolean display option. It copies the whole options struct, flips the
// member the pointer names, and writes the struct back. For example, with showOverviewStrip true,
// the copy gets false and SetDisplayOptions receives that copy, leaving the other options
// unchanged.
void ToggleDisplayOption(TViewCommandParts& view, bool TDisplayOptions::*option)
{
    TDisplayOptions options = view.screen.DisplayOptions();
    options.*option = !(options.*option);
    view.screen.SetDisplayOptions(options);
}

// The two encoding rows each call this with their own value, and their check rules compare against
// that value. Choosing eBytes therefore checks Bytes and unchecks Automatic, so the pair behaves
// like radio items.
void ChooseEncoding(TViewCommandParts& view, EEncodingChoice encoding)
{
    TDisplayOptions options = view.screen.DisplayOptions();
    options.encoding = encoding;
    view.screen.SetDisplayOptions(options);
}

// The message bar's Cancel stops whichever task it speaks of.
void CancelRunningTask(TViewCommandParts& view)
{
    // The order decides which task is stopped when more than one runs: remote connecting first,
    // then decompressing, then the time jump. Only one task is cancelled per call. When none of
    // those three runs, the search's Cancel is called whether or not a search is under way.
    if (view.remoteOpen.IsConnecting())
        view.remoteOpen.Cancel();
    else if (view.document.IsDecompressing())
        view.document.CancelDecompressing();
    else if (view.timeJump.Running())
        view.timeJump.Cancel();
    else
        view.search.Cancel();
}

// FilterMode returns an int, so the enum mode is compared with it as an int.
bool InFilterMode(TViewCommandParts& view, CViewDocument::EFilterMode mode) { return view.document.FilterMode() == mode; }

using V = TViewCommandParts;
using D = CViewDocument;

// Rows are added to the router in this order. Rows with a dialog leave execute null, which makes
// the constructor route them to the dialog. The mark rows other than Marks and Copy Marked Lines
// are enabled only while a file name is set.
const TViewCommand kViewCommands[] = {
    // File and Edit
    {ID_FILE_OPEN, nullptr, nullptr, nullptr, &IViewDialogs::ChooseFileToOpen},
    {ID_FILE_OPEN_REMOTE, nullptr, nullptr, nullptr, &IViewDialogs::ChooseRemoteFile},
    {ID_FILE_DELETE, [](V& v) { return CViewFileCommands::CanDelete(v.document); }, nullptr, nullptr, &IViewDialogs::ConfirmDelete},
    {ID_EDIT_COPY, [](V& v) { return CViewFileCommands::CanCopy(v.document); }, nullptr, nullptr, &IViewDialogs::CopySelection},
    // Marks
    {ID_EDIT_TOGGLE_MARK, [](V& v) { return !v.document.FileName().empty(); }, nullptr, [](V& v) { v.marks.Toggle(); },
     nullptr},
    {ID_EDIT_NEXT_MARK, [](V& v) { return !v.document.FileName().empty(); }, nullptr, [](V& v) { v.marks.GoToNext(); },
     nullptr},
    {ID_EDIT_PREVIOUS_MARK, [](V& v) { return !v.document.FileName().empty(); }, nullptr,
     [](V& v) { v.marks.GoToPrevious(); }, nullptr},
    {ID_EDIT_MARKS, [](V& v) { return v.marks.HasAny(); }, nullptr, nullptr, &IViewDialogs::ChooseMark},
    {ID_EDIT_COPY_MARKED_LINES, [](V& v) { return v.marks.HasAny(); }, nullptr, nullptr, &IViewDialogs::CopyMarkedLines},
    // Search: the find box's Enter, F3 and its relatives, the message bar's Cancel
    {ID_FIND_COMBO, nullptr, nullptr, [](V& v) { v.search.Start(CViewSearch::eFindBoxEnter, false); }, nullptr},
    {ID_FIND_NEXT, [](V& v) { return v.search.HasTextToFind(); }, nullptr,
     [](V& v) { v.search.Start(CViewSearch::eForward, false); }, nullptr},
    {ID_FIND_PREVIOUS, [](V& v) { return v.search.HasTextToFind(); }, nullptr,
     [](V& v) { v.search.Start(CViewSearch::eBackward, false); }, nullptr},
    {ID_FIND_NEXT_ACROSS_FILES, nullptr, nullptr, [](V& v) { v.search.Start(CViewSearch::eForward, true); }, nullptr},
    {ID_FIND_PREVIOUS_ACROSS_FILES, nullptr, nullptr, [](V& v) { v.search.Start(CViewSearch::eBackward, true); },
     nullptr},
    {ID_FIND_REGEX, nullptr, [](V& v) { return v.search.IsRegex(); }, [](V& v) { v.search.ToggleRegex(); }, nullptr},
    {ID_MESSAGE_BAR_CANCEL, nullptr, nullptr, CancelRunningTask, nullptr},
    // View
    {ID_VIEW_FOLLOW, nullptr, [](V& v) { return CViewFollow::IsFollowing(v.document); },
     [](V& v) { CViewFollow::OnFollowCommand(v.document); }, nullptr},
    {ID_VIEW_FOLLOW_FILE, nullptr, [](V& v) { return CViewFollow::IsFollowingFile(v.document); },
     [](V& v) { CViewFollow::OnFollowFileCommand(v.document); }, nullptr},
    {ID_VIEW_GO_TO_TIME, [](V& v) { return !v.document.FileName().empty(); }, nullptr, nullptr, &IViewDialogs::AskForTime},
    {ID_VIEW_SHOW_FILE_POSITIONS, nullptr, [](V& v) { return v.screen.DisplayOptions().showFilePositions; },
     [](V& v) { ToggleDisplayOption(v, &TDisplayOptions::showFilePositions); }, nullptr},
    {ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED, nullptr, [](V& v) { return v.screen.DisplayOptions().keepSearchResultsCentered; },
     [](V& v) { ToggleDisplayOption(v, &TDisplayOptions::keepSearchResultsCentered); }, nullptr},
    {ID_VIEW_OVERVIEW_STRIP, nullptr, [](V& v) { return v.screen.DisplayOptions().showOverviewStrip; },
     [](V& v) { ToggleDisplayOption(v, &TDisplayOptions::showOverviewStrip); }, nullptr},
    {ID_VIEW_ENCODING_AUTOMATIC, nullptr, [](V& v) { return v.screen.DisplayOptions().encoding == EEncodingChoice::eAutomatic; },
     [](V& v) { ChooseEncoding(v, EEncodingChoice::eAutomatic); }, nullptr},
    {ID_VIEW_ENCODING_BYTES, nullptr, [](V& v) { return v.screen.DisplayOptions().encoding == EEncodingChoice::eBytes; },
     [](V& v) { ChooseEncoding(v, EEncodingChoice::eBytes); }, nullptr},
    // Filter: adding takes the text a search would take
    {ID_FILTER_ADD_AND, [](V& v) { return v.search.HasTextToFind(); }, nullptr,
     [](V& v) { v.filters.AddFilter(CFilters::eAnd); }, nullptr},
    {ID_FILTER_ADD_OR, [](V& v) { return v.search.HasTextToFind(); }, nullptr,
     [](V& v) { v.filters.AddFilter(CFilters::eOr); }, nullptr},
    {ID_FILTER_ADD_NOT, [](V& v) { return v.search.HasTextToFind(); }, nullptr,
     [](V& v) { v.filters.AddFilter(CFilters::eNot); }, nullptr},
    {ID_FILTER_WITHOUT_TRACING, nullptr, [](V& v) { return v.filters.FiltersOutLinesWithoutTracing(); },
     [](V& v) { v.filters.ToggleWithoutTracing(); }, nullptr},
    {ID_FILTERS_ENABLED, [](V& v) { return v.filters.HasAny(); }, [](V& v) { return v.filters.AreEnabled(); },
     [](V& v) { v.filters.SwitchOnOrOff(); }, nullptr},
    {ID_FILTERS_CLEAR_ALL, [](V& v) { return v.filters.HasAny(); }, nullptr, [](V& v) { v.filters.ClearAll(); },
     nullptr},
    {ID_FILTER_MODE_HIDE, nullptr, [](V& v) { return InFilterMode(v, D::eHide); },
     [](V& v) { v.filters.SetMode(D::eHide); }, nullptr},
    {ID_FILTER_MODE_BLUR, nullptr, [](V& v) { return InFilterMode(v, D::eBlur); },
     [](V& v) { v.filters.SetMode(D::eBlur); }, nullptr},
    // Listed in the menu, never enabled; it would act as Hide.
    {ID_FILTER_MODE_BLOCK, [](V&) { return false; }, [](V& v) { return InFilterMode(v, D::eBlock); },
     [](V& v) { v.filters.SetMode(D::eBlock); }, nullptr},
    // Highlight
    {ID_HIGHLIGHT_TEXT, [](V& v) { return v.highlights.CanHighlightText(); }, nullptr,
     [](V& v) { v.highlights.HighlightText(); }, nullptr},
    {ID_HIGHLIGHT_CLEAR_ALL, [](V& v) { return v.highlights.CanClearAll(); }, nullptr,
     [](V& v) { v.highlights.ClearAll(); }, nullptr},
};

}  // namespace

// The lambdas capture this rather than copies of the parts or the dialogs pointer. A later
// SetDialogs call is therefore seen by handlers that were built here.
CViewCommands::CViewCommands(TViewCommandParts parts) : m_Parts(parts)
{
    for (const TViewCommand& command : kViewCommands) {
        TCommandHandler handler;
        handler.id = command.id;
        // A null rule leaves the handler's enabled field as it was default-constructed. The router
        // decides what an unset rule means.
        if (command.enabled)
            handler.enabled = [this, rule = command.enabled] {
                // The guard lives until the lambda returns, so the rule reads the view's state
                // under the lock and releases it right after.
                CFrameworkLockGuard lock;
                return rule(m_Parts);
            };
        if (command.checked)
            handler.checked = [this, rule = command.checked] {
                CFrameworkLockGuard lock;
                return rule(m_Parts);
            };
        // A row with an action takes this branch even if it also names a dialog. The dialog is
        // then never used.
        if (command.execute) {
            // The action pointer is captured by value, so the closure does not depend on the table
            // row after construction.
            handler.execute = [this, action = command.execute] {
                // The lock is still held when CommandStatesMayHaveChanged runs after the action,
                // so the screen is notified inside the same locked span.
                CFrameworkLockGuard lock;
                action(m_Parts);
                // Filters, highlights and the display options change no state the view watches
                // otherwise.
                m_Parts.screen.CommandStatesMayHaveChanged();
            };
        } else {
            // No lock is taken here, so readers can go on while a dialog is open. The member
            // pointer is copied into the closure.
            handler.execute = [this, ask = command.ask] {
                // A click before SetDialogs, or after it was given null, is silently ignored.
                if (m_pDialogs)
                    (m_pDialogs->*ask)();
            };
        }
        // The handler is moved into the router; the local copy is not used again.
        Add(std::move(handler));
    }
}
