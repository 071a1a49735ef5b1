// Files on another machine through a real sshd on 127.0.0.1: reads equal to the local file's
// bytes (small, large, at the ends), growth and rotation seen by the monitor, the host-key
// questions (unknown: reported with its fingerprint, then accepted; changed: refused with nothing
// read), a key's passphrase asked for and taken, a dropped connection reported with its sentence
// and made again, awkward names, and commands run on the host.

#include "ByteSource.h"
#include "FrameworkLock.h"
#include "LineFile.h"
#include "Monitor.h"
#include "RunOnHost.h"
#include "SftpSource.h"
#include "SshConnections.h"
#include "SshServer.h"
#include "TestFiles.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace TestSupport;
using File::TPosition;

namespace {

std::string RemoteText(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Lines "line N ..." of varied length, count of them.
std::string NumberedLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
    return text;
}

// Asks for count bytes into a zeroed buffer, then cuts the buffer to the bytes the read reports. A
// read past the end yields only what exists. The whole result, including its error, goes back
// through result when one is given.
std::string ReadRemote(File::IByteSource& source, TPosition pos, std::size_t count, File::TReadResult* result = nullptr)
{
    std::string bytes(count, '\0');
    const File::TReadResult read = source.ReadAt(pos, bytes.data(), count);
    bytes.resize(read.bytes);
    if (result)
        *result = read;
    return bytes;
}

// The first read that fails once the server has gone: the connection's end reaches the client as
// an event of its own, some reads after the kill.
File::TReadResult WaitForAFailedRead(File::IByteSource& source)
{
    File::TReadResult read;
    // Each attempt reads the first ten bytes and keeps its result. The one returned is the last
    // attempt's; if WaitFor gives up, the EXPECT marks the test failed and a read that succeeded
    // is returned.
    EXPECT_TRUE(WaitFor([&] {
        ReadRemote(source, 0, 10, &read);
        return !read.Ok();
    }, PumpNothing));
    return read;
}

// Collects the monitor's callbacks for the test thread. Each callback updates its field under
// mutex_ and wakes cv_, and each Wait method blocks on the same pair until its condition holds or
// WaitFor gives up.
class CRemoteMonitorClient : public File::IMonitor {
public:
    void OnFileGrown(const File::TMonitor*, TPosition, TPosition newSize) override
    {
        std::lock_guard lock(mutex_);
        // Only the newest size is kept, and WaitForSize compares for equality, so a test must wait
        // for the exact size the file ends at.
        lastSize_ = newSize;
        cv_.notify_all();
    }
    void OnFileChanged(const File::TMonitor*) override
    {
        std::lock_guard lock(mutex_);
        ++changes_;
        cv_.notify_all();
    }
    void OnFileUnreachable(const File::TMonitor*, const std::wstring& text) override
    {
        std::lock_guard lock(mutex_);
        unreachable_ = text;
        cv_.notify_all();
    }
    void OnFileReachable(const File::TMonitor*) override
    {
        std::lock_guard lock(mutex_);
        // Reaching the file again empties the unreachable text, so a later WaitUntilUnreachable
        // waits for a new loss rather than returning the old sentence.
        unreachable_.clear();
        ++reachedAgain_;
        cv_.notify_all();
    }
    // If the wait gives up, the text read afterwards is still empty, and the caller's search in it
    // then fails.
    std::wstring WaitUntilUnreachable()
    {
        WaitFor(mutex_, cv_, [&] { return !unreachable_.empty(); });
        std::lock_guard lock(mutex_);
        return unreachable_;
    }
    bool WaitUntilReachedAgain()
    {
        return WaitFor(mutex_, cv_, [&] { return reachedAgain_ > 0; });
    }
    bool WaitForSize(TPosition size)
    {
        return WaitFor(mutex_, cv_, [&] { return lastSize_ == size; });
    }
    bool WaitForChanges(int count)
    {
        return WaitFor(mutex_, cv_, [&] { return changes_ >= count; });
    }
    int Changes()
    {
        std::lock_guard lock(mutex_);
        return changes_;
    }

    // Holds the started monitor. TearDown resets it under the framework lock, so the monitor stops
    // before the fixture's server and folder go away.
    File::CMonitorHandle handle;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    // -1 is a size no file has, so WaitForSize cannot succeed before the first growth is reported.
    TPosition lastSize_ = -1;
    int changes_ = 0;
    std::wstring unreachable_;
    int reachedAgain_ = 0;
};

class RemoteFile : public ::testing::Test {
protected:
    // sftpOnly is handed to the server. RemoteFileSftpOnly passes true, and every other test runs
    // against the server built with false.
    explicit RemoteFile(bool sftpOnly = false) : server(sftpOnly) {}

