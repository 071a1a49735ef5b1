/*
 * Runs the version query's TCP exchange on a worker-pool thread, while the owning object stays
 * with the caller. Start builds a shared TTask holding the host, the limits, an eventfd and the
 * event sink, and hands the pool a heap copy of its pointer. Run resolves the name and tries the
 * addresses with ConnectTo, then Converse sends framed messages and feeds the received bytes to
 * the receive parser. The task's events pointer, outgoing queue and connected flag are shared with
 * Send and Close and touched only under the framework lock. Close clears events and writes the
 * eventfd so that the worker's waits return, and every Deliver checks events before calling out.
 */
#include "VersionConnection.h"

#include "FrameworkLock.h"
#include "ReceiveParser.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Qel::Ng::VersionServer {

using namespace Connections;

// Shared by the owner and the worker thread. It lives until both have dropped their pointer, so
// the worker may finish after Close or after the owner is gone.
struct CVersionConnection::TTask {
    std::string host;
    unsigned short port = 0;
    TLimits limits;
    int wake = -1;  // an eventfd: Send and Close interrupt the task's waits
    // Guarded by the framework lock: null once closed.
    IVersionConnectionEvents* events = nullptr;
    // Set under the lock just before OnConnected; Send refuses until then.
    bool connected = false;
    // Framed messages queued by Send; the worker moves them into its own buffer under the lock.
    std::string outgoing;

    // Runs only when the last owner drops the task, after the worker has stopped polling the
    // eventfd.
    ~TTask()
    {
        if (wake >= 0)
            ::close(wake);
    }
    // Adds one to the eventfd counter. Several wakes before a read add up, and one read clears
    // them all.
    void Wake() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }
};

namespace {

using Clock = std::chrono::steady_clock;
using TTaskPointer = std::shared_ptr<CVersionConnection::TTask>;

// Each byte becomes one wide character without decoding, so only ASCII text comes out as written.
std::wstring WidenBytes(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring SystemText(int error)
{
    return WidenBytes(std::strerror(error));
}

// A 5-byte header: the body length as 4 big-endian bytes, then the type byte. A 3-byte body of
// type t gives 00 00 00 03 t followed by the body.
std::string Framed(std::int8_t type, const std::string& body)
{
    const auto size = std::uint32_t(body.size());
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size), char(type)} + body;
}

// The parser's allocator. A size above kMaxBodySize, or a failed allocation, gives null instead of
// throwing.
char* AllocateResponse(std::size_t size)
{
    return size <= CVersionConnection::kMaxBodySize ? new (std::nothrow) char[size] : nullptr;
}

// Calls tell with the events under the framework lock unless the connection was closed; false
// when it is closed (before or by the call).
template <typename Tell>
bool Deliver(const TTaskPointer& task, Tell&& tell)
{
    // The lock is held across the call, so a Close from another thread waits until tell returns.
    CFrameworkLockGuard lock;
    if (!task->events)
        return false;
    tell(*task->events);
    return task->events != nullptr;
}

bool Closed(const TTaskPointer& task)
{
    CFrameworkLockGuard lock;
    return task->events == nullptr;
}

// The eventfd is non-blocking, so a read with no wake pending returns at once instead of stalling
// the worker.
void DrainWake(const TTaskPointer& task)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(task->wake, &count, sizeof count);
}

