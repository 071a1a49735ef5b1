/*
 * An epoll-based TCP layer for Linux. A pool of worker threads waits on one epoll instance where
 * each listening socket and connection is registered one-shot, with its kind and handle packed
 * into the event data, so only one worker at a time holds a socket until it arms it again. Workers
 * accept connections and hand them to the server's OnAccept. They read up to 16 chunks per event
 * and pass raw bytes straight to the client, or framed bytes through the connection's parser,
 * whose callbacks answer watchdog and identification messages. Records are guarded by the
 * framework lock, which is not held during recv. A close from outside only flags the connection
 * and shuts its socket; the holding thread finalises it and reports OnDisconnected once. Shutdown
 * wakes every worker through an eventfd, waits for all of them to leave, then finalises the
 * connections that remain.
 */
#include "AsyncTcp64.h"

#include "FrameworkLock.h"
#include "Identification.h"
#include "Trace.h"
#include "WorkerThreadPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace Qel::Ng::Connections {

using Synchronization::MeasuredCriticalSection;
using TimersV2::CTimers;
using TimersV2::TTimerId;

// Keeps the pair only when backlog is 15..1000 and watermark is 5..1000 and below backlog; any
// other pair becomes {15, 10}. Examples: (100, 50) is kept, (100, 100) and (10, 5) both give {15,
// 10}.
TAcceptNumbers SanitizeAcceptNumbers(unsigned backlog, unsigned watermark)
{
    if ((backlog == 0 && watermark == 0) || backlog < 15 || backlog > 1000 || watermark >= backlog ||
        watermark < 5 || watermark > 1000)
        return {15, 10};
    return {backlog, watermark};
}

// Milliseconds since the first call on a steady clock, so the first call returns 0 and the value
// never goes back; differences such as now - lastHeard stay valid when the wall clock is changed.
std::uint64_t PlatformMilliseconds()
{
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now() - origin).count());
}

namespace {

// Caps the thread count Init computes: 12 hardware threads ask for 24 workers and get 16.
constexpr unsigned kMaxWorkers = 16;
// Raw chunks are handed on as received, so a larger buffer means fewer, larger writes; framed
// bodies up to kInlineBodySize are still assembled inline whatever the chunk size.
constexpr std::size_t kReceiveBufferSize = 64 * 1024;
// Reads per event before the connection is armed again, so one busy sender cannot hold a worker.
constexpr int kReadsPerEvent = 16;

// Stored in the high 32 bits of an event's data; the handle takes the low 32.
enum TEventKind : std::uint64_t { ekWake = 1, ekPort = 2, ekConnection = 3 };

// Example: EventData(ekConnection, 7) is 3 << 32 | 7, that is 0x300000007, which RunWorker splits
// back into kind 3 and handle 7.
std::uint64_t EventData(TEventKind kind, std::uint32_t handle)
{
    return std::uint64_t(kind) << 32 | handle;
}

// Returns false so a caller can write return Fail(...); FindConnection joins it with a comma to
// return null instead.
bool Fail(TAsyncTcp64Error* error, std::uint32_t code, std::int32_t detail = 0)
{
    if (error)
        error->Set(code, detail);
    return false;
}

}  // namespace

// Where a connection's watchdog stands; a member of the private class's records, so not file-local.
enum TWatchdogState { wsIdle = 0, wsAwaitingResponse = 1, wsAnswered = 2 };

// Derives from ITimers so the watchdog's repeating timers call back into OnTimerExpired with a
// connection's handle.
class CAsyncTcp64::CPrivate : public TimersV2::ITimers {
public:
    // A listening socket's record; its handle comes from the same counter as the connections'
    // handles.
    struct TPort {
        TListenHandle handle = 0;
        int fd = -1;
        int port = 0;
        TLinkType linkType = eUnknown;
        IAsyncTcp64Server* server = nullptr;
        void* context = nullptr;
        // The fallback of SanitizeAcceptNumbers; backlog also caps how many connections one port
        // event accepts.
        TAcceptNumbers numbers{15, 10};
        bool inDispatch = false;  // a worker is accepting on it: that worker closes it
        // Set by StopListening or Shutdown while a worker accepts, so that worker closes and
        // erases the port when its loop ends.
        bool stopped = false;
    };

    // A connection's record; also the parser's listener, called under the framework lock.
    struct TConnection : IReceiveEvents {
        // The parser starts with the port's link type; OnLinkTypeChanged follows any change it
        // reports.
        TConnection(CPrivate& owner, TLinkType linkType) : owner(owner), parser(linkType) {}

        // The four overrides forward the parser's events to the owner together with this record.
        void OnLinkTypeChanged(TLinkType newType) override { owner.OnLinkTypeChanged(*this, newType); }
        void OnMessageType(std::int8_t type) override { owner.OnMessageType(*this, type); }
        bool OnBody(const char* bytes, std::size_t count, bool identification) override
        {
            return owner.OnBody(*this, bytes, count, identification);
        }
        void OnBodyRefused(std::uint32_t length, bool tooLong) override { owner.OnBodyRefused(*this, length, tooLong); }