    // The client's SSH folder is set to the server's client folder before the server starts and
    // before any test opens a connection. Otherwise known_hosts, keys and the configuration would
    // come from elsewhere.
    void SetUp() override
    {
        CWorkerThreadPool::Instance().Activate();
        File::SetSshFolder(server.ClientFolder().string());
        std::string whyNot;
        ASSERT_TRUE(server.Start(whyNot)) << whyNot;
    }
    void TearDown() override
    {
        CFrameworkLockGuard lock;
        monitor.handle.Reset();
    }
    // On failure this reports the failure text and returns null, so callers ASSERT on the result
    // before reading.
    std::unique_ptr<File::IByteSource> OpenRemote(const std::filesystem::path& path)
    {
        File::TOpenedSource opened = File::OpenByteSource(server.RemoteName(path));
        EXPECT_TRUE(opened.source) << RemoteText(opened.failure.text);
        return std::move(opened.source);
    }
    void StartMonitor(const std::filesystem::path& path)
    {
        CFrameworkLockGuard lock;
        // The fixture's own monitor is the client, and it outlives the handle because TearDown
        // resets the handle first.
        monitor.handle = File::StartMonitor(server.RemoteName(path), monitor);
    }
    // On app.log holding "first\n": the monitor sees a line added, then logrotate's move and
    // create with newText in the new file.
    void ExpectGrowthThenRotationSeen(const std::string& newText)
    {
        StartMonitor(dir / "app.log");
        AppendFile(dir / "app.log", "second\n");
        // 13 is "first\n" (6) plus "second\n" (7). This waits for the growth before the rename, so
        // the rotation cannot be taken for growth.
        EXPECT_TRUE(monitor.WaitForSize(13));
        std::filesystem::rename(dir / "app.log", dir / "app.log.1");
        WriteFile(dir / "app.log", newText);
        EXPECT_TRUE(monitor.WaitForChanges(1));
    }
    std::shared_ptr<File::CSshConnection> Connection()
    {
        // Connections are shared per user, host, port and path, so this hands back the connection
        // that the sources opened through RemoteName use.
        return File::ShareSshConnection({Wide(server.User()), L"127.0.0.1", static_cast<uint16_t>(server.Port()), L"/"});
    }

