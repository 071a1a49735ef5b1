// File ▸ "Open Remote..." in the main window offscreen, against a real sshd on 127.0.0.1: the
// dialog's fields, the question about the host's unknown key answered Yes, and the file's last
// lines on the screen with the host named in the title as user@host:port:/path. The user's
// answers are given as the dialogs appear, while the window's own event loop runs them.

#include "CDlgOpenRemote.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CUlkaFrame.h"
#include "CUlkaViewWnd.h"
#include "CommandIds.h"
#include "FrameworkLock.h"
#include "QtWaitFor.h"
#include "SshConnections.h"
#include "SshServer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Ulka::Shell;
using TestSupport::CSshServer;

class OpenRemoteFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
        File::SetSshFolder(server.ClientFolder().string());
        std::string whyNot;
        ASSERT_TRUE(server.Start(whyNot)) << whyNot;
    }
    void TearDown() override { frame.reset(); }

    CSshServer server;
    CProfile profile;
    CRecentFileList recent{16};
    std::unique_ptr<CUlkaFrame> frame;
};

TEST_F(OpenRemoteFrame, TheDialogAndTheHostKeyQuestionLeadToTheFilesEndWithTheHostInTheTitle)
{
    TestSupport::TempDir dir;
    std::string lines;
    for (int i = 1; i <= 200; ++i)
        lines += "line " + std::to_string(i) + "\n";
    TestSupport::WriteFile(dir / "app.log", lines);
    std::filesystem::remove(server.ClientFolder() / "known_hosts");

    frame = std::make_unique<CUlkaFrame>(profile, recent, nullptr, TCommandLine{});
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));

    // The user: fills the dialog when it shows, then says Yes to the key it is shown.
    QString question;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* dialog = frame->findChild<CDlgOpenRemote*>(); dialog && dialog->isVisible()) {
            dialog->HostField()->setEditText("127.0.0.1");
            dialog->UserField()->setText(QString::fromStdString(server.User()));
            dialog->PortField()->setText(QString::number(server.Port()));
            dialog->PathField()->setText(QString::fromStdString((dir / "app.log").string()));
            dialog->OkButton()->click();
        }
        if (auto* box = frame->findChild<QMessageBox*>("HostKeyQuestion"); box && box->isVisible()) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        }
    });
    user.start(5);

    frame->RouteCommand(Ulka::Commands::ID_FILE_OPEN_REMOTE);
    const QString host = QString::fromStdString(server.User()) + "@127.0.0.1:" + QString::number(server.Port());
    // A port was given: the title shows the file's ssh:// text, which opens it again as typed.
    const QString title = "ssh://" + host + QString::fromStdString((dir / "app.log").string()) + " - ";
    ASSERT_TRUE(TestSupport::WaitFor([&] { return frame->windowTitle().startsWith(title); }))
        << frame->windowTitle().toStdString();
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        CFrameworkLockGuard lock;
        const auto& shown = frame->View()->View().Document().Lines();
        return shown.GetCount() > 0 && shown[shown.GetCount() - 1]->text == L"line 200";
    }));
    EXPECT_TRUE(question.contains(host)) << question.toStdString();
    EXPECT_TRUE(question.contains(QString::fromStdString(server.HostFingerprint()))) << question.toStdString();
    EXPECT_NE(CSshServer::ReadText(server.ClientFolder() / "known_hosts").find("127.0.0.1"), std::string::npos);
}
