#include "SshWatchdog.h"

#include "SshConnection.h"
#include "TestHooks.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace File {

namespace {

std::chrono::milliseconds SilenceLimit()
{
    const long long shortened = TestHooks::g_sshSilenceLimitMs.load();
    return shortened > 0 ? std::chrono::milliseconds{shortened} : kSilenceLimit;
}

// The one thread that cuts sessions left unanswered; started by the first watch. It is never
// destroyed: workers of the pool, which are never joined, may still read a remote file while the
// process exits, and would find the watchdog's lists freed under them.
class CWatchdog {
public:
    static CWatchdog& Instance()
    {
        static CWatchdog* const watchdog = new CWatchdog;
        return *watchdog;
    }

    void Add(const std::shared_ptr<CSshSession>& session)
    {
        std::lock_guard lock(mutex_);
        TWatched& watched = watched_[session.get()];
        watched.session = session;
        ++watched.count;
        wake_.notify_one();
    }

    void Remove(CSshSession* session)
    {
        std::lock_guard lock(mutex_);
        auto found = watched_.find(session);
        if (found != watched_.end() && --found->second.count == 0)
            watched_.erase(found);
    }

private:
    struct TWatched {
        std::shared_ptr<CSshSession> session;  // keeps its socket open while the watchdog may cut it
        int count = 0;
    };

    CWatchdog() : thread_([this] { Run(); }) { thread_.detach(); }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto limit = SilenceLimit();
            const auto now = std::chrono::steady_clock::now();
            auto nextLook = now + limit;
            for (auto& [raw, watched] : watched_) {
                const auto silentUntil = watched.session->LastAnswer() + limit;
                if (silentUntil <= now)
                    watched.session->Cut();
                else
                    nextLook = std::min(nextLook, silentUntil);
            }
            wake_.wait_until(lock, nextLook);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<CSshSession*, TWatched> watched_;
    std::thread thread_;  // last: starts once the members above are made
};

}  // namespace

void WatchSocket(int fd)
{
    if (fd < 0)
        return;
    const int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kSilenceLimit).count());
    const int on = 1;
    const int idle = seconds / 3;
    const int interval = seconds / 3;
    const int probes = 3;
    const unsigned userTimeout = static_cast<unsigned>(kSilenceLimit.count());
    // Best effort: a socket that refuses one of these is still watched by the watchdog.
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

CSshWatch::CSshWatch(const std::shared_ptr<CSshSession>& session) : session_(session)
{
    if (!session_)
        return;
    session_->NoteAnswered();  // the silence counts from the request, not from the last one
    CWatchdog::Instance().Add(session_);
}

CSshWatch::~CSshWatch()
{
    if (session_)
        CWatchdog::Instance().Remove(session_.get());
}

}  // namespace File