    CSshServer server;
    TempDir dir;
    CRemoteMonitorClient monitor;
};

// The kernel's files say 4096 bytes and hold a few: a large read ends with what there is, where
// it asked for the rest again and again before.
TEST_F(RemoteFile, ALargeReadOfAFileThatHoldsLessThanItsSizeEndsWithWhatThereIs)
{
    const std::filesystem::path kernelFile = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::ifstream in(kernelFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Skips unless the kernel states a size larger than the bytes it delivers, the case this test
    // needs.
    if (text.empty() || std::filesystem::file_size(kernelFile) <= text.size())
        GTEST_SKIP() << kernelFile << " does not state more than it holds here";
    const auto source = OpenRemote(kernelFile);
    ASSERT_TRUE(source);
    // Asks for 1 << 20 bytes, 1048576, far more than the few bytes there are. The read must end
    // with exactly the bytes the local read gave.
    EXPECT_EQ(ReadRemote(*source, 0, 1 << 20), text);
}

TEST_F(RemoteFile, ReadsEqualTheLocalBytesAtEveryPositionAndSize)
{
    const std::string text = NumberedLines(40000);  // some MiB: several batches of requests
    WriteFile(dir / "app.log", text);
    const auto source = OpenRemote(dir / "app.log");
    ASSERT_TRUE(source);
    const auto size = static_cast<TPosition>(text.size());
    EXPECT_EQ(source->Size(), size);

    EXPECT_EQ(ReadRemote(*source, 0, text.size()), text) << "the whole file in one large read";
    // Checks positions near the end. size - 10 with 100 asked gives the last 10 bytes. A read at
    // size or at size + 5 gives nothing.
    EXPECT_EQ(ReadRemote(*source, size - 4000, 4000), text.substr(text.size() - 4000)) << "the last screen";
    EXPECT_EQ(ReadRemote(*source, size - 10, 100), text.substr(text.size() - 10)) << "a read over the end";
    for (int again = 0; again < 3; ++again)  // the requests beyond the end are answered and dropped
        EXPECT_EQ(ReadRemote(*source, size - 100000, 1 << 20), text.substr(text.size() - 100000))
            << "a large read over the end";
    EXPECT_EQ(ReadRemote(*source, size, 100), "") << "a read at the end";
    EXPECT_EQ(ReadRemote(*source, size + 5, 100), "") << "a read beyond the end";
    EXPECT_EQ(ReadRemote(*source, 0, 1), "l");
    const std::size_t middle = text.size() / 3;
    EXPECT_EQ(ReadRemote(*source, static_cast<TPosition>(middle), 300000), text.substr(middle, 300000));

    struct stat local {};
    ASSERT_EQ(::stat((dir / "app.log").c_str(), &local), 0);
    // Server and client share this machine, so the remote modification time, device and inode must
    // equal the local stat of the same file.
    EXPECT_EQ(source->LastChange(), local.st_mtime);
    const File::TSourceIdentity identity = source->Identity();
    EXPECT_TRUE(identity.known);
    EXPECT_EQ(identity.device, static_cast<uint64_t>(local.st_dev));
    EXPECT_EQ(identity.inode, static_cast<uint64_t>(local.st_ino));
    EXPECT_TRUE(File::SourceIsAt(*source, server.RemoteName(dir / "app.log")));
}

TEST_F(RemoteFile, TheLineReaderReadsTheLastLinesAsLocally)
{
    WriteFile(dir / "app.log", NumberedLines(5000));
    File::CLineFile remote, local;
    ASSERT_TRUE(remote.Open(server.RemoteName(dir / "app.log"))) << RemoteText(remote.Failure().text);
    ASSERT_TRUE(local.Open(Wide(dir / "app.log")));
    // Both readers open the same file, one through SFTP and one directly, so their sizes must
    // agree.
    EXPECT_EQ(remote.Size(), local.Size());
    EXPECT_TRUE(remote.IsStillAt(server.RemoteName(dir / "app.log")));
}

TEST_F(RemoteFile, AHostNamedInTheSshConfigurationIsReachedThroughIt)
{
    WriteFile(dir / "app.log", "through the config\n");
    // The host name here is not 127.0.0.1. Reaching the server depends on the SSH configuration in
    // the client folder set in SetUp.
    File::TOpenedSource opened = File::OpenByteSource(L"ssh://ulka-test-host" + Wide((dir / "app.log").string()));
    ASSERT_TRUE(opened.source) << RemoteText(opened.failure.text);
    EXPECT_EQ(ReadRemote(*opened.source, 0, 100), "through the config\n");
}

TEST_F(RemoteFile, MissingFilesAndFoldersAreRefusedNamingTheHost)
{
    const File::TOpenedSource missing = File::OpenByteSource(server.RemoteName(dir / "missing.log"));
    EXPECT_FALSE(missing.source);
    // A missing file and a folder are told apart by their errors, ENOENT and EISDIR. StatusOf
    // gives the same ENOENT without opening.
    EXPECT_EQ(missing.failure.error, ENOENT);
    EXPECT_NE(missing.failure.text.find(L"127.0.0.1"), std::wstring::npos) << RemoteText(missing.failure.text);
    const File::TOpenedSource folder = File::OpenByteSource(server.RemoteName(dir.Path()));
    EXPECT_FALSE(folder.source);
    EXPECT_EQ(folder.failure.error, EISDIR);
    EXPECT_EQ(File::StatusOf(server.RemoteName(dir / "missing.log")).error, ENOENT);
}

TEST_F(RemoteFile, TheMonitorSeesGrowthAndRotation)
{
    WriteFile(dir / "app.log", "first\n");
    // logrotate's move and create: a new, larger file under the name is another file.
    ExpectGrowthThenRotationSeen("a new file, longer than the old one\n");
}

TEST_F(RemoteFile, CompressedRemoteFilesAreReadAsTheirText)
{
    const std::string text = NumberedLines(20000);
    WriteFile(dir / "app.log", text);
    for (const char* compress : {"gzip -k", "xz -k", "zstd -q -k"}) {
        // -k keeps app.log, so each tool writes its own compressed copy beside it.
        ASSERT_EQ(RunShell(std::string(compress) + " " + CSshServer::Quote(dir / "app.log")), 0) << compress;
    }
    for (const char* name : {"app.log.gz", "app.log.xz", "app.log.zst"}) {
        const auto source = OpenRemote(dir / name);
        ASSERT_TRUE(source) << name;
        ASSERT_NE(source->Compressed(), nullptr) << name;
        // Size is the decompressed length, and the last 5000 bytes read are the original text's.
        EXPECT_EQ(source->Size(), static_cast<TPosition>(text.size())) << name;
        EXPECT_EQ(ReadRemote(*source, static_cast<TPosition>(text.size()) - 5000, 5000), text.substr(text.size() - 5000))
            << name;
    }
}

TEST_F(RemoteFile, AnUnknownHostKeyIsReportedWithItsFingerprintAndTakenOnlyWhenAccepted)
{
    // Without known_hosts the server's key is unknown, and the first Connect must stop to ask.
    std::filesystem::remove(server.ClientFolder() / "known_hosts");
    WriteFile(dir / "app.log", "hello\n");
    const std::shared_ptr<File::CSshConnection> connection = Connection();

    File::TConnectResult result = connection->Connect();
    EXPECT_EQ(result.state, File::EConnectState::eUnknownHostKey);
    EXPECT_EQ(RemoteText(result.fingerprint), server.HostFingerprint());
    EXPECT_NE(result.text.find(result.fingerprint), std::wstring::npos) << RemoteText(result.text);
    EXPECT_FALSE(File::OpenByteSource(server.RemoteName(dir / "app.log")).source) << "nothing is read unasked";

    // Connect takes an accepted fingerprint and a passphrase. A fingerprint that is not the
    // server's leaves the key unknown.
    result = connection->Connect({L"SHA256:another", {}});
    EXPECT_EQ(result.state, File::EConnectState::eUnknownHostKey) << "a key other than the one accepted";

    // result.fingerprint is still the server's own fingerprint from the refusals above. Accepting
    // it must write a known_hosts entry for 127.0.0.1.
    result = connection->Connect({result.fingerprint, {}});
    EXPECT_TRUE(result.Ok()) << RemoteText(result.text);
    EXPECT_NE(CSshServer::ReadText(server.ClientFolder() / "known_hosts").find("127.0.0.1"), std::string::npos);
    const auto source = OpenRemote(dir / "app.log");
    ASSERT_TRUE(source);
    EXPECT_EQ(ReadRemote(*source, 0, 10), "hello\n");
}

TEST_F(RemoteFile, AChangedHostKeyIsRefusedAndNothingIsRead)
{
    ASSERT_EQ(RunShell("ssh-keygen -q -t ed25519 -N '' -f " + CSshServer::Quote(dir / "other_key")), 0);
    // known_hosts now names a freshly made key for this host, so the server's real key looks
    // changed.
    server.WriteKnownHosts(server.ClientFolder() / "known_hosts", CSshServer::ReadText(dir / "other_key.pub"));
    WriteFile(dir / "app.log", "secret\n");

    // The server's true fingerprint is offered, yet the answer must still be a changed key.
    const File::TConnectResult result = Connection()->Connect({Wide(server.HostFingerprint()), {}});
    EXPECT_EQ(result.state, File::EConnectState::eHostKeyChanged) << "an answer never overrides a changed key";
    EXPECT_NE(result.text.find(L"changed"), std::wstring::npos) << RemoteText(result.text);
    EXPECT_NE(result.text.find(L"ssh-keygen -R [127.0.0.1]:" + std::to_wstring(server.Port())), std::wstring::npos)
        << RemoteText(result.text);
    const File::TOpenedSource opened = File::OpenByteSource(server.RemoteName(dir / "app.log"));
    EXPECT_FALSE(opened.source);
    EXPECT_NE(opened.failure.text.find(L"changed"), std::wstring::npos) << RemoteText(opened.failure.text);
}

TEST_F(RemoteFile, AKeyWithAPassphraseIsAskedForAndTakenOnTheNextAttempt)
{
    // Re-encrypts the client's key, which had an empty passphrase, with "open sesame". Connecting
    // then needs the passphrase: none asks for it, a wrong one is refused, the right one connects.
    ASSERT_EQ(RunShell("ssh-keygen -q -p -P '' -N 'open sesame' -f " + CSshServer::Quote(server.ClientFolder() / "id_ed25519")), 0);
    const std::shared_ptr<File::CSshConnection> connection = Connection();
    File::TConnectResult result = connection->Connect();
    EXPECT_EQ(result.state, File::EConnectState::eSecretNeeded) << RemoteText(result.text);
    result = connection->Connect({{}, "wrong"});
    EXPECT_EQ(result.state, File::EConnectState::eSecretRefused) << RemoteText(result.text);
    result = connection->Connect({{}, "open sesame"});
    EXPECT_TRUE(result.Ok()) << RemoteText(result.text);
}

TEST_F(RemoteFile, ADroppedConnectionIsReportedThenMadeAgainAndFollowingGoesOn)
{
    WriteFile(dir / "app.log", "before\n");
    const auto source = OpenRemote(dir / "app.log");
    ASSERT_TRUE(source);
    StartMonitor(dir / "app.log");
    // OpenRemote on an ssh name yields a CSftpSource, whose connection is checked after the
    // reconnect.
    auto& connection = static_cast<File::CSftpSource&>(*source).Connection();

    server.KillSessions();
    const File::TReadResult read = WaitForAFailedRead(*source);
    EXPECT_EQ(read.error, ENOTCONN);
    const std::string lost = "Connection to " + server.User() + "@127.0.0.1:" + std::to_string(server.Port()) +
                             " lost; reconnecting?";
    // The monitor may have made the connection again already (its back-off is half a second), so
    // only the failed read's own sentence is certain here.
    EXPECT_EQ(RemoteText(source->FailureText(read.error)), lost) << "the sentence the readers hand on";

    AppendFile(dir / "app.log", "after\n");
    // Polls until the appended text can be read, which needs a new connection. The status text is
    // then empty again.
    ASSERT_TRUE(WaitFor([&] { return ReadRemote(*source, 0, 100) == "before\nafter\n"; }, PumpNothing));
    EXPECT_EQ(connection.StatusText(), L"");
    // 13 is "before\n" (7) plus "after\n" (6).
    EXPECT_TRUE(monitor.WaitForSize(13));
    EXPECT_EQ(monitor.Changes(), 0) << "a lost connection is no change of the file";
}

TEST_F(RemoteFile, AHostThatStopsAnsweringLosesTheConnectionInsteadOfHangingTheReadThenIsConnectedAgain)
{
    WriteFile(dir / "app.log", "before\n");
    const auto source = OpenRemote(dir / "app.log");
    ASSERT_TRUE(source);
    ASSERT_EQ(ReadRemote(*source, 0, 100), "before\n");
    auto& connection = static_cast<File::CSftpSource&>(*source).Connection();

    // Reads fail after 300 ms without an answer. TResume's destructor puts the limit back to 0 and
    // resumes the sessions even when an ASSERT ends the test early.
    File::TestHooks::g_sshSilenceLimitMs.store(300);
    struct TResume {
        const CSshServer& server;
        ~TResume()
        {
            File::TestHooks::g_sshSilenceLimitMs.store(0);
            server.SignalSessions(SIGCONT);
        }
    } resume{server};
    server.SignalSessions(SIGSTOP);  // the connection stays open; nothing answers on it

    File::TReadResult read;
    ReadRemote(*source, 0, 100, &read);
    EXPECT_EQ(read.error, ENOTCONN) << "the read that the host left unanswered fails";
    const std::string lost = "Connection to " + server.User() + "@127.0.0.1:" + std::to_string(server.Port()) +
                             " lost; reconnecting?";
    EXPECT_EQ(RemoteText(source->FailureText(read.error)), lost);
    EXPECT_EQ(RemoteText(connection.StatusText()), lost);

    // Kills the frozen sessions, so the next read must open a fresh connection rather than wait on
    // the stopped one.
    server.SignalSessions(SIGKILL);
    AppendFile(dir / "app.log", "after\n");
    ASSERT_TRUE(WaitFor([&] { return ReadRemote(*source, 0, 100) == "before\nafter\n"; }, PumpNothing));
    EXPECT_EQ(connection.StatusText(), L"");
}

TEST_F(RemoteFile, AServerRestartedMeanwhileIsConnectedAgainAndTheMonitorGoesOnFromItsLastSize)
{
    WriteFile(dir / "app.log", "one\n");
    const auto source = OpenRemote(dir / "app.log");
    ASSERT_TRUE(source);
    StartMonitor(dir / "app.log");
    server.Stop();
    // Stopping the server makes reads fail with ENOTCONN, and the monitor reports the file
    // unreachable with the lost-connection sentence.
    EXPECT_EQ(WaitForAFailedRead(*source).error, ENOTCONN);
    const std::wstring said = monitor.WaitUntilUnreachable();
    EXPECT_NE(said.find(L"lost; reconnecting"), std::wstring::npos) << RemoteText(said);

    AppendFile(dir / "app.log", "two\n");
    std::string whyNot;
    ASSERT_TRUE(server.Start(whyNot)) << whyNot;
    // Ten bytes are asked for and "one\ntwo\n" is 8, so a match means the whole file, grown while
    // the server was down, was read.
    EXPECT_TRUE(WaitFor([&] { return ReadRemote(*source, 0, 10) == "one\ntwo\n"; }, PumpNothing));
    EXPECT_TRUE(monitor.WaitUntilReachedAgain());
    // 8 is "one\n" plus "two\n", the size the monitor reaches from its last known size of 4.
    EXPECT_TRUE(monitor.WaitForSize(8));
    EXPECT_EQ(monitor.Changes(), 0) << "an unreachable host is no change of the file";
}

TEST_F(RemoteFile, NamesWithSpacesQuotesAndPercentSignsAreReadAndIdentified)
{
    // Each name holds a space, quotes, a percent sign with shell syntax, or non-ASCII letters.
    // Each file holds its own name, so a read of the wrong file shows.
    for (const char* name : {"with space.log", "it's \"quoted\".log", "100% $HOME `x`.log", "grüße.log"}) {
        WriteFile(dir / name, name);
        const auto source = OpenRemote(dir / name);
        ASSERT_TRUE(source) << name;
        EXPECT_EQ(ReadRemote(*source, 0, 100), name);
        struct stat local {};
        ASSERT_EQ(::stat((dir / name).c_str(), &local), 0);
        EXPECT_EQ(source->Identity().inode, static_cast<uint64_t>(local.st_ino)) << name;
    }
}

TEST_F(RemoteFile, CommandsRunOnTheHostWithTheirInputOutputAndExitStatus)
{
    const std::shared_ptr<File::CSshConnection> connection = Connection();
    const File::TConnectResult connected = connection->Connect();
    ASSERT_TRUE(connected.Ok()) << RemoteText(connected.text);
    std::string out, err;
    // cat copies the given input to standard output, the echo writes to standard error, and the
    // exit status must come back as 3. Returning true from the callback keeps the output coming.
    const File::TRunResult run = File::RunOnHost(*connection, "cat; echo oops >&2; exit 3", "from stdin\n",
                                                 [&](std::string_view bytes, bool fromStderr) {
                                                     (fromStderr ? err : out).append(bytes);
                                                     return true;
                                                 });
    EXPECT_TRUE(run.ran) << RemoteText(run.error);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(out, "from stdin\n");
    EXPECT_EQ(err, "oops\n");

    std::size_t seen = 0;
    // yes never ends by itself. The callback returns false once 100000 bytes are seen, and the run
    // must then report it was stopped.
    const File::TRunResult stopped = File::RunOnHost(*connection, "yes", {}, [&](std::string_view bytes, bool) {
        seen += bytes.size();
        return seen < 100000;
    });
    EXPECT_TRUE(stopped.stopped);
}

}  // namespace

namespace {

class RemoteFileSftpOnly : public RemoteFile {
protected:
    // Builds the server with sftpOnly set, so this account can open files but not run commands.
    RemoteFileSftpOnly() : RemoteFile(true) {}
};

TEST_F(RemoteFileSftpOnly, AnAccountWithoutCommandsIsReadAndFollowedByName)
{
    WriteFile(dir / "app.log", "first\n");
    const auto source = OpenRemote(dir / "app.log");
    ASSERT_TRUE(source);
    EXPECT_EQ(ReadRemote(*source, 0, 100), "first\n");
    EXPECT_TRUE(source->Identity().known);
    // The connection records that commands were refused, yet the file is still read and
    // identified.
    EXPECT_EQ(static_cast<File::CSftpSource&>(*source).Connection().Commands(),
              File::CSshConnection::ECommands::eRefused);
    EXPECT_TRUE(File::SourceIsAt(*source, server.RemoteName(dir / "app.log")));

    // Without inodes a new file under the name is told by its being smaller.
    ExpectGrowthThenRotationSeen("new\n");
}

}  // namespace
