// The network trace receiver with real senders (and a real nc for raw data): the trace file
// compared byte for byte, one sender at a time, the file rebuilt after a delete, the port rules,
// and the failures a user sees in the error box.

#include "FrameworkLock.h"
#include "Loopback.h"
#include "NetworkTrace.h"
#include "PathString.h"
#include "TempFolder.h"
#include "Trace.h"
#include "TraceSink.h"
#include "WaitUntil.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace {

using namespace Qel::Ng::Connections;

// Collects the receiver's error messages under a mutex, since the tests read them while other
// threads may still add to them.
class CErrorSink : public INetworkTrace {
public:
    void OnNetworkTraceError(const std::wstring& message) override
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }
    std::vector<std::wstring> Messages() const
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::wstring> messages_;
};

// A port that nothing listens on right now.
int FreePort()
{
    // Binding port 0 lets the system choose a port, which getsockname then reads back before the
    // socket is closed.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(NetworkTraceFileName, FolderFromTheEnvironment)
{
    // A null or empty folder gives the bare file name, and a trailing slash on the folder is not
    // doubled.
    EXPECT_EQ(TraceFileName(nullptr, 7600), "NetworkTrace_7600.trc");
    EXPECT_EQ(TraceFileName("", 7600), "NetworkTrace_7600.trc");
    EXPECT_EQ(TraceFileName("/var/trace/", 7601), "/var/trace/NetworkTrace_7601.trc");
    EXPECT_EQ(TraceFileName("/var/trace", 7601), "/var/trace/NetworkTrace_7601.trc");
}

class NetworkTrace : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("qeltracepath", folder.Path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("qeltracepath"); }

    void Start(TLinkType linkType, std::uint32_t watchdogMs = 10000)
    {
        ASSERT_TRUE(layer.Init(&FrameworkLock(), watchdogMs, 2, false, false, nullptr));
        port = FreePort();
        receiver.StartListening(linkType, port, &sink);
        // A nonzero listen handle shows the receiver is listening on the chosen port.
        ASSERT_NE(receiver.ListenHandle(), 0u);
    }
    std::string File() const { return CTempFolder::Read(Qel::Ng::PathToBytes(receiver.GetFileName())); }
    std::uintmax_t FileSize() const
    {
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(Qel::Ng::PathToBytes(receiver.GetFileName()), ignored);
        // A missing file counts as size 0, so waits keep polling until it appears.
        return ignored ? 0 : size;
    }
    bool WaitForFile(const std::string& expected)
    {
        // Waits until the file is at least as long as expected, then compares it exactly, so extra
        // bytes also fail.
        return WaitUntil([&] { return FileSize() >= expected.size(); }) && File() == expected;
    }

    CTempFolder folder;
    CErrorSink sink;  // outlives the receiver that reports to it
    CAsyncTcp64 layer;
    // Declared last, so it is destroyed before the layer and the sink it uses.
    CNetworkTrace receiver{layer};
    int port = 0;
};