// Clamped at 0, so a passed deadline makes poll return at once; a negative timeout would make it
// wait without limit.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// A connected socket, or -1 with the reason (also -1 when the connection was closed meanwhile).
int ConnectTo(const TTaskPointer& task, const addrinfo& address, std::wstring& reason)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        reason = SystemText(errno);
        return -1;
    }
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return fd;
    if (errno != EINPROGRESS) {
        reason = SystemText(errno);
        ::close(fd);
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(task->limits.connectMs);
    for (;;) {
        // Waits for writability, which marks the end of the connect attempt, or for a wake.
        pollfd waits[2] = {{fd, POLLOUT, 0}, {task->wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (waits[1].revents & POLLIN)
            DrainWake(task);
        // Checked after every return from poll, whatever woke it, so a Close stops the attempt
        // within one poll.
        if (Closed(task)) {
            ::close(fd);
            return -1;
        }
        if (waits[0].revents != 0) {
            int error = 0;
            socklen_t size = sizeof error;
            // SO_ERROR holds the outcome of the non-blocking connect; 0 means it succeeded.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
            if (error == 0)
                return fd;
            reason = SystemText(error);
            ::close(fd);
            return -1;
        }
        // Only a poll timeout with the deadline reached ends the attempt. A wake that was not a
        // close just waits again for the time left.
        if (ready == 0 && RemainingMs(deadline) == 0) {
            reason = SystemText(ETIMEDOUT);
            ::close(fd);
            return -1;
        }
    }
}

// The receive parser's events: data messages go to the user, a watchdog is answered.
class CReceiver : public IReceiveEvents {
public:
    explicit CReceiver(const TTaskPointer& task) : task_(task) {}

    void OnLinkTypeChanged(TLinkType) override {}
    // A watchdog is answered with an empty watchdog response, queued in controls and sent by
    // Converse on its next round.
    void OnMessageType(std::int8_t type) override
    {
        if (type == mtWatchdog)
            controls += Framed(mtWatchdogResponse, {});
    }
    // Identification bodies are accepted and dropped, and data bodies go to OnMessage. The result
    // is false once the user has closed, and Converse then returns without OnClosed.
    bool OnBody(const char* bytes, std::size_t count, bool identification) override
    {
        if (identification)
            return true;
        const std::string body(bytes, count);
        open = Deliver(task_, [&](IVersionConnectionEvents& events) { events.OnMessage(body); });
        return open;
    }
    void OnBodyRefused(std::uint32_t, bool) override { refused = true; }

    std::string controls;  // answers to send
    bool open = true;
    bool refused = false;

private:
    const TTaskPointer& task_;
};

// Exchanges messages until either side ends the connection.
void Converse(const TTaskPointer& task, int fd)
{
    CReceiveParser parser(eQelAsyncSocket, AllocateResponse);
    CReceiver receiver(task);
    // A watchdog first: a server that decides the framing by the first header then knows it.
    std::string sending = Framed(mtWatchdog, {});
    // Silence is measured from the last received bytes; sending does not extend it.
    auto silentUntil = Clock::now() + std::chrono::milliseconds(task->limits.silenceMs);
    char buffer[4096];
    for (;;) {
        {
            // Queued requests are taken under the lock and sent outside it, so Send never waits on
            // the socket.
            CFrameworkLockGuard lock;
            if (!task->events)
                return;
            sending += task->outgoing;
            task->outgoing.clear();
        }
        sending += receiver.controls;
        receiver.controls.clear();
        // Sends until the socket would block. The unsent rest stays in sending, and POLLOUT is
        // requested below so that poll returns when there is room.
        while (!sending.empty()) {
            const ssize_t sent = ::send(fd, sending.data(), sending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            if (sent < 0) {
                Deliver(task, [](IVersionConnectionEvents& events) { events.OnClosed(); });
                return;
            }
            sending.erase(0, std::size_t(sent));
        }
        pollfd waits[2] = {{fd, short(POLLIN | (sending.empty() ? 0 : POLLOUT)), 0}, {task->wake, POLLIN, 0}};
        const int ready = ::poll(waits, 2, RemainingMs(silentUntil));
        if (ready < 0 && errno == EINTR)
            continue;
        if (waits[1].revents & POLLIN)
            DrainWake(task);
        // No bytes within silenceMs is treated as the server closing.
        if (ready == 0 && RemainingMs(silentUntil) == 0) {
            Deliver(task, [](IVersionConnectionEvents& events) { events.OnClosed(); });
            return;
        }
        // POLLERR and POLLHUP go on to recv, so that its error or its 0 ends the connection.
        if (!(waits[0].revents & (POLLIN | POLLERR | POLLHUP)))
            continue;
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (received <= 0) {
            Deliver(task, [](IVersionConnectionEvents& events) { events.OnClosed(); });
            return;
        }
        silentUntil = Clock::now() + std::chrono::milliseconds(task->limits.silenceMs);
        parser.Feed(buffer, std::size_t(received), receiver);
        // The user closed during OnMessage; no OnClosed follows a close.
        if (!receiver.open)
            return;
        if (receiver.refused) {
            Deliver(task, [](IVersionConnectionEvents& events) { events.OnClosed(); });
            return;
        }
    }
}

void Run(const TTaskPointer& task)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int code = ::getaddrinfo(task->host.c_str(), std::to_string(task->port).c_str(), &hints, &found);
    if (code != 0) {
        const std::wstring error = WidenBytes(code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code));
        Deliver(task, [&](IVersionConnectionEvents& events) { events.OnResolveFailed(code, error); });
        return;
    }
    std::vector<const addrinfo*> addresses;
    for (const addrinfo* address = found; address; address = address->ai_next)
        addresses.push_back(address);
    // One address at random takes the first turn; the others are tried after it, so that a name
    // with an address the server does not listen on still reaches it.
    const auto first = std::size_t(Clock::now().time_since_epoch().count()) % addresses.size();
    int fd = -1;
    std::wstring reason;
    // Stops at the first connected socket, or when Close comes between attempts; reason keeps the
    // last address's failure.
    for (std::size_t i = 0; i < addresses.size() && fd < 0 && !Closed(task); ++i)
        fd = ConnectTo(task, *addresses[(first + i) % addresses.size()], reason);
    ::freeaddrinfo(found);
    if (fd < 0) {
        Deliver(task, [&](IVersionConnectionEvents& events) { events.OnConnectFailed(reason); });
        return;
    }
    // connected is set inside Deliver, under the lock and only while the connection is open, so
    // Send cannot queue before the connection exists or after Close.
    const bool open = Deliver(task, [&](IVersionConnectionEvents& events) {
        task->connected = true;
        events.OnConnected();
    });
    if (open)
        Converse(task, fd);
    ::close(fd);
}

void RunTask(void* argument)
{
    // Takes ownership of the heap pointer passed by Start, so the worker's reference is released
    // when Run returns.
    const std::unique_ptr<TTaskPointer> task(static_cast<TTaskPointer*>(argument));
    Run(*task);
}

}  // namespace

