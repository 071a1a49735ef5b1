#pragma once
// Bounds how long a host may leave a request unanswered. libssh in blocking mode waits for ever
// on a host that keeps the connection open but never answers (a stopped sshd, a suspended peer
// whose kernel still acknowledges), and such waits run under the connection's mutex, some on the
// window's thread. While a CSshWatch lives, one watchdog thread watches its session; when the
// session has gone kSilenceLimit without an answer (CSshSession::NoteAnswered refreshes it), the
// watchdog shuts the session's socket down, so that libssh's wait returns an error and the
// connection is marked lost by the usual path. A network that drops packets is caught by the
// socket's own keep-alive and user timeout (WatchSocket).

#include <chrono>
#include <memory>

namespace File {

class CSshSession;

// How long a host may leave a request unanswered before its connection counts as lost.
inline constexpr std::chrono::milliseconds kSilenceLimit{15000};

// Keep-alive and user timeout on a connected socket, so that the kernel itself gives up on a
// host that the network no longer reaches within about kSilenceLimit.
void WatchSocket(int fd);

// Watches session for as long as it lives; nests (each watch counts).
class CSshWatch {
public:
    explicit CSshWatch(const std::shared_ptr<CSshSession>& session);
    ~CSshWatch();
    CSshWatch(const CSshWatch&) = delete;
    CSshWatch& operator=(const CSshWatch&) = delete;

private:
    std::shared_ptr<CSshSession> session_;
};

}  // namespace File
