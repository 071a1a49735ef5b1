#pragma once
// One SSH connection to one (user, host, port), with its SFTP session, shared by every file open
// on that host (SshConnections.h hands them out). It connects as the user's ssh would: the ssh
// configuration (Host, HostName, User, Port, IdentityFile), the agent and the keys, the
// known_hosts file checked. Connect never asks anybody: it returns what it needs (a host key to
// accept, a password) as a result, so that a window can ask on its own thread and call again; no
// worker ever waits for the window. libssh sessions are not thread-safe: every use of the session
// goes through Use, which holds the connection's mutex. A lost connection is connected again by
// a worker's use (a read, the monitor) once its back-off (0.5 s, doubling up to 30 s) has passed;
// until then uses fail at once, and StatusText says that the connection is being made again.
// Only Connect with answers connects at once whatever failed before.

#include "RemotePath.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct ssh_session_struct;
struct sftp_session_struct;

namespace File {

enum class EConnectState {
    eConnected,
    eUnknownHostKey,   // the host's key is not in known_hosts: ask, then connect again accepting it
    eHostKeyChanged,   // known_hosts holds another key for the host: refused, nothing was sent
    eSecretNeeded,     // neither the agent nor a key without passphrase was taken: ask, call again
    eSecretRefused,    // the password or passphrase given was not accepted
    eFailed,           // no connection (name, network, no SFTP on the host): the text says why
};

struct TConnectResult {
    EConnectState state = EConnectState::eFailed;
    std::wstring text;         // a sentence for the user, naming the host; empty when connected
    std::wstring fingerprint;  // "SHA256:..." of the host's key, with the two host-key states
    bool Ok() const { return state == EConnectState::eConnected; }
};

// What the user answered to an earlier result. Held only for the one attempt it is passed to.
struct TConnectAnswers {
    // The fingerprint the user accepted; the key is written into known_hosts only when the host
    // shows that very key.
    std::wstring acceptFingerprint;
    // A password, or the passphrase of a key; never stored, logged or traced.
    std::string secret;
};

// The open sessions of one connection, valid while a Use runs. A session outlives the connection
// it was lost on until every handle made on it is gone (TSshSessionRef).
class CSshSession;
using TSshSessionRef = std::shared_ptr<CSshSession>;

class CSshSession {
public:
    CSshSession(ssh_session_struct* session, sftp_session_struct* sftp) : session_(session), sftp_(sftp) {}
    ~CSshSession();
    CSshSession(const CSshSession&) = delete;
    CSshSession& operator=(const CSshSession&) = delete;
    ssh_session_struct* Ssh() const { return session_; }
    sftp_session_struct* Sftp() const { return sftp_; }
    // The SFTP session made on this session, freed with it.
    void AdoptSftp(sftp_session_struct* sftp) { sftp_ = sftp; }
    // The connected socket, set once before the session is shared; the watchdog cuts it. A copy
    // of it is held, so that a cut never reaches a descriptor that libssh closed and the system
    // gave to another file.
    void SetSocket(int fd);

    // The host answered (or a request began): a long wait counts from here (SshWatchdog.h).
    void NoteAnswered() { lastAnswer_.store(std::chrono::steady_clock::now().time_since_epoch().count()); }
    std::chrono::steady_clock::time_point LastAnswer() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastAnswer_.load()));
    }
    // Shuts the socket down so that a wait on it returns an error: the host left it unanswered.
    void Cut() const;

private:
    ssh_session_struct* session_;
    sftp_session_struct* sftp_;
    int fd_ = -1;
    std::atomic<std::chrono::steady_clock::rep> lastAnswer_{0};
};

class CSshConnection {
public:
    // sshFolder: the folder of config, known_hosts and the keys ($HOME/.ssh normally).
    CSshConnection(TRemotePath target, std::string sshFolder);
    ~CSshConnection();
    CSshConnection(const CSshConnection&) = delete;
    CSshConnection& operator=(const CSshConnection&) = delete;

    // Connects unless connected; the result says what is missing when it cannot.
    TConnectResult Connect(const TConnectAnswers& answers = {});
    // Connects with nothing answered, as opening and looking at a file do: after a failure not
    // again before its back-off has passed (the last result meanwhile), so that a host waiting
    // for a question is not connected to at every look.
    TConnectResult ConnectUnasked();

    // Runs work with the live session under the mutex, connecting again first when the connection
    // was lost and its back-off has passed (unless told not to: the looks the window's thread
    // makes never wait for a connection); false (work not run) when there is no connection.
    // After work, a session that broke is marked lost.
    enum class EReconnect { eWhenDue, eNever };
    bool Use(const std::function<void(const TSshSessionRef&)>& work, EReconnect reconnect = EReconnect::eWhenDue);
    // Connects again if the connection was lost and its back-off has passed (a worker's call).
    void ReconnectIfDue();
    // The mutex Use holds, for the handles made on a session that must be closed outside Use.
    std::mutex& Mutex() { return mutex_; }

    bool IsConnected() const;
    // "Connection to HOST lost; reconnecting…" while lost; else empty.
    std::wstring StatusText() const;
    // What the last unasked attempt met (on opening, or connecting again after a loss: a host key
    // to ask about, a changed one, a password now needed, no route): a window may show it beside
    // StatusText, or ask and call Connect.
    TConnectResult LastUnaskedResult() const;
    // "user@host:port" as typed, for sentences.
    const std::wstring& HostText() const { return hostText_; }
    const TRemotePath& Target() const { return target_; }

    // Drops the connection as a lost one (tests; a window's "reconnect now").
    void MarkLost();

    // Whether the host has run a command for us (RunOnHost): unknown until the first try; a host
    // that has run one once is taken to run them, so a later failure is a passing one.
    enum class ECommands { eUnknown, eRun, eRefused };
    ECommands Commands() const { return commands_.load(); }
    void NoteCommands(ECommands commands) { commands_.store(commands); }

private:
    TConnectResult ConnectLocked(const TConnectAnswers& answers);
    void MarkLostLocked();
    void ReconnectIfDueLocked();
    TConnectResult ConnectUnaskedLocked();

    const TRemotePath target_;
    const std::string sshFolder_;
    const std::wstring hostText_;
    mutable std::mutex mutex_;
    TSshSessionRef session_;  // null while not connected
    bool lost_ = false;       // connected once, then lost: reconnect on use
    std::chrono::milliseconds backOff_{0};
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::atomic<ECommands> commands_{ECommands::eUnknown};
    TConnectResult lastAttempt_;  // of ConnectUnaskedLocked
};

}  // namespace File
