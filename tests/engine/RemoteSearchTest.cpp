// Find in a file on another machine, through a real sshd on 127.0.0.1: the host's grep and the
// reads over SFTP (an account without commands) find exactly what the search finds in the same
// file here, for texts the shell would read as code, non-ASCII ones, an absent one, hits at the
// first and the last byte and matches that overlap, both ways, in a file whose name has spaces
// and quotes. A search cancelled while the host's grep runs stops that grep; a connection killed
// under a search ends it with a sentence.

#include "FindClient.h"
#include "FrameworkLock.h"
#include "HostProcesses.h"
#include "HostSearch.h"
#include "SshConnections.h"
#include "SshServer.h"
#include "TestFiles.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace TestSupport;
using File::TPosition;

namespace {

// Texts a shell would act on, and ones only the reads over SFTP may search.
const std::wstring kTexts[] = {
    L"alpha",          // at the first byte
    L"OMEGA",          // ends at the last byte
    L"it's",           L"\"dq\"",        L"$(rm -rf x)", L"`uname`",   L"a;b",   L"x|y",
    L"-v --help",      L"C:\\path\\",    L"aa",          L"filler 1",  L"stra\u00DFe",
    L"\u00C9t\u00E9",  L"\u212A",        L"absent text", L"tab\there",
};

// Lines of filler around the awkward texts, so that the hits lie in several blocks of a search;
// it starts with "Alpha" and ends with "omega" and no line end.
std::string SearchedText()
{
    const std::string awkward = "it's a \"dq\" $(rm -rf x) `uname` a;b x|y -v --help C:\\path\\ aaaa strasse "
                                "Stra\xC3\x9F" "e \xC3\x89T\xC3\x89 \xE2\x84\xAA kelvin tab\there\n";
    std::string text = "Alpha first line\n";
    for (int i = 0; i < 60000; ++i) {
        text += "filler " + std::to_string(i) + " of the searched text\n";
        if (i == 3 || i == 31000 || i == 59990)
            text += awkward;
    }
    return text + "last line omega";
}

class RemoteSearch : public ::testing::Test {
protected:
    explicit RemoteSearch(bool sftpOnly = false) : server(sftpOnly) {}

    void SetUp() override
    {
        CWorkerThreadPool::Instance().Activate();
        File::SetSshFolder(server.ClientFolder().string());
        std::string whyNot;
        ASSERT_TRUE(server.Start(whyNot)) << whyNot;
        nearBytes_ = File::TestHooks::g_nearBytesSearchedHere.exchange(0);
    }
    void TearDown() override
    {
        // A search's read-ahead helper may still let go of its remote file after the search
        // ended; it must not do so while the process exits, when OpenSSL is gone.
        auto& pool = CWorkerThreadPool::Instance();
        EXPECT_TRUE(TestSupport::PollUntil([&] { return pool.IdleCount() == pool.ThreadCount(); }));
        File::TestHooks::g_nearBytesSearchedHere.store(nearBytes_);
    }

    struct THit {
        bool found = false;
        TPosition start = -1;
        bool operator==(const THit&) const = default;
    };
    THit Search(const std::wstring& path, bool forward, const std::wstring& text, TPosition position)
    {
        CRecordingClient client;
        client.encoding = File::ETextEncoding::eUtf8;
        {
            CFrameworkLockGuard lock;
            client.handle = forward ? File::FindForward(path, text, position, false, client.encoding, client)
                                    : File::FindBackward(path, text, position, false, client.encoding, client);
        }
        EXPECT_TRUE(client.WaitForEnd());
        EXPECT_FALSE(client.afterEnd);
        EXPECT_EQ(client.endReason, File::EEndReason::eEndReached) << RemoteText(client.endText);
        return {client.found, client.found ? client.start : -1};
    }
    // Every text, both ways, from the start, the middle and the end: the remote file's hits
    // equal the local file's.
    void ExpectTheLocalHits(const std::filesystem::path& local)
    {
        const TPosition size = static_cast<TPosition>(std::filesystem::file_size(local));
        for (const std::wstring& text : kTexts) {
            for (const bool forward : {true, false}) {
                for (const TPosition position : {TPosition{0}, size / 2, size}) {
                    const THit here = Search(Wide(local), forward, text, position);
                    const THit there = Search(server.RemoteName(local), forward, text, position);
                    EXPECT_EQ(there, here) << RemoteText(text) << (forward ? " forward from " : " backward from ")
                                           << position << ": " << there.start << " there, " << here.start << " here";
                }
            }
        }
    }
    static std::string RemoteText(const std::wstring& text)
    {
        std::string out;
        for (const wchar_t c : text)
            out += c < 0x80 ? static_cast<char>(c) : '?';
        return out;
    }
    // A file the host's grep takes a while over: no match, many lines.
    std::filesystem::path LongFile()
    {
        const std::filesystem::path path = dir / "long-search.log";
        std::string block;
        for (int i = 0; i < 20000; ++i)
            block += "line " + std::to_string(i) + " of a long file that the host greps for a while\n";
        std::ofstream out(path, std::ios::binary);
        while (out.tellp() < 256 * 1024 * 1024)
            out << block;
        return path;
    }

