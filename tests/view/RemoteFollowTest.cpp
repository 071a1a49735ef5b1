// A remote file in the view, through a real sshd on 127.0.0.1: its last lines shown and followed;
// while its host cannot be reached the screen keeps its lines and the message bar says that the
// connection is being made again, and once it is, the lines written meanwhile follow and the
// message goes. A rotation on the host (a rename and a new file) is told with the copy's name.

#include "SearchFakes.h"
#include "ShownPath.h"
#include "SshConnections.h"
#include "SshServer.h"
#include "ViewFileProblem.h"
#include "ViewFixture.h"

using SearchTesting::CFakeMessageBar;
using TestSupport::AppendFile;
using TestSupport::CSshServer;
using TestSupport::WriteFile;

class RemoteFollowTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
        File::SetSshFolder(server.ClientFolder().string());
        std::string whyNot;
        ASSERT_TRUE(server.Start(whyNot)) << whyNot;
    }
    void TearDown() override
    {
        view.reset();
        ViewFixture::TearDown();
    }

    CSshServer server;
    CFakeMessageBar bar;
};

TEST_F(RemoteFollowTest, TheScreenKeepsItsLinesWhileTheHostIsAwayAndFollowsOnOnceItIsBack)
{
    const auto path = MakeLineFile("app.log", 100);
    view->Document().OpenFile(server.RemoteName(path));
    ASSERT_TRUE(WaitForText(-1, L"line 100"));
    ASSERT_TRUE(WaitSettled());
    const std::vector<std::wstring> before = Texts();

    server.Stop();
    EXPECT_TRUE(window.WaitUntil([&] { return bar.Text().find(L"lost; reconnecting") != std::wstring::npos; }));
    EXPECT_EQ(bar.image, CViewFileProblem::kWaitingBitmap);
    EXPECT_EQ(Texts(), before) << "the lines stay while the host is away";

    AppendFile(path, "line 101\n");
    std::string whyNot;
    ASSERT_TRUE(server.Start(whyNot)) << whyNot;
    EXPECT_TRUE(WaitForText(-1, L"line 101"));
    EXPECT_TRUE(window.WaitUntil([&] { return !bar.shown; }));
}

TEST_F(RemoteFollowTest, ARotationOnTheHostIsToldWithTheCopysName)
{
    const auto path = MakeLineFile("app.log", 100);
    const auto copy = path.parent_path() / "app.log.1";
    view->Document().OpenFile(server.RemoteName(path));
    ASSERT_TRUE(WaitForText(-1, L"line 100"));
    ASSERT_TRUE(WaitSettled());

    std::filesystem::rename(path, copy);
    WriteFile(path, "new line 1\n");
    const std::wstring told =
        L"The file was rotated to " + ShownPath(server.RemoteName(copy)) + L"; showing the new file from its start";
    EXPECT_TRUE(window.WaitUntil([&] { return bar.Text() == told; })) << bar.Text();
    EXPECT_TRUE(WaitForText(-1, L"new line 1"));
}
