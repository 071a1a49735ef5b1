// The view's creation (timers, the command line's file and switches), its title, the hand-over of window work
// from other threads, and the wheel's line setting.

#include "ViewFixture.h"
#include "ViewShell.h"

#include <thread>

using TestSupport::Wide;

namespace {

using ViewCreation = ViewFixture;

// Plays the frame: counts the live update checks and the trace ports asked for.
struct TRecordingShell : IViewShell {
    void CheckForLiveUpdate() override { ++liveUpdateChecks; }
    void StartNetworkTrace(int port) override { ports.push_back(port); }
    std::wstring TitleSuffix() override { return titleSuffix; }

    int liveUpdateChecks = 0;
    std::vector<int> ports;
    std::wstring titleSuffix;
};

TEST_F(ViewCreation, CreationStartsItsTimersAndActsOnTheCommandLine)
{
    view->SetApplicationInfo(L"Ulka", L"1.02 build 003");
    TRecordingShell shell;
    view->SetShell(&shell);
    const int& liveUpdateChecks = shell.liveUpdateChecks;
    const std::vector<int>& ports = shell.ports;

    const auto path = MakeLineFile("start.log", 3);
    TCommandLine commandLine;
    commandLine.fileToOpen = Wide(path);
    commandLine.liveUpdate = true;
    commandLine.networkTracePort = 7601;
    view->OnCreate(commandLine);

    EXPECT_EQ(window.title, Wide(path) + L" - Ulka 1.02 build 003");
    EXPECT_EQ(window.timers, (std::map<int, int>{{2, 1000}, {7, 200}, {8, 200}}));
    EXPECT_EQ(ports, std::vector<int>{7601});
    ASSERT_TRUE(WaitForText(-1, L_(3)));

    // Timers 7 and 8 fire once; timer 2 keeps the title current.
    view->OnTimer(CUlkaView::eTimerLiveUpdate);
    view->OnTimer(CUlkaView::eTimerStartupSearch);
    EXPECT_EQ(liveUpdateChecks, 1);
    EXPECT_EQ(window.timers, (std::map<int, int>{{2, 1000}}));
    shell.titleSuffix = L" - NetworkTrace waiting for connection";
    view->OnTimer(CUlkaView::eTimerTitle);
    EXPECT_EQ(window.title, Wide(path) + L" - Ulka 1.02 build 003 - NetworkTrace waiting for connection");
    view->SetShell(nullptr);
}

TEST_F(ViewCreation, TitleWithoutAFileHasNameAndVersionOnly)
{
    view->SetApplicationInfo(L"Ulka", L"1.02 build 003");
    view->OnCreate({});
    EXPECT_EQ(window.title, L"Ulka 1.02 build 003");
    EXPECT_EQ(window.timers.count(CUlkaView::eTimerLiveUpdate), 0u);
}

// The two display options come from the settings when the view is made; either command flips its
// own and writes both back, whichever changed.
TEST_F(ViewCreation, DisplayOptionsAreReadAtCreationAndEitherCommandWritesBoth)
{
    const int show = Ulka::Commands::ID_VIEW_SHOW_FILE_POSITIONS;
    const int keep = Ulka::Commands::ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED;
    EXPECT_FALSE(view->IsCommandChecked(show));
    EXPECT_FALSE(view->IsCommandChecked(keep));
    settings.SetInt(L"Settings", L"KeepSearchResultsCentered", 1);
    view = std::make_unique<CUlkaView>(window, settings);
    const struct {
        int command;  // 0: none, the view as made
        bool show;
        bool keep;
    } steps[] = {{0, false, true}, {keep, false, false}, {show, true, false}, {keep, true, true}, {show, false, true}};
    for (const auto& step : steps) {
        if (step.command != 0)
            view->OnCommand(step.command);
        EXPECT_EQ(view->IsCommandChecked(show), step.show) << step.command;
        EXPECT_EQ(view->IsCommandChecked(keep), step.keep) << step.command;
        if (step.command != 0) {
            EXPECT_EQ(settings.GetInt(L"Settings", L"ShowFilePosition", -1), step.show ? 1 : 0);
            EXPECT_EQ(settings.GetInt(L"Settings", L"KeepSearchResultsCentered", -1), step.keep ? 1 : 0);
        }
    }
}

// Window work asked for on another thread is queued for the GUI thread, never done there.
TEST_F(ViewCreation, WorkFromAnotherThreadWaitsForTheGuiThread)
{
    view->SetApplicationInfo(L"Ulka", L"1");
    window.title.clear();
    std::thread worker([&] {
        view->UpdateTitle();
        view->EnsureColumnVisible(500);
    });
    worker.join();
    EXPECT_TRUE(window.title.empty());
    EXPECT_EQ(window.horizontal.pos, 0);
    {
        // The horizontal range lets column 500 be reached.
        CFrameworkLockGuard lock;
        window.SetScrollRange(EScrollBar::eHorizontal, 0, 1000 * kChar, 400);
    }
    EXPECT_EQ(window.Pump(), 2);
    EXPECT_EQ(window.title, L"Ulka 1");
    EXPECT_EQ(window.horizontal.pos, (500 - 5) * kChar);
}

// The wheel moves by the desktop's lines per notch (not above 0 counts as 1). Parts of a notch
// from fine wheels and touchpads add up across events, until the wheel turns the other way.
TEST_F(ViewCreation, WheelScrollsByTheDesktopsLinesPerNotch)
{
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());
    // Every case leaves no part of a notch behind for the next one.
    struct Case {
        int lines;
        std::vector<int> deltas;
        std::size_t scrolls;  // in the direction of the last delta
    };
    const Case cases[] = {
        {1, {120}, 1},
        {3, {120}, 3},
        {3, {240}, 6},
        {-1, {120}, 1},
        {0, {120}, 1},
        {1, {40, 40, 40}, 1},
        {3, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 3},
        {1, {100, -60, -60}, 1},  // the turn drops the 100 upwards
        {1, {-119, -1}, 1},
    };
    for (const Case& c : cases) {
        window.wheelScrollLines = c.lines;
        window.ClearRecords();
        for (const int delta : c.deltas) {
            // LineUp moves at once, each time: one hold of the lock sees every step.
            CFrameworkLockGuard lock;
            view->Input().OnMouseWheel(delta, false, false);
        }
        const int row = c.deltas.back() < 0 ? -kRow : kRow;
        EXPECT_EQ(window.scrolls, (std::vector<std::pair<int, int>>(c.scrolls, {0, row})))
            << "lines " << c.lines << ", first delta " << c.deltas.front();
        ASSERT_TRUE(WaitSettled());
    }
    // The settings file plays no part.
    settings.SetInt(L"Control Panel\\Desktop", L"WheelScrollLines", 5);
    window.wheelScrollLines = 2;
    window.ClearRecords();
    view->Input().OnMouseWheel(120, false, false);
    EXPECT_EQ(window.scrolls, (std::vector<std::pair<int, int>>(2, {0, kRow})));
}

}  // namespace