    // A search for an absent text in LongFile, once the host's grep for it runs.
    void StartHostsLongGrep(CRecordingClient& client)
    {
        const std::filesystem::path local = LongFile();
        client.encoding = File::ETextEncoding::eUtf8;
        {
            CFrameworkLockGuard lock;
            client.handle = File::FindForward(server.RemoteName(local), L"absent text", 0, false, client.encoding, client);
        }
        ASSERT_TRUE(PollUntil([&] { return GrepRunsWith("long-search.log") || client.Ends() > 0; }));
    }

    CSshServer server;
    TempDir dir;
    long long nearBytes_ = 0;
};

TEST_F(RemoteSearch, TheHostFindsWhatTheSearchFindsHereForEveryTextBothWays)
{
    const std::filesystem::path local = dir / "it's a \"log\" $x;.log";
    WriteFile(local, SearchedText());
    const int answersBefore = File::TestHooks::g_hostSearchAnswers.load();
    ExpectTheLocalHits(local);
    EXPECT_GT(File::TestHooks::g_hostSearchAnswers.load(), answersBefore) << "the host never searched";
}

TEST_F(RemoteSearch, OnlyTextsWhoseMatchesGrepFindsExactlyAreGivenToTheHost)
{
    using File::ETextEncoding;
    EXPECT_TRUE(File::HostSearchFits(L"it's $(x) `y` a;b|c -v \\", ETextEncoding::eUtf8));
    EXPECT_TRUE(File::HostSearchFits(L"a b\tc", ETextEncoding::eUtf8));
    EXPECT_TRUE(File::HostSearchFits(L"no-space", ETextEncoding::eBytes));
    EXPECT_FALSE(File::HostSearchFits(L"a b", ETextEncoding::eBytes));  // a space there stands for any control byte
    EXPECT_FALSE(File::HostSearchFits(L"", ETextEncoding::eUtf8));
    EXPECT_FALSE(File::HostSearchFits(L"two\nlines", ETextEncoding::eUtf8));
    EXPECT_FALSE(File::HostSearchFits(L"cr\r", ETextEncoding::eUtf8));
    EXPECT_FALSE(File::HostSearchFits(L"stra\u00DFe", ETextEncoding::eUtf8));
    EXPECT_FALSE(File::HostSearchFits(L"ascii", ETextEncoding::eUtf16Le));
    EXPECT_FALSE(File::HostSearchFits(L"ascii", ETextEncoding::eUtf16Be));
}

TEST_F(RemoteSearch, ACancelledSearchStopsTheHostsGrep)
{
    CRecordingClient client;
    ASSERT_NO_FATAL_FAILURE(StartHostsLongGrep(client));
    {
        CFrameworkLockGuard lock;
        client.handle.Reset();
    }
    EXPECT_TRUE(PollUntil([&] { return !GrepRunsWith("long-search.log"); }));
    EXPECT_EQ(client.Ends(), 0);
}

TEST_F(RemoteSearch, AConnectionKilledUnderTheHostsGrepEndsTheSearchWithASentence)
{
    CRecordingClient client;
    ASSERT_NO_FATAL_FAILURE(StartHostsLongGrep(client));
    server.KillSessions();
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_FALSE(client.found);
    EXPECT_NE(client.endReason, File::EEndReason::eEndReached);
    EXPECT_NE(client.endText.find(L"127.0.0.1"), std::wstring::npos) << RemoteText(client.endText);
}

class RemoteSearchSftpOnly : public RemoteSearch {
protected:
    RemoteSearchSftpOnly() : RemoteSearch(true) {}
};

TEST_F(RemoteSearchSftpOnly, AHostWithoutCommandsGivesTheSameHitsOverSftp)
{
    const std::filesystem::path local = dir / "it's a \"log\" $x;.log";
    WriteFile(local, SearchedText());
    const int answersBefore = File::TestHooks::g_hostSearchAnswers.load();
    ExpectTheLocalHits(local);
    EXPECT_EQ(File::TestHooks::g_hostSearchAnswers.load(), answersBefore);
}

TEST_F(RemoteSearchSftpOnly, AConnectionKilledUnderTheReadsEndsTheSearchWithASentence)
{
    const std::filesystem::path local = LongFile();
    CRecordingClient client;
    client.encoding = File::ETextEncoding::eUtf8;
    client.onProgress = [&](int) { server.KillSessions(); };
    {
        CFrameworkLockGuard lock;
        client.handle = File::FindForward(server.RemoteName(local), L"absent text", 0, false, client.encoding, client);
    }
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_FALSE(client.found);
    EXPECT_EQ(client.endReason, File::EEndReason::eCannotRead);
    EXPECT_NE(client.endText, L"");
}

}  // namespace
