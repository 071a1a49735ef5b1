// The version query over a real TCP connection to a version server that the test plays on
// loopback, with the TCP layer's 5-byte framing on both sides.

#include "FrameworkLock.h"
#include "LoopbackVersionServer.h"
#include "VersionConnection.h"
#include "VersionServer.h"
#include "WaitUntil.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Qel::Ng::VersionServer;
using Qel::Ng::TimersV2::CTimers;
using TestSupport::CLoopbackVersionServer;

namespace {

// What a query or the connection's user was told, in order.
class CConnectionRecorder : public IQuery, public IVersionConnectionEvents {
public:
    void OnQueryFailed(const std::wstring& message) override { Add(L"failed: " + message); }
    void OnQueryResult(std::uint32_t response) override { Add(L"result: " + std::to_wstring(response)); }
    void OnResolveFailed(int, const std::wstring&) override { Add(L"resolve failed"); }
    void OnConnectFailed(const std::wstring&) override { Add(L"connect failed"); }
    void OnConnected() override { Add(L"connected"); }
    void OnMessage(const std::string&) override { Add(L"message"); }
    void OnClosed() override { Add(L"closed"); }

    std::vector<std::wstring> WaitFor(std::size_t count)
    {
        // Polls until count events have arrived, then returns a copy.
        WaitUntil([&] { return Events().size() >= count; });
        return Events();
    }
    std::vector<std::wstring> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    // Fails the test if a callback arrives without the framework lock, so every event is also
    // checked for being delivered under that lock.
    void Add(std::wstring event)
    {
        ASSERT_TRUE(FrameworkLock().IsHeldByCurrentThread());
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    std::mutex mutex_;
    std::vector<std::wstring> events_;
};

TVersionInfo VersionRequest()
{
    TVersionInfo info;
    info.applicationName = "ulka";
    info.majorVersion = 1;
    info.buildVersion = 7;
    return info;
}

class VersionConnection : public ::testing::Test {
protected:
    // The connection does its work on the worker pool, so the pool is activated once for the whole
    // suite.
    static void SetUpTestSuite() { CWorkerThreadPool::Instance().Activate(); }