        CPrivate& owner;
        TConnectionHandle handle = 0;
        int fd = -1;  // closed only by the thread that finalises the connection
        TLinkType linkType = eUnknown;
        sockaddr_in local{};
        sockaddr_in remote{};
        std::uint64_t acceptTime = 0;
        IAsyncTcp64Client* client = nullptr;
        void* context = nullptr;
        // The single receive "in flight": a worker holds the connection between taking its event
        // and arming it again. Only that worker (or the accepting one) finalises it.
        bool inDispatch = false;
        // Set by Cut; the thread holding the connection, or the next one to take its event,
        // finalises it.
        bool closing = false;
        // An immediate close is reported as eClosedByRemoteHost, since the cut socket's receive
        // fails.
        bool immediate = false;
        // The write side was shut by CloseConnection or Shutdown; a later end of stream is then
        // reported as closed by the local host.
        bool graceful = false;
        // Overrides every other reason in Finalize.
        bool closedByWatchdog = false;
        // Set when the peer asks for it; StartWatchdog then refuses to start a timer again.
        bool watchdogDisabled = false;
        // Keeps the late-answer trace to once per connection.
        bool lateReported = false;
        bool peerUnderstandsIdentification = false;
        // Zero means no timer; StartWatchdog checks it, so a second start makes no second timer.
        TTimerId watchdogTimer = 0;
        TWatchdogState watchdogState = wsIdle;
        // Refreshed by delivered data and by watchdog responses; OnTimerExpired cuts the
        // connection once it is two intervals old.
        std::uint64_t lastHeard = 0;
        // Time of the last send that did not fail.
        std::uint64_t lastSent = 0;
        std::uint64_t messagesReceived = 0;
        std::uint64_t messagesSent = 0;
        TIdentification peer;
        CReceiveParser parser;  // touched only by the worker that holds the connection
        // One 64 KiB buffer per connection, filled by recv outside the lock by the worker that
        // holds the connection.
        std::unique_ptr<char[]> buffer{new char[kReceiveBufferSize]};
    };

    // Holds the framework lock for a scope.
    class THold {
    public:
        // Locks on construction and unlocks on destruction; copying is deleted so the lock is
        // released exactly once.
        explicit THold(MeasuredCriticalSection& lock) : lock_(lock) { lock_.Lock(); }
        ~THold() { lock_.Unlock(); }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        MeasuredCriticalSection& lock_;
    };

    enum TState { stNotInitialized, stInitialized, stShuttingDown };

    // The lock given to Init, or the framework lock while none was given or before Init stored it.
    MeasuredCriticalSection& Lock() { return lock_ ? *lock_ : FrameworkLock(); }

    // The pool calls a plain function with a void pointer; this turns it back into the layer's
    // private object.
    static void WorkerTask(void* argument) { static_cast<CPrivate*>(argument)->RunWorker(); }
    void RunWorker();
    void HandlePort(TListenHandle handle);
    void AcceptConnection(TPort& port, int fd);
    void HandleConnection(TConnectionHandle handle);
    void Deliver(TConnection& connection, const char* bytes, std::size_t count);
    void Finalize(TConnection& connection, std::uint32_t observedReason, std::int32_t detail);
    void Cut(TConnection& connection);

    void OnLinkTypeChanged(TConnection& connection, TLinkType linkType);
    void OnMessageType(TConnection& connection, std::int8_t type);
    bool OnBody(TConnection& connection, const char* bytes, std::size_t count, bool identification);
    void OnBodyRefused(TConnection& connection, std::uint32_t length, bool tooLong);
    void DeliverData(TConnection& connection, const char* bytes, std::size_t count);

    void StartWatchdog(TConnection& connection);
    void StopWatchdog(TConnection& connection);
    void OnTimerExpired(TTimerId id, std::uint64_t value) override;
    void Send(TConnection& connection, const std::string& bytes);
    void SendControl(TConnection& connection, std::int8_t type);
    void SendIdentification(TConnection& connection, std::int8_t type);

    void ClosePort(TPort& port);
    // Zero gives eInvalidNullHandle and an unknown handle eInvalidHandle; the pointer returned is
    // valid only while the lock is held and the connection is not finalised.
    TConnection* FindConnection(TConnectionHandle handle, TAsyncTcp64Error* error)
    {
        if (handle == 0)
            return Fail(error, eInvalidNullHandle), nullptr;
        auto found = connections_.find(handle);
        if (found == connections_.end())
            return Fail(error, eInvalidHandle), nullptr;
        return found->second.get();
    }

