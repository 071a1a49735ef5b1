// The version query over a connection driven by the test, and the checker over a query service
// the test answers; both with the real timer service.

#include "FileVersionChecker.h"
#include "FrameworkLock.h"
#include "VersionServer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qel::Ng::VersionServer;
using Qel::Ng::TimersV2::CTimers;
using Ulka::Update::CFileVersionChecker;
using Ulka::Update::IFileVersionChecker;

namespace {

// What a query or the checker was told, waited for across threads.
class CRecorder : public IQuery, public IFileVersionChecker {
public:
    // Every callback ends in Add, which appends under mutex_ and wakes WaitFor, because answers
    // may come from the timer thread.
    void OnQueryFailed(const std::wstring& message) override { Add(L"failed: " + message); }
    void OnQueryResult(std::uint32_t response) override { Add(L"result: " + std::to_wstring(response)); }
    void OnCheckFailed(const std::wstring& message, bool requested, bool liveUpdate) override
    {
        Add(L"check failed: " + message + Flags(requested, liveUpdate));
    }
    void OnCheckResult(bool newer, bool requested, bool liveUpdate) override
    {
        Add(std::wstring(newer ? L"newer" : L"not newer") + Flags(requested, liveUpdate));
    }

    std::vector<std::wstring> WaitFor(std::size_t count)
    {
        // Returns a copy taken once at least count events have arrived, so it may hold more than
        // count.
        TestSupport::WaitFor(mutex_, changed_, [&] { return events_.size() >= count; });
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::wstring> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    static std::wstring Flags(bool requested, bool liveUpdate)
    {
        // For example, requested and live give " requested live", while neither gives an empty
        // string.
        return std::wstring(requested ? L" requested" : L"") + (liveUpdate ? L" live" : L"");
    }
    void Add(std::wstring event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::wstring> events_;
};

// The TCP layer's side, played by the test: it records what the query asks and delivers events
// under the framework lock, as the layer does.
class CScriptedConnection : public IVersionConnection {
public:
    // Stores the events object that Deliver needs later; reason is set to startFailure in every
    // case, so a start that succeeds leaves reason empty.
    bool Start(const std::string& host, unsigned short port, IVersionConnectionEvents* events,
               std::wstring& reason) override
    {
        ++starts;
        this->host = host;
        this->port = port;
        this->events = events;
        reason = startFailure;
        return startFailure.empty();
    }
    bool Send(const std::string& body) override
    {
        // Records the body even when the send is made to fail, so the test can see what was
        // attempted.
        sent.push_back(body);
        return sendSucceeds;
    }
    void Close() override { ++closes; }

    template <typename F>
    void Deliver(F event)
    {
        // Calls the event while holding the framework lock, as the real layer does; Start must
        // have run first to set events.
        CFrameworkLockGuard lock;
        event(*events);
    }

    int starts = 0;
    int closes = 0;
    std::string host;
    unsigned short port = 0;
    IVersionConnectionEvents* events = nullptr;
    std::vector<std::string> sent;
    std::wstring startFailure;
    bool sendSucceeds = true;
};

TVersionInfo Request()
{
    TVersionInfo info;
    info.applicationName = "ulka";
    return info;
}

// Each case builds a new server with two queued queries on a single connection, and checks that
// the one failure reaches both queries with the same text.
TEST(VersionServer, EveryWayOfFailingReachesEachQueuedQueryWithItsText)
{
    struct TCase {
        const char* name;
        std::function<void(CScriptedConnection&)> play;
        const wchar_t* failure;
    } cases[] = {
        {"name lookup", [](CScriptedConnection& c) { c.Deliver([](auto& e) { e.OnResolveFailed(-2, L"Name or service not known"); }); },
         L"failed: DNS query failed (code=-2)(error=Name or service not known)"},
        {"connect", [](CScriptedConnection& c) { c.Deliver([](auto& e) { e.OnConnectFailed(L"Connection refused"); }); },
         L"failed: Could not connect to versionserver [Connection refused]"},
        {"no answer, closed", [](CScriptedConnection& c) {
             c.Deliver([](auto& e) { e.OnConnected(); });
             c.Deliver([](auto& e) { e.OnClosed(); });
         },
         L"failed: Connection was closed before a response was received"},
        {"send", [](CScriptedConnection& c) {
             // The request is sent on OnConnected, so making sends fail and then connecting causes
             // the send failure.
             c.sendSucceeds = false;
             c.Deliver([](auto& e) { e.OnConnected(); });
         },
         L"failed: Unable to send message to versionserver"},
        {"undecodable", [](CScriptedConnection& c) {
             c.Deliver([](auto& e) { e.OnConnected(); });
             c.Deliver([](auto& e) { e.OnMessage("garbage"); });
         },
         L"failed: Versionserver responded with an invalid message type"},
        {"no response element", [](CScriptedConnection& c) {
             c.Deliver([](auto& e) { e.OnConnected(); });
             // Cut to ten bytes, the response still decodes as a message but has no response
             // element, which gives the expected text.
             c.Deliver([](auto& e) { e.OnMessage(EncodeVersionResponse(3).substr(0, 10)); });
         },
         L"failed: Versionserver response misses versionresponse ie"},
    };
    for (const TCase& c : cases) {
        CRecorder first;
        CRecorder second;
        CTimers timers;
        CScriptedConnection connection;
        CVersionServer server("versions.example", kDefaultVersionServerPort, Request(), connection, timers);
        TQueryId a = 0;
        TQueryId b = 0;
        ASSERT_TRUE(server.Query(&first, a));
        ASSERT_TRUE(server.Query(&second, b));
        EXPECT_EQ(connection.starts, 1) << c.name;  // one connection serves the queue
        c.play(connection);
        EXPECT_EQ(first.Events(), std::vector<std::wstring>{c.failure}) << c.name;
        EXPECT_EQ(second.Events(), std::vector<std::wstring>{c.failure}) << c.name;
        timers.Shutdown();
    }
}

TEST(VersionServer, TheFirstMessageAnswersEveryQueryAndClosesTheConnection)
{
    CRecorder first;
    CRecorder cancelled;
    CTimers timers;
    CScriptedConnection connection;
    CVersionServer server("versions.example", 1084, Request(), connection, timers);
    TQueryId a = 0;
    TQueryId b = 0;
    server.Query(&first, a);
    server.Query(&cancelled, b);
    // The query is cancelled before the connection exists; the checks below show it never receives
    // a callback.
    server.Cancel(b);
    EXPECT_EQ(connection.host, "versions.example");
    EXPECT_EQ(connection.port, 1084);
    connection.Deliver([](auto& e) { e.OnConnected(); });
    ASSERT_EQ(connection.sent.size(), 1u);
    TVersionInfo sent;
    ASSERT_TRUE(DecodeVersionRequest(connection.sent[0], sent));
    EXPECT_EQ(sent.applicationName, "ulka");

    connection.Deliver([](auto& e) { e.OnMessage(EncodeVersionResponse(3)); });
    // Only the first message counts: the second answer and the close that follows reach no query.
    connection.Deliver([](auto& e) { e.OnMessage(EncodeVersionResponse(4)); });
    connection.Deliver([](auto& e) { e.OnClosed(); });
    EXPECT_EQ(first.Events(), std::vector<std::wstring>{L"result: 3"});
    EXPECT_TRUE(cancelled.Events().empty());
    EXPECT_GE(connection.closes, 1);

    // The next query makes a new connection.
    server.Query(&first, a);
    // The finished connection is not reused, so the new query starts a second one.
    EXPECT_EQ(connection.starts, 2);
    timers.Shutdown();
}

TEST(VersionServer, WithoutAServerOrAConnectionTheFailureComesLaterOnAPlatformThread)
{
    // Two runs: an empty host, which never calls Start, and a start that fails with "no sockets".
    for (const bool configured : {false, true}) {
        CRecorder recorder;
        CTimers timers;
        CScriptedConnection connection;
        connection.startFailure = L"no sockets";
        CVersionServer server(configured ? "versions.example" : "", 1084, Request(), connection, timers);
        TQueryId id = 0;
        {
            // Holding the lock as the checker does: nothing may call back inside Query.
            CFrameworkLockGuard lock;
            // Query is called with the lock held, so a callback made inside it would run under the
            // caller's lock; the empty event list shows the failure is delivered later, from
            // another thread.
            ASSERT_TRUE(server.Query(&recorder, id));
            EXPECT_TRUE(recorder.Events().empty());
        }
        const auto events = recorder.WaitFor(1);
        EXPECT_EQ(events, std::vector<std::wstring>{configured
                                                        ? L"failed: Could not start connection to versions.example reason [no sockets]"
                                                        : L"failed: no update server is configured"});
        EXPECT_EQ(connection.starts, configured ? 1 : 0);
        timers.Shutdown();
    }
}

// A query service the test answers by hand.
class CManualServer : public IVersionServer {
public:
    bool Query(IQuery* callback, TQueryId& id) override
    {
        queries.push_back(callback);
        // Ids count up from 1 in order of the queries, so the first query gets id 1, the id that
        // the stopping test expects to be cancelled.
        id = TQueryId(queries.size());
        return true;
    }
    void Cancel(TQueryId id) override { cancelled.push_back(id); }

    void Answer(std::uint32_t response)
    {
        CFrameworkLockGuard lock;
        // Answers only the latest query, under the framework lock, as the real service does.
        queries.back()->OnQueryResult(response);
    }
    // Waits until count queries were made (they come from the timer thread).
    bool WaitForQueries(std::size_t count)
    {
        const auto made = [&] {
            CFrameworkLockGuard lock;
            return queries.size();
        };
        // Counts the queries under the framework lock because the checker queries from the timer
        // thread; returns true only if exactly count queries were made, which also proves that no
        // extra query was sent.
        return TestSupport::WaitFor([&] { return made() >= count; }, TestSupport::PumpNothing) && made() == count;
    }
    void Fail(const std::wstring& message)
    {
        CFrameworkLockGuard lock;
        queries.back()->OnQueryFailed(message);
    }

    std::vector<IQuery*> queries;
    std::vector<TQueryId> cancelled;
};

// For each response, starting the checker arms the timer without querying; CheckNow queries at
// once and disarms the timer, and the answer re-arms it. Responses 3 and 2 give "newer", while 4,
// 1 and 77 give "not newer".
TEST(FileVersionChecker, AnExplicitCheckQueriesAtOnceAndTheHourlyTimerStartsAgainAfterTheResult)
{
    struct TCase {
        std::uint32_t response;
        const wchar_t* result;
    } cases[] = {{3, L"newer requested"}, {2, L"newer requested"}, {4, L"not newer requested"},
                 {1, L"not newer requested"}, {77, L"not newer requested"}};
    for (const TCase& c : cases) {
        CRecorder frame;
        CTimers timers;
        CManualServer server;
        CFileVersionChecker checker(timers, server);
        checker.StartPeriodicCheck(&frame);
        EXPECT_TRUE(checker.TimerArmed());
        EXPECT_TRUE(server.queries.empty());

        checker.CheckNow(false, L"");
        EXPECT_FALSE(checker.TimerArmed());
        ASSERT_EQ(server.queries.size(), 1u);
        server.Answer(c.response);
        EXPECT_EQ(frame.Events(), std::vector<std::wstring>{c.result}) << c.response;
        EXPECT_TRUE(checker.TimerArmed());
        EXPECT_FALSE(checker.QueryPending());
        checker.StopChecking();
        timers.Shutdown();
    }
}

TEST(FileVersionChecker, ACheckWhileTheHourlyQueryRunsGetsThatQuerysResultAsRequested)
{
    CRecorder frame;
    CTimers timers;
    CManualServer server;
    // The third argument, 20, shortens the period so the automatic query comes soon.
    CFileVersionChecker checker(timers, server, 20);  // the "hour" shortened
    checker.StartPeriodicCheck(&frame);
    ASSERT_TRUE(server.WaitForQueries(1));
    // A query is already pending, so this check only marks it: passing true adds " live" to the
    // result, and the result also becomes requested.
    checker.CheckNow(true, L"");
    EXPECT_TRUE(server.WaitForQueries(1));  // no second query
    server.Fail(L"Connection was closed before a response was received");
    EXPECT_EQ(frame.Events(), std::vector<std::wstring>{
        L"check failed: Unable to check for new version (Connection was closed before a response was received) requested live"});

    // The next automatic result is not requested any more.
    ASSERT_TRUE(server.WaitForQueries(2));
    server.Answer(2);
    EXPECT_EQ(frame.Events().back(), L"newer");
    checker.StopChecking();
    timers.Shutdown();
}

TEST(FileVersionChecker, StoppingCancelsThePendingQueryAndTheTimer)
{
    CRecorder frame;
    CTimers timers;
    CManualServer server;
    CFileVersionChecker checker(timers, server);
    checker.StartPeriodicCheck(&frame);
    checker.CheckNow(false, L"");
    checker.StopChecking();
    // Stopping cancels the pending query, which has id 1, and leaves no timer armed anywhere in
    // the timer service.
    EXPECT_EQ(server.cancelled, std::vector<TQueryId>{1});
    EXPECT_FALSE(checker.TimerArmed());
    EXPECT_EQ(timers.ArmedCount(), 0u);
    timers.Shutdown();
}

}  // namespace
