// F3 and Shift+F3 in a remote file, through a real sshd on 127.0.0.1, with the host's grep
// answering every search: the view walks the same hits as in a local file and wraps the same
// way; a connection killed under a search ends it with a sentence in the message bar while the
// screen keeps its lines.

#include "HostProcesses.h"
#include "SearchFakes.h"
#include "SshConnections.h"
#include "SshServer.h"
#include "TestHooks.h"
#include "ViewFixture.h"
#include "ViewSearch.h"

#include <fstream>

using SearchTesting::CFakeFindBox;
using SearchTesting::CFakeMessageBar;
using File::TPosition;
using TestSupport::CSshServer;

class RemoteSearchViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
        view->SetFindBox(&box);
        File::SetSshFolder(server.ClientFolder().string());
        std::string whyNot;
        ASSERT_TRUE(server.Start(whyNot)) << whyNot;
        nearBytes_ = File::TestHooks::g_nearBytesSearchedHere.exchange(0);
    }
    void TearDown() override
    {
        view.reset();
        File::TestHooks::g_nearBytesSearchedHere.store(nearBytes_);
        ViewFixture::TearDown();
    }
    std::pair<TPosition, TPosition> Selection()
    {
        CFrameworkLockGuard lock;
        return {view->Document().Selection().from, view->Document().Selection().to};
    }
    // The n-th outcome (found or not found) since the test began.
    bool WaitOutcomes(int n)
    {
        return window.WaitUntil([&] { return bar.Count(313) + bar.Count(314) >= n; });
    }

    // The last message of the bar that holds part, or nothing.
    std::wstring Said(const std::wstring& part)
    {
        std::wstring said;
        for (const std::wstring& text : bar.Texts())
            if (text.find(part) != std::wstring::npos)
                said = text;
        return said;
    }

    CSshServer server;
    CFakeMessageBar bar;
    CFakeFindBox box;
    long long nearBytes_ = 0;
};

TEST_F(RemoteSearchViewTest, F3AndShiftF3WalkTheHitsTheHostFindsAndWrap)
{
    std::string bytes;
    std::vector<TPosition> hits;
    for (int i = 1; i <= 60; ++i) {
        bytes += "line " + std::to_string(i);
        if (i == 5 || i == 20 || i == 45) {
            hits.push_back(TPosition(bytes.size() + 1));
            bytes += " it's $(Needle) here";
        }
        bytes += "\n";
    }
    const auto path = dir / "a \"remote\" log.log";
    TestSupport::WriteFile(path, bytes);
    view->Document().OpenFile(server.RemoteName(path));
    ASSERT_TRUE(WaitSettled());
    box.text = L"$(needle)";
    const TPosition length = 9;
    const int answersBefore = File::TestHooks::g_hostSearchAnswers.load();

    int outcomes = 0;
    for (const int index : {0, 1, 2, 0}) {
        view->OnCommand(CViewSearch::kCommandFindNext);
        ASSERT_TRUE(WaitOutcomes(++outcomes));
        EXPECT_EQ(Selection(), std::make_pair(hits[index] + 5, hits[index] + 5 + length)) << "hit " << index;
    }
    EXPECT_EQ(bar.Text(), L"'$(Needle)' was found. Search wrapped to the start of the file");
    for (const int index : {2, 1}) {
        view->OnCommand(CViewSearch::kCommandFindPrevious);
        ASSERT_TRUE(WaitOutcomes(++outcomes));
        EXPECT_EQ(Selection(), std::make_pair(hits[index] + 5, hits[index] + 5 + length)) << "hit " << index;
    }
    EXPECT_GT(File::TestHooks::g_hostSearchAnswers.load(), answersBefore) << "the host never searched";
}

TEST_F(RemoteSearchViewTest, AConnectionKilledUnderASearchEndsItWithASentenceAndTheScreenStays)
{
    const auto path = MakeLineFile("app.log", 2000);
    {
        std::ofstream out(path, std::ios::app | std::ios::binary);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            out << block << '\n';
    }
    view->Document().OpenFile(server.RemoteName(path));
    ASSERT_TRUE(WaitSettled());
    const std::vector<std::wstring> before = Texts();
    box.text = L"absent-text";  // no space: a file read as bytes takes a space for any control byte
    view->OnCommand(CViewSearch::kCommandFindNext);
    const auto ended = [&] { return bar.Count(313) + bar.Count(314) > 0 || !Said(L"Unable to read from file").empty(); };
    ASSERT_TRUE(window.WaitUntil([&] { return TestSupport::GrepRunsWith("app.log") || ended(); }));
    ASSERT_FALSE(ended()) << "the search ended before the host's grep was seen";
    server.KillSessions();
    // The monitor may say that the connection is being made again, before or after the search.
    ASSERT_TRUE(window.WaitUntil([&] { return !Said(L"Unable to read from file").empty(); }));
    const std::wstring said = Said(L"Unable to read from file");
    EXPECT_NE(said.find(L"lost"), std::wstring::npos) << std::string(said.begin(), said.end());
    EXPECT_EQ(Texts(), before);
}