    // Everything below is guarded by the framework lock, except the worker bookkeeping.
    MeasuredCriticalSection* lock_ = nullptr;
    TState state_ = stNotInitialized;
    int epollFd_ = -1;
    // An eventfd that Shutdown writes and no code reads, so it stays readable; registered without
    // one-shot, it wakes every worker.
    int wakeFd_ = -1;
    // Zero switches the watchdog off for every connection.
    std::uint32_t watchdogIntervalMs_ = 0;
    std::map<TListenHandle, std::unique_ptr<TPort>> ports_;
    std::map<TConnectionHandle, std::unique_ptr<TConnection>> connections_;
    // Shared by ports and connections; incremented before use, so the first handle is 1 and 0
    // never names a record.
    std::uint32_t lastHandle_ = 0;

    std::mutex workersMutex_;
    std::condition_variable workersChanged_;
    // Reset by Init and counted up by each worker as it starts, so Init can see whether all the
    // workers it asked for run.
    unsigned workersStarted_ = 0;  // guarded by workersMutex_
    unsigned workersRunning_ = 0;  // guarded by workersMutex_
    // Atomic so WorkerCount can read it without the framework lock.
    std::atomic<unsigned> workerCount_{0};
};

// ---- workers -------------------------------------------------------------------------------

void CAsyncTcp64::CPrivate::RunWorker()
{
    {
        // Counted under the mutex and notified so Init's wait sees each worker start.
        std::lock_guard lock(workersMutex_);
        ++workersStarted_;
        ++workersRunning_;
        workersChanged_.notify_all();
    }
    epoll_event events[16];
    for (bool wake = false; !wake;) {
        // No timeout: only the wake event makes a worker leave.
        const int count = epoll_wait(epollFd_, events, int(std::size(events)), -1);
        if (count < 0) {
            // An interrupted wait is retried; any other error ends this worker, which still counts
            // itself out below.
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint64_t data = events[i].data.u64;
            const auto handle = std::uint32_t(data & 0xFFFFFFFFu);
            // The whole batch is handled before the loop tests wake, so events taken together with
            // the wake event are not lost.
            switch (data >> 32) {
            case ekWake:
                wake = true;  // the wake event stays set, so every worker sees it
                break;
            case ekPort:
                HandlePort(handle);
                break;
            case ekConnection:
                HandleConnection(handle);
                break;
            }
        }
    }
    // Notified under the mutex: the layer may be destroyed as soon as the waiter sees the count.
    std::lock_guard lock(workersMutex_);
    --workersRunning_;
    workersChanged_.notify_all();
}

void CAsyncTcp64::CPrivate::HandlePort(TListenHandle handle)
{
    // The lock stays held through the accept loop, including every OnAccept callback.
    THold hold(Lock());
    auto found = ports_.find(handle);
    // An event for a port already removed, or one during shutdown, is dropped and the port is not
    // armed again.
    if (found == ports_.end() || state_ != stInitialized)
        return;
    TPort& port = *found->second;
    // While set, StopListening and Shutdown only flag the port, so its socket is not closed under
    // this loop.
    port.inDispatch = true;
    // At most backlog accepts per event (15 with the fallback numbers); the loop also stops once a
    // callback stops the port.
    for (unsigned i = 0; i < port.numbers.backlog && !port.stopped; ++i) {
        const int fd = accept4(port.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted or aborted accept moves on to the next try, which still counts toward
            // the cap.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // EAGAIN means the queue is empty; any other error is traced; both end the loop and
            // the port is armed again.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Trace(GeneralTrace(), L"CAsyncTcp64: accept on port %d failed with error %d", port.port, errno);
            break;
        }
        AcceptConnection(port, fd);
    }
    port.inDispatch = false;
    // Stopped during the loop: this worker owns the close and erases the record.
    if (port.stopped) {
        ClosePort(port);
        ports_.erase(handle);
        return;
    }
    epoll_event event{};
    // One-shot again, with MOD because Listen added the socket.
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = EventData(ekPort, handle);
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, port.fd, &event) != 0)
        Trace(GeneralTrace(), L"CAsyncTcp64: port %d cannot be watched again, error %d", port.port, errno);
}

void CAsyncTcp64::CPrivate::AcceptConnection(TPort& port, int fd)
{
    const int one = 1;
    // Short control messages are sent at once rather than held back; a failure is ignored.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto owned = std::make_unique<TConnection>(*this, port.linkType);
    TConnection& connection = *owned;
    connection.handle = ++lastHandle_;
    connection.fd = fd;
    connection.linkType = port.linkType;
    connection.context = nullptr;
    socklen_t size = sizeof connection.local;
    // Failures of getsockname and getpeername are ignored and leave the addresses zeroed.
    getsockname(fd, reinterpret_cast<sockaddr*>(&connection.local), &size);
    size = sizeof connection.remote;
    getpeername(fd, reinterpret_cast<sockaddr*>(&connection.remote), &size);
    connection.acceptTime = PlatformMilliseconds();
    // A silent peer gets the same two intervals from its accept as any other from its last word.
    connection.lastHeard = connection.acceptTime;
    // Held while OnAccept runs, so a CloseConnection made inside the callback only flags the
    // connection.
    connection.inDispatch = true;
    connections_[connection.handle] = std::move(owned);

    // The server is expected to call AttachClient within OnAccept; this is the only chance.
    if (port.server)
        port.server->OnAccept(port.context, port.handle, connection.handle);

    // No client attached: the connection is dropped without OnDisconnected, since no client is
    // there to tell.
    if (!connection.client) {
        connections_.erase(connection.handle);
        close(fd);
        return;
    }
    connection.inDispatch = false;
    // Closed during OnAccept: finalised before the socket is ever watched; Finalize may still
    // replace the reason by its flags.
    if (connection.closing) {
        Finalize(connection, eClosedByLocalHost, 0);
        return;
    }
    epoll_event event{};
    // EPOLLRDHUP also wakes a worker when the peer shuts its side of the stream.
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = EventData(ekConnection, connection.handle);
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) {
        Finalize(connection, eWSARecvFailed, errno);
        return;
    }
    // An async socket link gets its watchdog from the accept; other links start one only when the
    // parser reports a change to this type.
    if (connection.linkType == eQelAsyncSocket)
        StartWatchdog(connection);
}

