// The view's creation (timers, command-line arguments), its title, the hand-over of window work
// from other threads, and the wheel's line setting.

#include "ViewFixture.h"

#include <thread>

using TestSupport::Wide;

namespace {

using ViewCreation = ViewFixture;

TEST_F(ViewCreation, CreationStartsItsTimersAndActsOnTheCommandLine)
{
    view->SetApplicationInfo(L"Ulka", L"1.02 build 003");
    int liveUpdateChecks = 0;
    std::vector<int> ports;
    view->onLiveUpdateCheck = [&] { ++liveUpdateChecks; };
    view->onNetworkTrace = [&](int port) { ports.push_back(port); };

    const auto path = MakeLineFile("start.log", 3);
    CUlkaView::TStartup startup;
    startup.fileToOpen = Wide(path);
    startup.arguments = {L"ulka", L"-doliveupdate", L"-networktrace:7601", L"-networktrace"};
    view->OnCreate(startup);

    EXPECT_EQ(window.title, Wide(path) + L" - Ulka 1.02 build 003");
    EXPECT_EQ(window.timers, (std::map<int, int>{{2, 1000}, {7, 200}, {8, 200}}));
    EXPECT_EQ(ports, std::vector<int>{7601});
    ASSERT_TRUE(WaitForText(-1, L_(3)));

    // Timers 7 and 8 fire once; timer 2 keeps the title current.
    view->OnTimer(CUlkaView::eTimerLiveUpdate);
    view->OnTimer(CUlkaView::eTimerStartupSearch);
    EXPECT_EQ(liveUpdateChecks, 1);
    EXPECT_EQ(window.timers, (std::map<int, int>{{2, 1000}}));
    view->titleSuffix = [] { return std::wstring(L" - NetworkTrace waiting for connection"); };
    view->OnTimer(CUlkaView::eTimerTitle);
    EXPECT_EQ(window.title, Wide(path) + L" - Ulka 1.02 build 003 - NetworkTrace waiting for connection");
}

TEST_F(ViewCreation, TitleWithoutAFileHasNameAndVersionOnly)
{
    view->SetApplicationInfo(L"Ulka", L"1.02 build 003");
    view->OnCreate({});
    EXPECT_EQ(window.title, L"Ulka 1.02 build 003");
    EXPECT_EQ(window.timers.count(CUlkaView::eTimerLiveUpdate), 0u);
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

// The wheel moves by "WheelScrollLines" lines per notch; absent or not above 0 it counts as 1.
TEST_F(ViewCreation, WheelScrollsByTheLinesSetting)
{
    view->OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());
    struct Case {
        int setting;  // 0: absent
        int delta;
        std::size_t scrolls;
    };
    for (const Case c : {Case{0, 120, 1}, Case{3, 120, 3}, Case{3, 240, 6}, Case{-1, 120, 1}, Case{3, 119, 0}}) {
        if (c.setting)
            settings.SetInt(L"Control Panel\\Desktop", L"WheelScrollLines", c.setting);
        else
            settings.values.clear();
        window.ClearRecords();
        {
            // LineUp moves at once, each time: one hold of the lock sees every step.
            CFrameworkLockGuard lock;
            view->OnMouseWheel(c.delta, false, false);
        }
        EXPECT_EQ(window.scrolls, (std::vector<std::pair<int, int>>(c.scrolls, {0, kRow})))
            << "setting " << c.setting << ", delta " << c.delta;
        ASSERT_TRUE(WaitSettled());
    }
}

}  // namespace