CVersionConnection::CVersionConnection(TLimits limits) : limits_(limits)
{
}

CVersionConnection::~CVersionConnection()
{
    Close();
}

bool CVersionConnection::Start(const std::string& host, unsigned short port, IVersionConnectionEvents* events,
                               std::wstring& reason)
{
    CFrameworkLockGuard lock;
    // A running task is detached first; its worker stops on its own and delivers nothing more.
    Close();
    if (!events || host.empty()) {
        reason = L"no version server to connect to";
        return false;
    }
    if (!CWorkerThreadPool::Instance().IsRunning()) {
        reason = L"the worker pool is not running";
        return false;
    }
    auto task = std::make_shared<TTask>();
    // Non-blocking so that DrainWake never stalls, and close-on-exec so that the descriptor is not
    // inherited by child processes.
    task->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (task->wake < 0) {
        reason = SystemText(errno);
        return false;
    }
    task->host = host;
    task->port = port;
    task->limits = limits_;
    task->events = events;
    task_ = task;
    // The worker gets its own shared pointer, so the task outlives Close and this object until Run
    // returns.
    CWorkerThreadPool::Instance().StartThread(RunTask, new TTaskPointer(std::move(task)), L"CVersionConnection");
    return true;
}

bool CVersionConnection::Send(const std::string& body)
{
    CFrameworkLockGuard lock;
    if (!task_ || !task_->events || !task_->connected)
        return false;
    // The worker is woken at once and sends the message on its next round.
    task_->outgoing += Framed(mtData, body);
    task_->Wake();
    return true;
}

void CVersionConnection::Close()
{
    CFrameworkLockGuard lock;
    if (!task_)
        return;
    // Cleared before the wake, so that the woken worker finds the connection closed.
    task_->events = nullptr;
    task_->Wake();
    task_.reset();
}

}  // namespace Qel::Ng::VersionServer