TEST_F(NetworkTrace, RawBytesFromNcAreStoredExactly)
{
    if (std::system("command -v nc > /dev/null") != 0)
        GTEST_SKIP() << "nc is not installed (scripts/install-deps netcat-openbsd)";
    Start(eRawSocket);
    // 3 MiB of pseudo-random bytes from the fixed seed 7, including zero bytes, so every run sends
    // the same data.
    std::string data(3 << 20, '\0');
    std::mt19937 random(7);
    for (char& c : data)
        c = char(random());
    const std::filesystem::path input = folder.Path() / "input.bin";
    std::ofstream(input, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    EXPECT_EQ(receiver.TitleSuffix(), L" - NetworkTrace waiting for connection");
    // -N makes nc shut down its sending side at the end of the input, so the receiver sees the
    // sender leave.
    const std::string command = "nc -N 127.0.0.1 " + std::to_string(port) + " < '" + input.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(WaitForFile(data));
    EXPECT_EQ(receiver.GetFileName(), Qel::Ng::PathFromBytes((folder.Path() / ("NetworkTrace_" + std::to_string(port) + ".trc")).string()));
    // The sender left: the port listens again.
    EXPECT_TRUE(WaitUntil([&] { return receiver.TitleSuffix() == L" - NetworkTrace waiting for connection"; }));
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(NetworkTrace, FramedBodiesAreAppendedWithoutTheirHeaders)
{
    struct TCase {
        const char* name;
        TLinkType linkType;
        std::vector<std::string> bodies;
        std::vector<std::size_t> cuts;  // of the whole stream
    };
    const std::string big(9000, 'B');
    const TCase cases[] = {
        {"5-byte, merged", eQelAsyncSocket, {"one\n", "two\n", "three\n"}, {}},
        {"5-byte, split inside headers", eQelAsyncSocket, {"one\n", "two\n"}, {1, 2, 3, 4, 5, 6, 11, 12}},
        {"5-byte, a big body in pieces", eQelAsyncSocket, {big, "tail\n"}, {100, 5000, 9004}},
        {"4-byte, merged", eSyncSocket, {"a\n", "bb\n", "ccc\n"}, {}},
        {"4-byte, split at every byte", eSyncSocket, {"a\n", "bb\n"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder caseFolder;
        ::setenv("qeltracepath", caseFolder.Path().c_str(), 1);
        std::ofstream(caseFolder.Path() / ("NetworkTrace_" + std::to_string(port) + ".trc")) << "earlier\n";
        // The layer is started and a port chosen only when the receiver is neither listening nor
        // connected; later cases reuse that port.
        if (!receiver.ListenHandle() && !receiver.ConnectionHandle()) {
            ASSERT_TRUE(layer.Init(&FrameworkLock(), 10000, 2, false, false, nullptr));
            port = FreePort();
        }
        receiver.StartListening(c.linkType, port, &sink);
        // Expected starts with whatever the file already holds, followed by the bodies without
        // their headers.
        std::string stream, expected = port ? CTempFolder::Read(Qel::Ng::PathToBytes(receiver.GetFileName())) : "";
        for (const std::string& body : c.bodies) {
            stream += c.linkType == eQelAsyncSocket ? Message5(mtData, body) : Header(std::uint32_t(body.size())) + body;
            expected += body;
        }
        {
            CSender sender(port);
            ASSERT_TRUE(sender.Connected());
            ASSERT_TRUE(sender.SendPieces(stream, c.cuts));
            EXPECT_TRUE(WaitForFile(expected)) << File();
        }
        // After the sender leaves, the receiver listens again before the next case starts.
        EXPECT_TRUE(WaitUntil([&] { return receiver.ListenHandle() != 0; }));
    }
    EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(NetworkTrace, OneSenderAtATime)
{
    Start(eQelAsyncSocket);
    auto first = std::make_unique<CSender>(port);
    ASSERT_TRUE(first->Send(Message5(mtData, "first\n")));
    ASSERT_TRUE(WaitForFile("first\n"));
    EXPECT_EQ(receiver.TitleSuffix(), L" - NetworkTrace connected");
    // While a sender is connected, the receiver stops listening, and each of 1000 connect attempts
    // is refused.
    EXPECT_EQ(receiver.ListenHandle(), 0u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_FALSE(CSender(port).Connected()) << "attempt " << i;
    ASSERT_TRUE(first->Send(Message5(mtData, "still first\n")));
    ASSERT_TRUE(WaitForFile("first\nstill first\n"));
    // Destroying the first sender closes it, after which the port listens again for the second
    // one.
    first.reset();
    ASSERT_TRUE(WaitUntil([&] { return receiver.ListenHandle() != 0; }));
    CSender second(port);
    ASSERT_TRUE(second.Connected());
    ASSERT_TRUE(second.Send(Message5(mtData, "second\n")));
    EXPECT_TRUE(WaitForFile("first\nstill first\nsecond\n"));
}

TEST_F(NetworkTrace, ASilentSenderIsCutOffAndThePortListensAgain)
{
    // A 100 ms watchdog interval cuts off the silent sender quickly.
    Start(eQelAsyncSocket, 100);
    CSender silent(port);
    ASSERT_TRUE(WaitUntil([&] { return receiver.ConnectionHandle() != 0; }));
    EXPECT_TRUE(silent.ClosedByPeer());
    EXPECT_TRUE(WaitUntil([&] { return receiver.TitleSuffix() == L" - NetworkTrace waiting for connection"; }));
    CSender next(port);
    EXPECT_TRUE(next.Connected());
}

TEST_F(NetworkTrace, ADeletedFileIsCreatedAnewByTheNextMessage)
{
    Start(eSyncSocket);
    CSender sender(port);
    ASSERT_TRUE(sender.Send(Header(4) + "old\n"));
    ASSERT_TRUE(WaitForFile("old\n"));
    // After the delete, the next message creates the file again with only its own body.
    std::filesystem::remove(Qel::Ng::PathToBytes(receiver.GetFileName()));
    ASSERT_TRUE(sender.Send(Header(4) + "new\n"));
    EXPECT_TRUE(WaitForFile("new\n"));
}

TEST_F(NetworkTrace, AMissingFolderIsReportedAndTheNextMessageTriedAgain)
{
    Start(eSyncSocket);
    const std::filesystem::path missing = folder.Path() / "later";
    ::setenv("qeltracepath", missing.c_str(), 1);
    CSender sender(port);
    ASSERT_TRUE(sender.Send(Header(5) + "lost\n"));
    ASSERT_TRUE(WaitUntil([&] { return !sink.Messages().empty(); }));
    const std::wstring message = sink.Messages().front();
    EXPECT_NE(message.find(L"No such file or directory"), std::wstring::npos) << message;
    // The message text gives the bytes left unwritten and the attempts made.
    EXPECT_NE(message.find(L"5 of 5 bytes not written after 0 attempts"), std::wstring::npos) << message;
    std::filesystem::create_directory(missing);
    ASSERT_TRUE(sender.Send(Header(6) + "found\n"));
    EXPECT_TRUE(WaitForFile("found\n"));
    EXPECT_EQ(receiver.TitleSuffix(), L" - NetworkTrace connected") << "the sender stays";
}

TEST_F(NetworkTrace, AReadOnlyFolderIsReported)
{
    Start(eSyncSocket);
    namespace fs = std::filesystem;
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    // Root writes anywhere: the whole process becomes nobody while the message is written.
    const bool asRoot = geteuid() == 0;
    // The effective user id is restored before the assertion below, which would otherwise end the
    // test while the process is still running as the other user.
    if (asRoot) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    CSender sender(port);
    ASSERT_TRUE(sender.Send(Header(5) + "lost\n"));
    const bool reported = WaitUntil([&] { return !sink.Messages().empty(); });
    if (asRoot) {
        ASSERT_EQ(seteuid(0), 0);
    }
    ASSERT_TRUE(reported);
    EXPECT_NE(sink.Messages().front().find(L"Permission denied"), std::wstring::npos);
    fs::permissions(folder.Path(), fs::perms::owner_all);
    ASSERT_TRUE(sender.Send(Header(6) + "found\n"));
    EXPECT_TRUE(WaitForFile("found\n"));
}

TEST_F(NetworkTrace, AWriteCutShortIsContinuedAndNothingWrittenTwice)
{
    Start(eSyncSocket);
    // The file may grow to 10 bytes: the first write is cut short, the retry fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    CSender sender(port);
    {
        CFrameworkLockGuard holdTheWriter;  // the limit must not reach the test's own output
        rlimit limited = old;
        limited.rlim_cur = 10;
        // The 16-byte body meets a 10-byte limit: the first write stores 10 bytes and the retry
        // fails, leaving "6 of 16 ... after 1 attempts".
        setrlimit(RLIMIT_FSIZE, &limited);
        ASSERT_TRUE(sender.Send(Header(16) + "0123456789abcdef"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WaitUntil([&] { return !sink.Messages().empty(); }));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(File(), "0123456789");
    const std::wstring message = sink.Messages().front();
    EXPECT_NE(message.find(L"6 of 16 bytes not written after 1 attempts"), std::wstring::npos) << message;
    // Once the limit is lifted, the next message is added after the 10 stored bytes, and nothing
    // from the failed message is written again.
    ASSERT_TRUE(sender.Send(Header(3) + "ok\n"));
    EXPECT_TRUE(WaitForFile("0123456789ok\n"));
}

TEST_F(NetworkTrace, AnotherAppendingWriterNeverSplitsAMessage)
{
    Start(eSyncSocket);
    const std::string path = Qel::Ng::PathToBytes(receiver.GetFileName());
    std::atomic<bool> stop{false};
    std::thread other([&] {
        // O_APPEND makes each of this thread's "-\n" writes land at the current end of the file,
        // in between the receiver's writes.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        while (!stop)
            if (write(fd, "-\n", 2) < 0)
                break;
        close(fd);
    });
    // Each body is 3000 'x' characters plus a newline, so a body split by another write would
    // leave a short line.
    const std::string body = std::string(3000, 'x') + "\n";
    std::string stream;
    for (int i = 0; i < 200; ++i)
        stream += Header(std::uint32_t(body.size())) + body;
    CSender sender(port);
    ASSERT_TRUE(sender.Send(stream));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = File();
        return std::size_t(std::count(text.begin(), text.end(), 'x')) >= 200 * 3000;
    }));
    stop = true;
    other.join();
    std::istringstream lines(File());
    int bodies = 0;
    // Every line must be either the other writer's "-" or a whole body.
    for (std::string line; std::getline(lines, line);) {
        if (line == "-")
            continue;
        ASSERT_EQ(line, body.substr(0, 3000));
        ++bodies;
    }
    EXPECT_EQ(bodies, 200);
}

TEST_F(NetworkTrace, OnlyPortsFromOneTo65535AreListenedOn)
{
    Start(eRawSocket);
    const TListenHandle listening = receiver.ListenHandle();
    const std::wstring file = receiver.GetFileName();
    for (int bad : {0, -1, 65536, 70000}) {
        // Each bad port is refused with a message, before the listen handle or the file name
        // changes.
        receiver.StartListening(eRawSocket, bad, &sink);
        ASSERT_FALSE(sink.Messages().empty());
        EXPECT_EQ(sink.Messages().back(), L"Unable to start listening for connections\nThe port " +
                                              std::to_wstring(bad) + L" is not a whole number from 1 to 65535");
        // Refused before anything changed: the earlier port still listens and names the file.
        EXPECT_EQ(receiver.ListenHandle(), listening) << bad;
        EXPECT_EQ(receiver.GetFileName(), file) << bad;
    }
    // 1 and 65535 are the bounds that are still accepted.
    EXPECT_TRUE(IsValidTracePort(1) && IsValidTracePort(65535));
}

TEST_F(NetworkTrace, APortInUseIsReportedWithTheLayersText)
{
    Start(eRawSocket);
    CErrorSink otherSink;
    // A second receiver on the same layer and port fails at bind and keeps an empty title suffix.
    CNetworkTrace other(layer);
    other.StartListening(eRawSocket, port, &otherSink);
    ASSERT_EQ(otherSink.Messages().size(), 1u);
    EXPECT_EQ(otherSink.Messages()[0], L"Unable to start listening for connections\nBinding of socket failed with error " +
                                           std::to_wstring(EADDRINUSE));
    EXPECT_EQ(other.TitleSuffix(), L"");
}

TEST_F(NetworkTrace, AnUninitialisedLayerIsReported)
{
    // Without Start the layer was never initialised, so its error text is passed on.
    receiver.StartListening(eRawSocket, 7600, &sink);
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(sink.Messages()[0], L"Unable to start listening for connections\nObject is not initialized");
}

TEST_F(NetworkTrace, EachWriteLeavesItsDiagnosticLine)
{
    const std::filesystem::path traceFile = folder.Path() / "diagnostic.log";
    Qel::Ng::CTraceSink& traceSink = Qel::Ng::CTraceSink::Instance();
    // Sends diagnostics at level 9 to a log file in the test folder.
    traceSink.Configure(traceFile.string(), 9);
    traceSink.Start();
    Start(eSyncSocket);
    {
        CSender sender(port);
        ASSERT_TRUE(sender.Send(Header(5) + "hello"));
        ASSERT_TRUE(WaitForFile("hello"));
    }
    ASSERT_TRUE(WaitUntil([&] { return receiver.ListenHandle() != 0; }));
    traceSink.Configure("", 9);
    // Writing 5 bytes took one loop, and that count is logged.
    EXPECT_NE(CTempFolder::Read(traceFile).find("General: 1 loops where needed to write 5 bytes of data\n"),
              std::string::npos);
}

}  // namespace
