// The frame's update check end to end: the toolbar command and the hourly check against a
// version server on loopback (or none configured), and what the user then sees.

#include "CDlgMessageBox.h"
#include "CDlgNewVersion.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CUlkaFrame.h"
#include "CUpdateCheck.h"
#include "CommandIds.h"
#include "LoopbackVersionServer.h"
#include "QtWaitFor.h"
#include "WorkerThreadPool.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace Ulka::Shell;
using TestSupport::CLoopbackVersionServer;
using TestSupport::WaitFor;

namespace {

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        CWorkerThreadPool::Instance().Activate();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
    }
    void TearDown() override { frame.reset(); }

    void UseVersionServer(unsigned short port)
    {
        profile.SetValue(QStringLiteral("LiveUpdate"), QStringLiteral("VersionServer"), QStringLiteral("127.0.0.1"));
        profile.SetInt(QStringLiteral("LiveUpdate"), QStringLiteral("VersionServerPort"), port);
    }
    void MakeFrame(const TCommandLine& commandLine = {})
    {
        frame = std::make_unique<CUlkaFrame>(profile, recent, nullptr, commandLine);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    CProfile profile;
    CRecentFileList recent{16};
    std::unique_ptr<CUlkaFrame> frame;
};

TEST_F(UpdateCheck, TheToolbarCheckWithoutAServerSaysThatNoneIsConfigured)
{
    MakeFrame();
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(Ulka::Commands::ID_CHECK_FOR_UPDATES)->isEnabled());
    ASSERT_TRUE(frame->RouteCommand(Ulka::Commands::ID_CHECK_FOR_UPDATES));
    ASSERT_TRUE(WaitFor([&] { return frame->MessageBox()->isVisible(); }));
    EXPECT_EQ(frame->MessageBox()->Text(), "Unable to check for new version (no update server is configured)");
    EXPECT_EQ(frame->MessageBox()->windowTitle(), "Ulka Viewer");
    // Its OK button closes it.
    QPushButton* ok = nullptr;
    for (QPushButton* button : frame->MessageBox()->findChildren<QPushButton*>())
        if (button->isVisible() && button->text().remove('&') == "OK")
            ok = button;
    ASSERT_NE(ok, nullptr) << "the box has no OK button";
    ok->click();
    EXPECT_FALSE(frame->MessageBox()->isVisible());
}

TEST_F(UpdateCheck, TheToolbarCheckAsksWhetherToUpdateOrSaysThatNothingIsNewer)
{
    {
        CLoopbackVersionServer server(CLoopbackVersionServer::eAnswer, 3);
        UseVersionServer(server.Port());
        MakeFrame();
        ASSERT_TRUE(frame->RouteCommand(Ulka::Commands::ID_CHECK_FOR_UPDATES));
        ASSERT_TRUE(WaitFor([&] { return frame->UpdateCheck()->Question() != nullptr; }));
        QMessageBox* question = frame->UpdateCheck()->Question();
        EXPECT_EQ(question->text(), CUpdateCheck::kUpdateNow);
        EXPECT_EQ(question->icon(), QMessageBox::Question);
        // No: nothing is updated and nothing else is shown.
        question->button(QMessageBox::No)->click();
        ASSERT_TRUE(WaitFor([&] { return frame->UpdateCheck()->Question() == nullptr; }));
        EXPECT_FALSE(frame->MessageBox()->isVisible());
        EXPECT_EQ(frame->UpdateCheck()->NewVersionNotice(), nullptr);
        frame.reset();
    }
    CLoopbackVersionServer server(CLoopbackVersionServer::eAnswer, 4);
    UseVersionServer(server.Port());
    MakeFrame();
    ASSERT_TRUE(frame->RouteCommand(Ulka::Commands::ID_CHECK_FOR_UPDATES));
    ASSERT_TRUE(WaitFor([&] { return frame->MessageBox()->isVisible(); }));
    EXPECT_EQ(frame->MessageBox()->Text(), CUpdateCheck::kNoNewVersion);
}

// "-doliveupdate" reaches the checker through the view's hook; up to date, the answer is shown.
TEST_F(UpdateCheck, TheLiveUpdateSwitchChecksAtOnce)
{
    CLoopbackVersionServer server(CLoopbackVersionServer::eAnswer, 5);
    UseVersionServer(server.Port());
    TCommandLine commandLine;
    commandLine.liveUpdate = true;
    MakeFrame(commandLine);
    ASSERT_TRUE(WaitFor([&] { return frame->MessageBox()->isVisible(); }));
    EXPECT_EQ(frame->MessageBox()->Text(), CUpdateCheck::kNoNewVersion);
    EXPECT_EQ(frame->UpdateCheck()->Question(), nullptr);
}

// The hourly check, on a short period: a newer version brings the notice, an up-to-date one and
// a failure show nothing.
TEST_F(UpdateCheck, TheHourlyCheckShowsTheNoticeOnlyForANewerVersion)
{
    for (const std::uint32_t response : {2u, 5u}) {
        CLoopbackVersionServer server(CLoopbackVersionServer::eAnswer, response);
        UseVersionServer(server.Port());
        QMainWindow window;
        auto* box = new CDlgMessageBox(&window);
        auto* check = new CUpdateCheck(profile, &window, box, 50);
        if (response == 2) {
            ASSERT_TRUE(WaitFor([&] { return check->NewVersionNotice() && check->NewVersionNotice()->isVisible(); }));
            QStringList texts;
            for (QLabel* label : check->NewVersionNotice()->findChildren<QLabel*>())
                texts << label->text();
            EXPECT_TRUE(texts.contains(CDlgNewVersion::kNewerText));
        } else {
            server.Join();  // answered
            // The later checks fail against the same port. Each check begins only after the one
            // before handed its outcome on, so the second later connection follows the first
            // failure's outcome, and the posted events then hold whatever either outcome queued.
            server.CloseLaterConnections();
            ASSERT_TRUE(WaitFor([&] { return server.laterConnections >= 2; }));
            ASSERT_TRUE(TestSupport::WaitForPostedEvents());
            EXPECT_EQ(check->NewVersionNotice(), nullptr);
            EXPECT_EQ(check->Question(), nullptr);
            EXPECT_FALSE(box->isVisible());
        }
    }
}

}  // namespace
