// The command router's rules (one handler per command, an action only while enabled, a command
// without action always disabled) and the view's commands that ask the user first: they reach
// the window's dialogs only while enabled, and without the framework lock.

#include "CommandRouter.h"
#include "FrameworkLock.h"
#include "ViewCommands.h"
#include "ViewDialogs.h"
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Ulka::Commands;
using TestSupport::Wide;

namespace {

// Each row sets the flags the rules read, then asks the same command through Query, State and
// Execute. An empty rule counts as no rule, so command 1 is enabled and unchecked. Command 3 has
// no action and reads disabled even with enabled set. Id 4 has no handler, so Query reports it
// unhandled.
TEST(CommandRouter, StatesAndActionsFollowEachHandlersRules)
{
    bool enabled = false, checked = false;
    std::vector<unsigned> ran;
    CCommandRouter router;
    // Each handler is id, enabled rule, checked rule, action; the rules capture the flags by
    // reference, so they see each row's values when asked.
    router.Add({
        {1, {}, {}, [&] { ran.push_back(1); }},
        {2, [&] { return enabled; }, [&] { return checked; }, [&] { ran.push_back(2); }},
    });
    router.AddWithoutAction({3});

    const struct {
        const char* name;
        unsigned id;
        bool enabled, checked;  // set before asking
        TCommandState state;
        bool handled;
        bool runs;
    } rows[] = {
        {"no rules: enabled, unchecked", 1, false, false, {true, false}, true, true},
        {"rules say disabled", 2, false, true, {false, true}, true, false},
        {"rules say enabled and checked", 2, true, true, {true, true}, true, true},
        {"without action: disabled", 3, true, false, {false, false}, true, false},
        {"no handler: disabled", 4, true, false, {false, false}, false, false},
    };
    for (const auto& row : rows) {
        enabled = row.enabled;
        checked = row.checked;
        ran.clear();
        TCommandState state{};
        EXPECT_EQ(router.Query(row.id, state), row.handled) << row.name;
        const TCommandState asked = router.State(row.id);
        EXPECT_EQ(asked.enabled, row.state.enabled) << row.name;
        EXPECT_EQ(asked.checked, row.state.checked) << row.name;
        // Execute returns true only when the action ran, which ran confirms by holding just the
        // row's id.
        EXPECT_EQ(router.Execute(row.id), row.runs) << row.name;
        EXPECT_EQ(ran, row.runs ? std::vector<unsigned>{row.id} : std::vector<unsigned>{}) << row.name;
    }
}

// Each refusal throws std::invalid_argument and leaves the router as it was; the handler for 8
// with an empty action is not kept at all.
TEST(CommandRouter, ASecondHandlerOrOneWithoutActionIsRefused)
{
    int ran = 0;
    CCommandRouter router;
    router.Add({7, {}, {}, [&] { ++ran; }});
    EXPECT_THROW(router.Add({7, {}, {}, [] {}}), std::invalid_argument);
    EXPECT_THROW(router.AddWithoutAction({7}), std::invalid_argument);
    EXPECT_THROW(router.Add({8, {}, {}, {}}), std::invalid_argument);
    EXPECT_FALSE(router.Handles(8));
    // The first handler stays.
    EXPECT_TRUE(router.Execute(7));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(router.Ids(), std::vector<unsigned>{7});
}

// Records each dialog asked for, and whether the framework lock was held then.
class CRecordingDialogs : public IViewDialogs {
public:
    struct TAsk {
        unsigned id;
        bool lockHeld;
    };
    void ChooseFileToOpen() override { Record(ID_FILE_OPEN); }
    void ChooseRemoteFile() override { Record(ID_FILE_OPEN_REMOTE); }
    void ConfirmDelete() override { Record(ID_FILE_DELETE); }
    void CopySelection() override { Record(ID_EDIT_COPY); }
    void AskForTime() override { Record(ID_VIEW_GO_TO_TIME); }
    void ChooseMark() override { Record(ID_EDIT_MARKS); }
    void CopyMarkedLines() override { Record(ID_EDIT_COPY_MARKED_LINES); }
    std::vector<TAsk> asked;

private:
    // The lock is looked at the moment the dialog is asked for, so a dialog reached while the
    // framework lock was still held shows up as lockHeld.
    void Record(unsigned id) { asked.push_back({id, FrameworkLock().IsHeldByCurrentThread()}); }
};

using ViewCommandsTest = ViewFixture;

// The rows run in order and share the view's state: each make() adds to what earlier rows set up,
// so the file opened under "a file shown" is still open when the mark rows run.
TEST_F(ViewCommandsTest, DialogCommandsAskTheWindowOnlyWhileEnabledAndWithoutTheFrameworkLock)
{
    CRecordingDialogs dialogs;
    view->Commands().SetDialogs(&dialogs);
    const auto path = MakeLineFile("asked.log", 5);
    const struct {
        const char* state;
        std::function<void()> make;
        unsigned id;
        bool asks;
    } rows[] = {
        {"no file", [] {}, ID_FILE_OPEN, true},
        {"no file", [] {}, ID_FILE_OPEN_REMOTE, true},
        {"no file", [] {}, ID_FILE_DELETE, false},
        {"no file", [] {}, ID_VIEW_GO_TO_TIME, false},
        {"no file", [] {}, ID_EDIT_COPY, false},
        {"a file shown",
         [&] {
             view->Document().OpenFile(Wide(path));
             ASSERT_TRUE(WaitForText(-1, L_(5)));
             // Waits until the fifth line is shown and the file's size is known, the state in
             // which the rows below expect delete and go-to-time to ask.
             ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() > 0; }));
         },
         ID_FILE_DELETE, true},
        {"a file shown", [] {}, ID_VIEW_GO_TO_TIME, true},
        {"a file shown", [] {}, ID_EDIT_COPY, false},
        {"a line selected", [&] { view->Document().Select(0, 7, true); }, ID_EDIT_COPY, true},
        {"no mark", [] {}, ID_EDIT_MARKS, false},
        {"no mark", [] {}, ID_EDIT_COPY_MARKED_LINES, false},
        {"a line marked", [&] { view->OnCommand(ID_EDIT_TOGGLE_MARK); }, ID_EDIT_MARKS, true},
        {"a line marked", [] {}, ID_EDIT_COPY_MARKED_LINES, true},
    };
    for (const auto& row : rows) {
        // make() runs before the record is cleared, so nothing its setup asks for is counted
        // against the command.
        row.make();
        dialogs.asked.clear();
        const bool ran = view->Commands().Execute(row.id);
        EXPECT_EQ(ran, row.asks) << row.state << ", command " << row.id;
        // An ASSERT, so asked[0] below is read only when an ask was recorded.
        ASSERT_EQ(dialogs.asked.size(), row.asks ? 1u : 0u) << row.state << ", command " << row.id;
        if (row.asks) {
            EXPECT_EQ(dialogs.asked[0].id, row.id) << row.state;
            EXPECT_FALSE(dialogs.asked[0].lockHeld) << row.state << ", command " << row.id;
        }
    }
    // Without the window's dialogs the commands do nothing.
    view->Commands().SetDialogs(nullptr);
    dialogs.asked.clear();
    // With no dialogs set, even the open command, which asked while no file was shown, records
    // nothing.
    view->Commands().Execute(ID_FILE_OPEN);
    EXPECT_TRUE(dialogs.asked.empty());
}

}  // namespace