void CAsyncTcp64::CPrivate::HandleConnection(TConnectionHandle handle)
{
    TConnection* connection = nullptr;
    int fd = -1;
    char* buffer = nullptr;
    {
        THold hold(Lock());
        auto found = connections_.find(handle);
        // An event for a connection another thread holds (for example the accepting one) is
        // ignored; that thread finalises or arms it.
        if (found == connections_.end() || found->second->inDispatch)
            return;
        connection = found->second.get();
        // Flagged while no thread held it: finalised here without reading.
        if (connection->closing) {
            Finalize(*connection, eClosedByLocalOrRemoteHost, 0);
            return;
        }
        connection->inDispatch = true;
        fd = connection->fd;
        buffer = connection->buffer.get();
    }
    // The record stays while inDispatch is set: only this thread can remove it now.
    std::uint32_t endReason = eNoError;
    std::int32_t endDetail = 0;
    // At most 16 reads per event before the socket is armed again, so other connections get a
    // worker in between.
    for (int reads = 0; reads < kReadsPerEvent; ++reads) {
        // Reads without the lock, into the connection's own buffer.
        const ssize_t count = recv(fd, buffer, kReceiveBufferSize, 0);
        if (count > 0) {
            THold hold(Lock());
            // Another thread closed the connection between reads: stop, and it is finalised below.
            if (connection->closing)
                break;
            Deliver(*connection, buffer, std::size_t(count));
            // A chunk shorter than the buffer suggests the socket is drained, so the loop stops
            // instead of calling recv once more; a full 64 KiB chunk reads again.
            if (connection->closing || std::size_t(count) < kReceiveBufferSize)
                break;
            continue;
        }
        // Zero bytes is an orderly end from the peer, or the result of Cut's shutdown; Finalize
        // turns it into the precise reason.
        if (count == 0) {
            endReason = eClosedByLocalOrRemoteHost;
            break;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN means drained and the socket is armed again; any other error ends the connection
        // as closed by the remote host, with errno as detail.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            endReason = eClosedByRemoteHost;
            endDetail = errno;
        }
        break;
    }

    THold hold(Lock());
    connection->inDispatch = false;
    // A closing connection without an error of its own ends as eClosedByLocalOrRemoteHost, which
    // Finalize refines by the immediate, graceful and watchdog flags.
    if (endReason != eNoError || connection->closing) {
        Finalize(*connection, endReason == eNoError ? eClosedByLocalOrRemoteHost : endReason, endDetail);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.u64 = EventData(ekConnection, handle);
    // If the socket cannot be armed again it would get no more events, so it is finalised with
    // errno.
    if (epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &event) != 0)
        Finalize(*connection, eClosedByLocalOrRemoteHost, errno);
}

void CAsyncTcp64::CPrivate::Deliver(TConnection& connection, const char* bytes, std::size_t count)
{
    // Raw links hand each received chunk to OnData as it is; other links go through the parser,
    // which calls back into this record's overrides under the lock.
    if (connection.linkType == eRawSocket) {
        DeliverData(connection, bytes, count);
        return;
    }
    connection.parser.Feed(bytes, count, connection);
}

// Reports the end once, then forgets the connection. Called only by the thread that holds the
// connection (its worker, or the one accepting it, or Shutdown once the workers are gone).
void CAsyncTcp64::CPrivate::Finalize(TConnection& connection, std::uint32_t observedReason, std::int32_t detail)
{
    // Priority: watchdog, then immediate, then a graceful close ending in end of stream. Example:
    // CloseConnection(h, false) sets graceful; when the peer then closes, recv returns 0 and the
    // reported reason becomes eClosedByLocalHost.
    std::uint32_t reason = observedReason;
    if (connection.closedByWatchdog)
        reason = eEndByWatchdog;
    else if (connection.immediate)
        reason = eClosedByRemoteHost;  // the cut socket's receive fails
    else if (connection.graceful && observedReason == eClosedByLocalOrRemoteHost)
        reason = eClosedByLocalHost;
    // Stopped before the record goes, so a later expiry finds no connection.
    StopWatchdog(connection);
    // The record is moved to a local owner, so connection stays valid through the callback below
    // while its handle already finds nothing.
    auto owned = std::move(connections_[connection.handle]);
    connections_.erase(connection.handle);
    if (connection.client) {
        TAsyncTcp64Error error;
        error.Set(reason, detail);
        const std::string text = GetErrorText(error);
        // The length passed counts the terminating zero; the callback runs with the lock held.
        connection.client->OnDisconnected(connection.context, connection.handle, text.c_str(), text.size() + 1, error);
    }
    // The socket is closed only after the callback; the record is freed when owned goes out of
    // scope.
    close(connection.fd);
}