    // The one outcome of a query to host:port.
    std::wstring Ask(const std::string& host, unsigned short port, CVersionConnection::TLimits limits = {})
    {
        CConnectionRecorder recorder;
        CTimers timers;
        std::vector<std::wstring> events;
        {
            // The connection and the server are destroyed before the timers are shut down; the
            // query must produce exactly one event.
            CVersionConnection connection(limits);
            CVersionServer server(host, port, VersionRequest(), connection, timers);
            TQueryId id = 0;
            EXPECT_TRUE(server.Query(&recorder, id));
            events = recorder.WaitFor(1);
        }
        timers.Shutdown();
        EXPECT_EQ(events.size(), 1u);
        return events.empty() ? L"" : events[0];
    }
};

TEST_F(VersionConnection, EveryResponseValueReachesTheQueryOverTheFramedLink)
{
    for (const std::uint32_t response : {1u, 2u, 3u, 4u, 5u, 77u}) {
        CLoopbackVersionServer server(CLoopbackVersionServer::eAnswer, response);
        EXPECT_EQ(Ask("127.0.0.1", server.Port()), L"result: " + std::to_wstring(response));
        server.Join();
        // The loopback server records how it decided the framing, whether it answered the
        // watchdog, and the request it decoded.
        EXPECT_TRUE(server.fiveByteFraming) << "a server that decides the framing by the first header";
        EXPECT_TRUE(server.watchdogAnswered);
        ASSERT_TRUE(server.requestRead);
        EXPECT_EQ(server.request.applicationName, "ulka");
        EXPECT_EQ(server.request.buildVersion, 7u);
    }
}

TEST_F(VersionConnection, AServerThatFailsToAnswerGivesTheQueryItsText)
{
    struct TCase {
        CLoopbackVersionServer::EBehaviour behaviour;
        std::wstring outcome;
    } cases[] = {
        {CLoopbackVersionServer::eCloseBeforeAnswer, L"failed: Connection was closed before a response was received"},
        {CLoopbackVersionServer::eNoResponseElement, L"failed: Versionserver response misses versionresponse ie"},
        {CLoopbackVersionServer::eUndecodable, L"failed: Versionserver responded with an invalid message type"},
        // A server that accepts and never answers must not hold the query for ever.
        {CLoopbackVersionServer::eSilent, L"failed: Connection was closed before a response was received"},
    };
    for (const TCase& c : cases) {
        CLoopbackVersionServer server(c.behaviour, 3);
        CVersionConnection::TLimits limits;
        // A short silence limit makes the eSilent case end quickly with the closed-before-response
        // text.
        limits.silenceMs = 300;
        EXPECT_EQ(Ask("127.0.0.1", server.Port(), limits), c.outcome) << int(c.behaviour);
    }
}

TEST_F(VersionConnection, ARefusedPortAndAnUnknownNameFailWithTheirTexts)
{
    // A port that was just free and has no listener.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 makes bind pick a free port, getsockname reads which one, and closing the socket
    // leaves that port with no listener, so connecting to it is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    EXPECT_EQ(Ask("127.0.0.1", ntohs(address.sin_port)), L"failed: Could not connect to versionserver [Connection refused]");

    const std::wstring unknown = Ask("no-such-host.invalid", 1084);
    // A position of 0 from rfind means the text starts with this prefix; the code number is not
    // fixed, so only the prefix and the separator are checked.
    EXPECT_EQ(unknown.rfind(L"failed: DNS query failed (code=-", 0), 0u) << unknown;
    EXPECT_NE(unknown.find(L")(error="), std::wstring::npos) << unknown;
}

TEST_F(VersionConnection, NoEventFollowsClose)
{
    // Closed at once, before the connection is made, and closed after connecting: nothing more.
    for (const bool afterConnected : {false, true}) {
        CLoopbackVersionServer server(CLoopbackVersionServer::eSilent);
        CConnectionRecorder recorder;
        CVersionConnection connection;
        std::wstring reason;
        {
            CFrameworkLockGuard lock;
            ASSERT_TRUE(connection.Start("127.0.0.1", server.Port(), &recorder, reason));
            // Closing right after Start, still under the lock, must suppress even the connected
            // event, so the count expected is zero.
            if (!afterConnected)
                connection.Close();
        }
        if (afterConnected) {
            ASSERT_EQ(recorder.WaitFor(1), std::vector<std::wstring>{L"connected"});
            EXPECT_TRUE(connection.Send(EncodeVersionRequest(VersionRequest())));
            connection.Close();
            // A send after Close fails, and in this run only "connected" is ever recorded.
            EXPECT_FALSE(connection.Send("late"));
            server.Join();  // the server saw the client go
        }
        // Events come only from the connection's task on the pool: once the pool is idle again,
        // nothing more can come.
        ASSERT_TRUE(WaitUntil([] {
            // Once every pool thread is idle, the connection's task has ended, so no event can
            // arrive after the count is checked.
            CWorkerThreadPool& pool = CWorkerThreadPool::Instance();
            return pool.IdleCount() == pool.ThreadCount();
        }));
        EXPECT_EQ(recorder.Events().size(), afterConnected ? 1u : 0u);
    }
}

TEST_F(VersionConnection, AStartWithoutAServerOrAnEventsObjectFailsAtOnce)
{
    CConnectionRecorder recorder;
    CVersionConnection connection;
    std::wstring reason;
    // An empty host fails at once with a reason, a null events object also fails, and Send fails
    // when no connection was started.
    EXPECT_FALSE(connection.Start("", 1084, &recorder, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(connection.Start("127.0.0.1", 1084, nullptr, reason));
    EXPECT_FALSE(connection.Send("nothing"));
}

}  // namespace
