// A remote log's rotated set, listed on its host through a real sshd on 127.0.0.1: its copies by
// their canonical texts, the copy a rename on the host made found by its identity, a search
// across the set going on into a copy, and a host not connected giving no members with the reason.

#include "FileStatus.h"
#include "FindClient.h"
#include "RotatedCopy.h"
#include "RotatedSet.h"
#include "SeriesNeighbour.h"
#include "SshConnections.h"
#include "SshServer.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

class RemoteRotatedSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        CWorkerThreadPool::Instance().Activate();
        File::SetSshFolder(server.ClientFolder().string());
        std::string whyNot;
        ASSERT_TRUE(server.Start(whyNot)) << whyNot;
        WriteFile(dir / "app.log", "live\n");
        WriteFile(dir / "app.log.1", "one\n");
        WriteFile(dir / "app.log.2.gz", "not really gzip\n");
        WriteFile(dir / "other.log", "another log\n");
    }
    // The set is listed only on a connection already made: the test holds it open.
    void Connect()
    {
        std::wstring failure;
        connection = File::ConnectedSshConnection(Name("app.log"), failure);
        ASSERT_TRUE(connection) << failure;
    }
    std::wstring Name(const std::string& name) const { return server.RemoteName(dir / name); }

    CSshServer server;
    TempDir dir;
    std::shared_ptr<File::CSshConnection> connection;
};

TEST_F(RemoteRotatedSet, ListsTheCopiesOnTheHostByTheirCanonicalTexts)
{
    Connect();
    const std::vector<std::wstring> expected{Name("app.log"), Name("app.log.1"), Name("app.log.2.gz")};
    EXPECT_EQ(File::RotatedSetOf(Name("app.log")), expected);
    EXPECT_EQ(File::NextRotatedFile(Name("app.log")), Name("app.log.1"));
    EXPECT_EQ(File::NextRotatedFile(Name("app.log.1")), Name("app.log.2.gz"));
    EXPECT_EQ(File::PreviousRotatedFile(Name("app.log.1")), Name("app.log"));
    EXPECT_EQ(File::NewestUncompressedCopiesOf(Name("app.log"), 2), std::vector<std::wstring>{Name("app.log.1")});
    // The steps a search across the set takes.
    EXPECT_EQ(File::NextFileOfSeries(Name("app.log")).path, Name("app.log.1"));
    EXPECT_EQ(File::EarlierFileOfSeries(Name("app.log")).path, Name("app.log.1"));
    EXPECT_EQ(File::LaterFileOfSeries(Name("app.log.2.gz")).path, Name("app.log.1"));
}

TEST_F(RemoteRotatedSet, NamesWithSpacesKeepTheirCanonicalSpelling)
{
    WriteFile(dir / "my app.log", "live\n");
    WriteFile(dir / "my app.log.1", "one\n");
    Connect();
    const std::vector<std::wstring> expected{Name("my app.log"), Name("my app.log.1")};
    EXPECT_EQ(File::RotatedSetOf(Name("my app.log")), expected);
}

TEST_F(RemoteRotatedSet, MovedMemberOfFindsTheFileRenamedOnTheHost)
{
    Connect();
    const File::TFileStatus before = File::StatusOf(Name("app.log"));
    ASSERT_TRUE(before.Exists());
    std::filesystem::rename(dir / "app.log.1", dir / "app.log.2");
    std::filesystem::rename(dir / "app.log", dir / "app.log.1");
    WriteFile(dir / "app.log", "new\n");
    EXPECT_EQ(File::MovedMemberOf(Name("app.log"), before.identity), Name("app.log.1"));
}

TEST_F(RemoteRotatedSet, CtrlF3SearchesOnIntoACopyOnTheHost)
{
    WriteFile(dir / "app.log.1", "one\nthe needle\n");
    Connect();
    TestSupport::CRecordingClient client;
    client.Forward(std::filesystem::path(Name("app.log")), L"needle", 0, true);
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_TRUE(client.found);
    EXPECT_EQ(client.foundPath, Name("app.log.1"));
    EXPECT_EQ(client.start, 8);  // "one\n" then "the "
}

TEST_F(RemoteRotatedSet, AHostNotConnectedGivesNoMembersAndSaysWhy)
{
    EXPECT_TRUE(File::RotatedSetOf(Name("app.log")).empty()) << "listing never connects";
    Connect();
    server.Stop();
    const File::TRotatedNeighbours lost = File::RotatedNeighboursOf(Name("app.log"));
    EXPECT_FALSE(lost.older);
    EXPECT_FALSE(lost.unlisted.empty());
    EXPECT_TRUE(lost.inSet) << "its copies may well be there";
}

}  // namespace