// Ends the connection from outside its worker: the shut socket wakes the worker (or the worker
// that holds it sees the flag), which finalises it.
void CAsyncTcp64::CPrivate::Cut(TConnection& connection)
{
    connection.closing = true;
    // Shutting both directions makes the next recv return 0 and the socket readable, so the worker
    // that holds it, or the next event, ends it.
    shutdown(connection.fd, SHUT_RDWR);
}

// ---- framing events --------------------------------------------------------------------------

void CAsyncTcp64::CPrivate::OnLinkTypeChanged(TConnection& connection, TLinkType linkType)
{
    connection.linkType = linkType;
    // On a switch to the async socket type the watchdog starts and a first probe goes out at once.
    if (linkType == eQelAsyncSocket) {
        StartWatchdog(connection);
        SendControl(connection, mtWatchdog);
    }
}

void CAsyncTcp64::CPrivate::OnMessageType(TConnection& connection, std::int8_t type)
{
    switch (type) {
    case mtWatchdog:
        SendControl(connection, mtWatchdogResponse);
        break;
    case mtWatchdogResponse:
        // An answer refreshes lastHeard, which is what keeps OnTimerExpired from cutting the
        // connection.
        connection.watchdogState = wsAnswered;
        connection.lastHeard = PlatformMilliseconds();
        break;
    case mtWatchdogDisableRequest:
        connection.watchdogDisabled = true;
        // Disabling is for the connection's lifetime: watchdogDisabled stops any later
        // StartWatchdog.
        StopWatchdog(connection);
        break;
    case mtOtherPartyCapableTest:
        SendIdentification(connection, mtOtherPartyCapableTestResponse);
        break;
    case mtOtherPartyCapableTestResponse:
        connection.peerUnderstandsIdentification = true;
        SendIdentification(connection, mtOtherPartyInformation);
        break;
    default:
        break;  // mtOtherPartyInformation only announces its body; others are dropped
    }
}

bool CAsyncTcp64::CPrivate::OnBody(TConnection& connection, const char* bytes, std::size_t count, bool identification)
{
    if (identification) {
        // An identification that cannot be decoded is only traced; the connection stays open.
        if (!DecodeIdentification(bytes, count, connection.peer))
            Trace(GeneralTrace(), L"CAsyncTcp64: connection %u sent an identification that cannot be read",
                  connection.handle);
        // False once the connection is closing, so a close made inside a callback reaches the
        // parser.
        return !connection.closing;
    }
    DeliverData(connection, bytes, count);
    return !connection.closing;
}

void CAsyncTcp64::CPrivate::OnBodyRefused(TConnection& connection, std::uint32_t length, bool tooLong)
{
    if (tooLong)
        Trace(GeneralTrace(), L"CAsyncTcp64: connection %u announced a body of %u bytes, more than %u: closed",
              connection.handle, length, kMaxBodySize);
    else
        Trace(GeneralTrace(), L"CAsyncTcp64: no memory for a body of %u bytes on connection %u: closed", length,
              connection.handle);
    // A refused body ends the connection at once, reported as eClosedByRemoteHost.
    connection.immediate = true;
    Cut(connection);
}

void CAsyncTcp64::CPrivate::DeliverData(TConnection& connection, const char* bytes, std::size_t count)
{
    // Each chunk or body counts as one message and refreshes lastHeard, so ordinary data also
    // satisfies the watchdog.
    ++connection.messagesReceived;
    connection.lastHeard = PlatformMilliseconds();
    if (connection.client)
        connection.client->OnData(connection.context, connection.handle, bytes, count);
}

