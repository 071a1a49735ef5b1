/*
 * Tests CQel start-up and shutdown with a connections module whose init and shutdown functions
 * count their calls in the global hookCalls. Status texts are captured by a recording window, and
 * a temporary folder receives any early trace file. The fixture resets hookCalls and installs the
 * window before each test. It removes the window afterwards, so the status instance keeps no
 * pointer to a destroyed window.
 */
#include "ApplicationInfo.h"
#include "FrameworkLock.h"
#include "Qel.h"
#include "Status.h"
#include "TempFolder.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

namespace {

using namespace Qel::Ng;

struct THookCalls {
    int init = 0;
    int shutdown = 0;
    bool lockHeldInInit = false;
    bool initResult = true;
};
THookCalls hookCalls;

bool ConnectionsInit()
{
    ++hookCalls.init;
    // Lets the tests check that Init runs this hook under the framework lock.
    hookCalls.lockHeldInInit = FrameworkLock().IsHeldByCurrentThread();
    // Returning false makes the start-up fail, which the last test uses.
    return hookCalls.initResult;
}

void ConnectionsShutdown()
{
    ++hookCalls.shutdown;
}

class CRecordingStatusWindow : public IStatusWindow {
public:
    void ShowText(const std::wstring& text) override { texts.push_back(text); }
    // Joins onto the last shown text with "|", so the expected lines read like "Start
    // logtrace...|done". An empty entry is made if nothing was shown yet.
    void AppendText(const std::wstring& text) override
    {
        if (texts.empty())
            texts.emplace_back();
        texts.back() += L"|" + text;
    }
    std::vector<std::wstring> texts;
};

class QelStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        hookCalls = THookCalls{};
        CStatus::Instance().SetWindow(&window_);
    }
    void TearDown() override { CStatus::Instance().SetWindow(nullptr); }

    CRecordingStatusWindow window_;
    CTempFolder folder_{true};  // where a failure's early trace file would land
};

TEST_F(QelStartUp, ViewerStartsThePoolAndHookedModulesAndASecondShutdownDoesNothing)
{
    CQel qel;
    qel.SetConnectionsModule({ConnectionsInit, ConnectionsShutdown});
    const char* argv[] = {"ulka", "-doliveupdate"};
    ASSERT_TRUE(qel.Init(TStartOptions::ForViewer(), 2, argv));
    EXPECT_EQ(qel.State(), CQel::stInitialized);
    EXPECT_TRUE(CWorkerThreadPool::Instance().IsRunning());
    EXPECT_EQ(hookCalls.init, 1);
    // The hook ran under the framework lock, and Init released the lock before returning.
    EXPECT_TRUE(hookCalls.lockHeldInInit);
    EXPECT_FALSE(FrameworkLock().IsHeldByCurrentThread());
    EXPECT_TRUE(qel.EnvironmentName() == L"test" || qel.EnvironmentName() == L"production");
    EXPECT_EQ(GetCommandLineArguments(), (std::vector<std::wstring>{L"ulka", L"-doliveupdate"}));
    EXPECT_TRUE(window_.texts.empty());  // the viewer has no status window
    // A successful start writes no early trace file.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "test_platform[0].trc"));

    // A second Init succeeds without calling the hook again.
    EXPECT_TRUE(qel.Init(TStartOptions::ForViewer(), 0, nullptr));  // already started
    EXPECT_EQ(hookCalls.init, 1);

    qel.Shutdown();
    EXPECT_EQ(qel.State(), CQel::stShutDown);
    EXPECT_FALSE(CWorkerThreadPool::Instance().IsRunning());
    EXPECT_EQ(CWorkerThreadPool::Instance().ThreadCount(), 0u);
    EXPECT_EQ(hookCalls.shutdown, 1);

    // A second Shutdown leaves the shutdown count at one, and after shutdown Init refuses to start
    // again.
    qel.Shutdown();
    EXPECT_EQ(hookCalls.shutdown, 1);
    EXPECT_FALSE(qel.Init(TStartOptions::ForViewer(), 0, nullptr));  // no restart after the end
}

TEST_F(QelStartUp, StatusTextsComeInTheirOrderWhenAWindowIsAskedFor)
{
    CQel qel;
    TStartOptions options = TStartOptions::ForViewer();
    options.statusWindow = true;
    ASSERT_TRUE(qel.Init(options, 0, nullptr));
    qel.Shutdown();
    const std::vector<std::wstring> expected = {
        L"Getting environment...|" + qel.EnvironmentName(),
        L"Running preinitialization...",
        L"Preinitialization finished",
        L"Not connecting to ManagementServiceNg",
        L"Start logtrace...|done",
        L"Init versionserver...|done",
        L"Init done.",
    };
    EXPECT_EQ(window_.texts, expected);
}

// A false hook result leaves CQel in stFailed with the framework lock released, and its message
// written to the early trace file in the temporary folder.
TEST_F(QelStartUp, AFailingConnectionsModuleEndsTheStartUpWithItsTextInTheEarlyTraceFile)
{
    CQel qel;
    hookCalls.initResult = false;
    qel.SetConnectionsModule({ConnectionsInit, ConnectionsShutdown});
    EXPECT_FALSE(qel.Init(TStartOptions::ForViewer(), 0, nullptr));
    EXPECT_EQ(qel.State(), CQel::stFailed);
    EXPECT_FALSE(FrameworkLock().IsHeldByCurrentThread());
    const std::string text = CTempFolder::Read(folder_.Path() / "test_platform[0].trc");
    EXPECT_NE(text.find(" ng.connection.init failed!\n"), std::string::npos) << text;

    qel.Shutdown();  // the pool was started before the failure and still ends
    EXPECT_FALSE(CWorkerThreadPool::Instance().IsRunning());
    EXPECT_EQ(hookCalls.shutdown, 1);
}

}  // namespace