void CAsyncTcp64::CPrivate::Send(TConnection& connection, const std::string& bytes)
{
    // Only short control messages and the identification go this way; a socket whose send
    // buffer is full has a peer that does not read, and the watchdog deals with it.
    if (connection.closing)
        return;
    // Non-blocking and without SIGPIPE; on failure nothing is counted and lastSent keeps its old
    // value.
    if (send(connection.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
        return;
    connection.lastSent = PlatformMilliseconds();
    ++connection.messagesSent;
}

void CAsyncTcp64::CPrivate::SendControl(TConnection& connection, std::int8_t type)
{
    // A header of four zero length bytes, then the type: a message with an empty body.
    Send(connection, std::string{'\0', '\0', '\0', '\0', char(type)});
}

void CAsyncTcp64::CPrivate::SendIdentification(TConnection& connection, std::int8_t type)
{
    const std::string body = EncodeIdentification(OwnIdentification());
    const auto size = std::uint32_t(body.size());
    // The body length in four bytes, most significant first, then the type; a body of 300 bytes
    // gives 00 00 01 2C.
    std::string message{char(size >> 24), char(size >> 16), char(size >> 8), char(size), char(type)};
    Send(connection, message + body);
}

// ---- watchdog ------------------------------------------------------------------------------

void CAsyncTcp64::CPrivate::StartWatchdog(TConnection& connection)
{
    // Not started when the interval is zero, the peer disabled it, or a timer already runs; the
    // timer repeats and carries the handle as its value.
    if (watchdogIntervalMs_ == 0 || connection.watchdogDisabled || connection.watchdogTimer)
        return;
    connection.watchdogTimer =
        CTimers::Instance().StartTimer(this, watchdogIntervalMs_, CTimers::tmRepeating, connection.handle);
}

void CAsyncTcp64::CPrivate::StopWatchdog(TConnection& connection)
{
    if (connection.watchdogTimer)
        CTimers::Instance().StopTimer(connection.watchdogTimer);
    // Safe to call twice: the id is cleared whether or not a timer ran.
    connection.watchdogTimer = 0;
}

void CAsyncTcp64::CPrivate::OnTimerExpired(TTimerId, std::uint64_t value)
{
    THold hold(Lock());  // the timer service holds it already; this keeps the rule visible
    auto found = connections_.find(TConnectionHandle(value));
    // A connection already closing is left to its finalisation.
    if (found == connections_.end() || found->second->closing)
        return;
    TConnection& connection = *found->second;
    const std::uint64_t now = PlatformMilliseconds();
    // Ticks alternate: one sends a probe and waits, the next checks; an answer sets wsAnswered, so
    // the tick after it probes again.
    if (connection.watchdogState != wsAwaitingResponse) {
        SendControl(connection, mtWatchdog);
        connection.watchdogState = wsAwaitingResponse;
        return;
    }
    // Example with 10000 ms: accepted at 0 and silent, probed at 10 s, checked at 20 s, and 20000
    // >= 20000 cuts it.
    if (now - connection.lastHeard >= 2ull * watchdogIntervalMs_) {
        Trace(GeneralTrace(), L"CAsyncTcp64: connection %u silent for %llu ms: closed by watchdog", connection.handle,
              static_cast<unsigned long long>(now - connection.lastHeard));
        connection.closedByWatchdog = true;
        Cut(connection);
        return;
    }
    // Not yet silent for two intervals: if nothing was sent for more than an interval, this is
    // traced once per connection.
    if (now - connection.lastSent > watchdogIntervalMs_ && !connection.lateReported) {
        connection.lateReported = true;
        Trace(GeneralTrace(), L"CAsyncTcp64: connection %u answers its watchdog late", connection.handle);
    }
}

void CAsyncTcp64::CPrivate::ClosePort(TPort& port)
{
    // Deregistered before close; fd -1 marks the record closed, which Shutdown's erase_if looks
    // for.
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, port.fd, nullptr);
    close(port.fd);
    port.fd = -1;
}

// ---- the public face -----------------------------------------------------------------------

CAsyncTcp64& CAsyncTcp64::Instance()
{
    static CAsyncTcp64* layer = new CAsyncTcp64;  // used by callbacks until process exit
    return *layer;
}

CAsyncTcp64::CAsyncTcp64() : d_(std::make_unique<CPrivate>()) {}

CAsyncTcp64::~CAsyncTcp64()
{
    // Shutdown does nothing unless the layer is initialised.
    Shutdown();
}

bool CAsyncTcp64::Init(MeasuredCriticalSection* frameworkLock, std::uint32_t watchdogIntervalMs, unsigned threadCount,
                       bool, bool, TAsyncTcp64Error* error)
{
    // Held on the given lock directly, since lock_ is stored only below; the two unnamed flags are
    // ignored.
    CPrivate::THold hold(frameworkLock ? *frameworkLock : FrameworkLock());
    if (d_->state_ != CPrivate::stNotInitialized)
        return Fail(error, eInitAlreadyInitialized);
    // May be null, in which case Lock() falls back to the framework lock.
    d_->lock_ = frameworkLock;
    d_->epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (d_->epollFd_ < 0)
        return Fail(error, eCompletionPortFailed, errno);
    // Registered level-triggered and not one-shot, so one write by Shutdown is seen by every
    // worker.
    d_->wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = EventData(ekWake, 0);
    if (d_->wakeFd_ < 0 || epoll_ctl(d_->epollFd_, EPOLL_CTL_ADD, d_->wakeFd_, &event) != 0) {
        // errno is saved before close can change it.
        const int system = errno;
        if (d_->wakeFd_ >= 0)
            close(d_->wakeFd_);
        close(d_->epollFd_);
        d_->wakeFd_ = d_->epollFd_ = -1;
        return Fail(error, eCompletionPortFailed, system);
    }
    d_->watchdogIntervalMs_ = watchdogIntervalMs;

    // Zero asks for twice the hardware threads, at least 2: 4 hardware threads give 8 workers,
    // never more than 16.
    unsigned count = threadCount ? threadCount : 2 * std::max(1u, std::thread::hardware_concurrency());
    count = std::min(count, kMaxWorkers);
    {
        std::lock_guard lock(d_->workersMutex_);
        d_->workersStarted_ = 0;
    }
    for (unsigned i = 0; i < count; ++i)
        CWorkerThreadPool::Instance().StartThread(&CPrivate::WorkerTask, d_.get(),
                                                  L"CAsyncTcp64::CPrivate::Init(WorkerThread)");
    // The pool drops a task silently when it cannot make a thread: wait to see them all run.
    bool started = false;
    {
        // Waits up to 10 seconds for each started worker to report, with the framework lock
        // released meanwhile.
        CFrameworkLockRelease release;
        std::unique_lock lock(d_->workersMutex_);
        started = d_->workersChanged_.wait_for(lock, std::chrono::seconds(10),
                                               [&] { return d_->workersStarted_ == count; });
    }
    // Set before the check so Shutdown, which acts only on an initialised layer, can stop the
    // workers that did start.
    d_->workerCount_ = count;
    d_->state_ = CPrivate::stInitialized;
    if (!started) {
        Shutdown();
        return Fail(error, eWorkerThreadFailed, 0);
    }
    return true;
}

bool CAsyncTcp64::Listen(IAsyncTcp64Server* server, void* context, int port, TListenHandle* listenHandle,
                         TLinkType linkType, bool, const char* localAddress, int* actualPort, TAsyncTcp64Error* error,
                         unsigned acceptBacklog, unsigned acceptWatermark)
{
    CPrivate::THold hold(d_->Lock());
    if (d_->state_ == CPrivate::stNotInitialized)
        return Fail(error, eNotInitialized);
    if (d_->state_ == CPrivate::stShuttingDown)
        return Fail(error, eShutdownInProgress);
    // Any type after eRawSocket is refused, with its value as detail.
    if (linkType > eRawSocket)
        return Fail(error, eUnknownConnectionType, std::int32_t(linkType));
    // Port 0 is allowed: the system picks one, which actualPort reports.
    if (port < 0 || port > 65535)
        return Fail(error, eBindFailed, EINVAL);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // A null or empty address binds every interface; otherwise it must be a dotted IPv4 address.
    if (localAddress && *localAddress && inet_pton(AF_INET, localAddress, &address.sin_addr) != 1)
        return Fail(error, eBindFailed, EINVAL);

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(error, eOpenSocketFailed, errno);
    // Saves errno before close, closes the socket and fails with the given code.
    const auto failWith = [&](std::uint32_t code) {
        const int system = errno;
        close(fd);
        return Fail(error, code, system);
    };
    // The port can be listened on again while an earlier connection on it is closing; a second
    // listener on a port in use still fails (Linux refuses it while the first one listens).
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        return failWith(eSetSocketOptionFailed);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failWith(eBindFailed);
    // The sanitised numbers go both to listen() and into the record, where they cap accepts per
    // event.
    const TAcceptNumbers numbers = SanitizeAcceptNumbers(acceptBacklog, acceptWatermark);
    if (listen(fd, int(numbers.backlog)) != 0)
        return failWith(eListenFailed);
    socklen_t size = sizeof address;
    // Reads back the bound address, so a request for port 0 learns the port it was given.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);

    auto record = std::make_unique<CPrivate::TPort>();
    record->handle = ++d_->lastHandle_;
    record->fd = fd;
    record->port = ntohs(address.sin_port);
    record->linkType = linkType;
    record->server = server;
    record->context = context;
    record->numbers = numbers;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = EventData(ekPort, record->handle);
    // One-shot: the first worker to take the event accepts, and arms the port again afterwards.
    if (epoll_ctl(d_->epollFd_, EPOLL_CTL_ADD, fd, &event) != 0)
        return failWith(eCompletionPortFailed);
    if (listenHandle)
        *listenHandle = record->handle;
    if (actualPort)
        *actualPort = record->port;
    // The record is stored only once every step has succeeded, so a failure leaves no port behind.
    d_->ports_[record->handle] = std::move(record);
    return true;
}

bool CAsyncTcp64::StopListening(TListenHandle listenHandle, TAsyncTcp64Error* error)
{
    CPrivate::THold hold(d_->Lock());
    if (listenHandle == 0)
        return Fail(error, eInvalidNullHandle);
    auto found = d_->ports_.find(listenHandle);
    if (found == d_->ports_.end())
        return Fail(error, eInvalidHandle);
    CPrivate::TPort& port = *found->second;
    // A worker is accepting on it: flagged now, closed by that worker; the call still reports
    // success.
    if (port.inDispatch) {
        port.stopped = true;  // its worker closes it when the accept loop ends
        return true;
    }
    d_->ClosePort(port);
    d_->ports_.erase(found);
    return true;
}

bool CAsyncTcp64::AttachClient(TConnectionHandle handle, IAsyncTcp64Client* client, void* context,
                               TAsyncTcp64Error* error)
{
    CPrivate::THold hold(d_->Lock());
    CPrivate::TConnection* connection = d_->FindConnection(handle, error);
    if (!connection)
        return false;
    connection->client = client;
    // A null client also clears the context; a connection left without a client at the end of
    // OnAccept is dropped.
    connection->context = client ? context : nullptr;
    return true;
}

bool CAsyncTcp64::CloseConnection(TConnectionHandle handle, bool immediate, TAsyncTcp64Error* error)
{
    CPrivate::THold hold(d_->Lock());
    CPrivate::TConnection* found = d_->FindConnection(handle, error);
    if (!found)
        return false;
    CPrivate::TConnection& connection = *found;
    // A second close fails, except that an immediate close may follow a graceful one.
    if (connection.closing || (connection.graceful && !immediate))
        return Fail(error, eCloseAlreadyInProgress);
    if (immediate) {
        connection.immediate = true;
        d_->Cut(connection);
    } else {
        connection.graceful = true;
        // Graceful: only the write side is shut; the connection stays until the peer ends the
        // stream.
        shutdown(connection.fd, SHUT_WR);
    }
    return true;
}

void CAsyncTcp64::Shutdown()
{
    // Taken once, so both phases use the same lock.
    MeasuredCriticalSection& lock = d_->Lock();
    {
        CPrivate::THold hold(lock);
        if (d_->state_ != CPrivate::stInitialized)
            return;
        d_->state_ = CPrivate::stShuttingDown;
        // Ports in use by a worker are flagged, the others closed; erase_if then removes the
        // closed ones, whose fd is -1.
        for (auto& [handle, port] : d_->ports_) {
            if (port->inDispatch)
                port->stopped = true;
            else
                d_->ClosePort(*port);
        }
        std::erase_if(d_->ports_, [](const auto& entry) { return entry.second->fd < 0; });
        const std::uint64_t one = 1;
        // One write wakes every worker, since the eventfd is never read.
        if (write(d_->wakeFd_, &one, sizeof one) < 0)
            Trace(GeneralTrace(), L"CAsyncTcp64: the workers cannot be woken, error %d", errno);
    }
    {
        // A worker may be waiting for the lock to finish its event.
        CFrameworkLockRelease release;
        std::unique_lock workers(d_->workersMutex_);
        // Waits until every worker has left its loop, with the framework lock released so a worker
        // can finish its event.
        d_->workersChanged_.wait(workers, [&] { return d_->workersRunning_ == 0; });
    }
    CPrivate::THold hold(lock);
    // Closes ports left over from workers that ended while a port was still flagged.
    for (auto& [handle, port] : d_->ports_)
        d_->ClosePort(*port);
    d_->ports_.clear();
    // Finalize erases each record, so the loop ends; with graceful set, a connection without other
    // flags is reported as closed by the local host.
    while (!d_->connections_.empty()) {
        CPrivate::TConnection& connection = *d_->connections_.begin()->second;
        connection.graceful = true;
        d_->Finalize(connection, eClosedByLocalOrRemoteHost, 0);
    }
    close(d_->wakeFd_);
    close(d_->epollFd_);
    d_->wakeFd_ = d_->epollFd_ = -1;
    d_->workerCount_ = 0;
    // Back to the first state, so Init can run again.
    d_->state_ = CPrivate::stNotInitialized;
}

std::size_t CAsyncTcp64::ConnectionCount() const
{
    CPrivate::THold hold(d_->Lock());
    return d_->connections_.size();
}

unsigned CAsyncTcp64::WorkerCount() const
{
    // Read from the atomic without the lock.
    return d_->workerCount_.load();
}

bool CAsyncTcp64::GetAcceptNumbers(TListenHandle handle, TAcceptNumbers* numbers) const
{
    CPrivate::THold hold(d_->Lock());
    auto found = d_->ports_.find(handle);
    if (found == d_->ports_.end())
        return false;
    // The numbers as sanitised by Listen, not as asked for.
    if (numbers)
        *numbers = found->second->numbers;
    return true;
}

bool InitConnectionsModule()
{
    TAsyncTcp64Error error;
    // Uses the framework lock, a 10000 ms watchdog interval and the default worker count.
    if (CAsyncTcp64::Instance().Init(&FrameworkLock(), 10000, 0, false, false, &error))
        return true;
    Trace(GeneralTrace(), L"CAsyncTcp64::Init failed: %s", GetErrorText(error).c_str());
    return false;
}

void ShutdownConnectionsModule()
{
    CAsyncTcp64::Instance().Shutdown();
}

}  // namespace Qel::Ng::Connections
