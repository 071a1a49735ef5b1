/*
 * Makes and keeps one SSH connection with SFTP, guarded by a single mutex. ConnectLocked builds a
 * session step by step (options, connect, host key check, login, SFTP start) and stores it in
 * session_ only when every step succeeded, so a failed attempt leaves the connection unconnected
 * and frees what it made. Use runs work on the stored session; if the session broke,
 * MarkLostLocked drops it and starts the back-off. ConnectUnaskedLocked then tries again only once
 * nextAttempt_ has passed, doubling the wait after each failure, while Connect with answers
 * ignores that wait.
 */
#include "SshConnection.h"

#include "PathString.h"
#include "SshWatchdog.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <algorithm>
#include <cstring>  // explicit_bzero
#include <filesystem>

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <sys/socket.h>

namespace File {

namespace {

// Back-off bounds for unasked reconnects: 500 ms after a loss, doubled after each failure up to 30
// s. The connect timeout is a long in seconds, as SSH_OPTIONS_TIMEOUT takes it.
constexpr std::chrono::milliseconds kFirstBackOff{500};
constexpr std::chrono::milliseconds kLongestBackOff{30000};
constexpr long kConnectTimeoutSeconds = 15;

std::wstring Wide(const char* text) { return Qel::Ng::PathFromBytes(text ? text : ""); }

// The SHA256 fingerprint of the host's key, as ssh prints it; empty when it cannot be had.
std::wstring HostKeyFingerprint(ssh_session session)
{
    // Once fetched, the key is freed on every path; the hash is freed only when it was made, after
    // printing.
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK)
        return {};
    unsigned char* hash = nullptr;
    size_t length = 0;
    std::wstring text;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == SSH_OK) {
        char* printed = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
        text = Wide(printed);
        ssh_string_free_char(printed);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return text;
}

// The host as known_hosts names it: "host", or "[host]:port" on another port than 22.
std::wstring KnownHostsName(const TRemotePath& target)
{
    // Port 0 means none was given: target db on 2222 gives "[db]:2222", and on 0 or 22 just "db".
    if (target.port == 0 || target.port == 22)
        return target.host;
    return L"[" + target.host + L"]:" + std::to_wstring(target.port);
}

// Options for the target, from the user's ssh configuration first; what the name itself says
// (user, port) wins over the configuration.
bool SetOptions(ssh_session session, const TRemotePath& target, const std::string& sshFolder)
{
    // The host is set before the config is parsed so that its Host blocks match. User and port
    // from the name are set afterwards, so they override the config's.
    const std::string host = Qel::Ng::PathToBytes(target.host);
    const long timeout = kConnectTimeoutSeconds;
    if (ssh_options_set(session, SSH_OPTIONS_HOST, host.c_str()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_SSH_DIR, sshFolder.c_str()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &timeout) != SSH_OK)
        return false;
    // Requests are small and answered one after another: without this, each short write after
    // another waits for the host's delayed acknowledgement (tens of milliseconds).
    const int noDelay = 1;
    ssh_options_set(session, SSH_OPTIONS_NODELAY, &noDelay);
    const std::string knownHosts = sshFolder + "/known_hosts";
    ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    if (ssh_options_parse_config(session, nullptr) != SSH_OK)
        return false;
    if (!target.user.empty()) {
        const std::string user = Qel::Ng::PathToBytes(target.user);
        ssh_options_set(session, SSH_OPTIONS_USER, user.c_str());
    }
    if (target.port != 0) {
        const unsigned port = target.port;
        ssh_options_set(session, SSH_OPTIONS_PORT, &port);
    }
    return true;
}

// explicit_bzero zeroes the bytes in a way the compiler may not drop as a dead store, before clear
// empties the string.
void Wipe(std::string& secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

// The SFTP session is freed before the SSH session it runs on. The socket closed last is this
// object's own duplicate, not libssh's.
CSshSession::~CSshSession()
{
    if (sftp_)
        sftp_free(sftp_);
    if (session_) {
        ssh_disconnect(session_);
        ssh_free(session_);
    }
    if (fd_ >= 0)
        close(fd_);
}

// Only the first valid descriptor is duplicated, with close-on-exec. If fcntl fails, fd_ stays -1
// and Cut does nothing.
void CSshSession::SetSocket(int fd)
{
    if (fd >= 0 && fd_ < 0)
        fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// shutdown rather than close: the descriptor stays valid while libssh's pending wait on it fails.
void CSshSession::Cut() const
{
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
}

CSshConnection::CSshConnection(TRemotePath target, std::string sshFolder)
    : target_(std::move(target)), sshFolder_(std::move(sshFolder)), hostText_(RemoteHostText(target_))
{
}

CSshConnection::~CSshConnection() = default;

// When already connected, the answers go unused; otherwise it connects now, whatever nextAttempt_
// says.
TConnectResult CSshConnection::Connect(const TConnectAnswers& answers)
{
    std::lock_guard lock(mutex_);
    if (session_)
        return {EConnectState::eConnected, {}, {}};
    return ConnectLocked(answers);
}

TConnectResult CSshConnection::ConnectLocked(const TConnectAnswers& answers)
{
    // TWipe's destructor wipes the copy on every return below, the early failures included.
    std::string secret = answers.secret;  // wiped on every way out
    struct TWipe {
        std::string& text;
        ~TWipe() { Wipe(text); }
    } wipe{secret};

    ssh_session raw = ssh_new();
    if (!raw)
        return {EConnectState::eFailed, L"Could not start an SSH session for " + hostText_ + L".", {}};
    // Wrapping raw at once lets each failure return free it through ~CSshSession; session_ takes
    // it only at the end.
    auto session = std::make_shared<CSshSession>(raw, nullptr);
    auto failed = [&](const std::wstring& what) {
        return TConnectResult{EConnectState::eFailed, what + L" " + Wide(ssh_get_error(raw)), {}};
    };
    if (!SetOptions(raw, target_, sshFolder_))
        return failed(L"The ssh configuration for " + hostText_ + L" could not be used:");
    if (ssh_connect(raw) != SSH_OK)
        return failed(L"Could not connect to " + hostText_ + L":");
    session->SetSocket(ssh_get_fd(raw));
    WatchSocket(ssh_get_fd(raw));
    // The connect timeout ends with the connect: a host that stops answering while keys are
    // checked or SFTP starts is cut as one that stops answering a read.
    const CSshWatch watch(session);

    // The fingerprint is read before the check so that both the unknown-key and changed-key
    // results can show it.
    const std::wstring fingerprint = HostKeyFingerprint(raw);
    switch (ssh_session_is_known_server(raw)) {
    case SSH_KNOWN_HOSTS_OK:
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        return {EConnectState::eHostKeyChanged,
                L"The host key of " + hostText_ + L" has changed (it now shows " + fingerprint +
                    L"). Someone may be intercepting the connection, so nothing was read. If the key was "
                    L"changed on purpose, remove the old one from known_hosts (ssh-keygen -R " +
                    KnownHostsName(target_) + L").",
                fingerprint};
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        // The key is accepted only when the user's answer equals the fingerprint shown now; a
        // different or empty one asks again.
        if (fingerprint.empty() || answers.acceptFingerprint != fingerprint)
            return {EConnectState::eUnknownHostKey,
                    L"The authenticity of " + hostText_ + L" cannot be established: its key has the fingerprint " +
                        fingerprint + L" and is not yet known.",
                    fingerprint};
        {
            std::error_code ignored;  // a folder that cannot be made is said by the write below
            std::filesystem::create_directories(sshFolder_, ignored);
        }
        if (ssh_session_update_known_hosts(raw) != SSH_OK)
            return failed(L"The key of " + hostText_ + L" could not be written into known_hosts:");
        break;
    default:
        return failed(L"The known hosts could not be read for " + hostText_ + L":");
    }

    // Login tries none first, then the agent and keys (with secret as passphrase), then secret as
    // password, each only if the host lists that method. A success on none leaves methods 0.
    int auth = ssh_userauth_none(raw, nullptr);
    const int methods = auth == SSH_AUTH_SUCCESS ? 0 : ssh_userauth_list(raw, nullptr);
    if (auth != SSH_AUTH_SUCCESS && (methods & SSH_AUTH_METHOD_PUBLICKEY))
        auth = ssh_userauth_publickey_auto(raw, nullptr, secret.empty() ? nullptr : secret.c_str());
    if (auth != SSH_AUTH_SUCCESS && !secret.empty() && (methods & SSH_AUTH_METHOD_PASSWORD))
        auth = ssh_userauth_password(raw, nullptr, secret.c_str());
    if (auth == SSH_AUTH_ERROR)
        return failed(L"Logging in to " + hostText_ + L" failed:");
    // Denied or partial. If a secret was given, it was refused; with none given, a host offering
    // neither key nor password cannot be served, and otherwise the window should ask for one.
    if (auth != SSH_AUTH_SUCCESS) {
        if (!secret.empty())
            return {EConnectState::eSecretRefused,
                    hostText_ + L" did not accept the password or passphrase.", {}};
        if (!(methods & (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY)))
            return {EConnectState::eFailed,
                    hostText_ + L" offers no way of logging in that this program knows (key or password).", {}};
        return {EConnectState::eSecretNeeded,
                hostText_ + L" did not take any of your keys: it needs a password, or the passphrase of your key.",
                {}};
    }

    sftp_session sftp = sftp_new(raw);
    if (!sftp)
        return failed(L"Could not open SFTP on " + hostText_ + L":");
    // The SFTP session is adopted before sftp_init so that a failed init frees it with the
    // session.
    session->AdoptSftp(sftp);
    if (sftp_init(sftp) != SSH_OK)
        return failed(hostText_ + L" offers no SFTP, which reading its files needs:");
    // Storing session_ last keeps IsConnected false until every step has passed; the back-off
    // restarts from zero.
    session_ = std::move(session);
    lost_ = false;
    backOff_ = std::chrono::milliseconds{0};
    return {EConnectState::eConnected, {}, fingerprint};
}

TConnectResult CSshConnection::ConnectUnaskedLocked()
{
    if (session_)
        return {EConnectState::eConnected, {}, {}};
    // Within the back-off, the previous result is returned without touching the network.
    if (std::chrono::steady_clock::now() < nextAttempt_)
        return lastAttempt_;
    lastAttempt_ = ConnectLocked({});
    if (!lastAttempt_.Ok()) {
        // On a first failure, 0 doubled clamps to 500 ms. After a loss, 500 becomes 1000, then
        // 2000, and so on, until 32000 is clamped to 30000.
        backOff_ = std::clamp(backOff_ * 2, kFirstBackOff, kLongestBackOff);
        nextAttempt_ = std::chrono::steady_clock::now() + backOff_;
    }
    return lastAttempt_;
}

TConnectResult CSshConnection::ConnectUnasked()
{
    std::lock_guard lock(mutex_);
    return ConnectUnaskedLocked();
}

void CSshConnection::ReconnectIfDueLocked()
{
    // Only a connection lost after being made reconnects here; one that was never connected waits
    // for ConnectUnasked or Connect.
    if (lost_)
        ConnectUnaskedLocked();
}

void CSshConnection::ReconnectIfDue()
{
    std::lock_guard lock(mutex_);
    ReconnectIfDueLocked();
}

bool CSshConnection::Use(const std::function<void(const TSshSessionRef&)>& work, EReconnect reconnect)
{
    std::lock_guard lock(mutex_);
    // eNever lets the window's thread use only a session that is already there, never starting a
    // connect.
    if (reconnect == EReconnect::eWhenDue)
        ReconnectIfDueLocked();
    if (!session_)
        return false;
    {
        const CSshWatch watch(session_);
        work(session_);
    }
    ssh_session raw = session_->Ssh();
    // A broken session is dropped here, under the same lock, so the next Use sees no session and
    // fails at once until the back-off passes.
    if (!ssh_is_connected(raw) || ssh_get_error_code(raw) == SSH_FATAL)
        MarkLostLocked();
    return true;
}

bool CSshConnection::IsConnected() const
{
    std::lock_guard lock(mutex_);
    return session_ != nullptr;
}

TConnectResult CSshConnection::LastUnaskedResult() const
{
    std::lock_guard lock(mutex_);
    return lastAttempt_;
}

std::wstring CSshConnection::StatusText() const
{
    std::lock_guard lock(mutex_);
    return lost_ && !session_ ? L"Connection to " + hostText_ + L" lost; reconnecting\u2026" : std::wstring();
}

void CSshConnection::MarkLost()
{
    std::lock_guard lock(mutex_);
    if (session_)
        MarkLostLocked();
}

void CSshConnection::MarkLostLocked()
{
    // Resetting drops only this reference; a session still held by open handles lives until they
    // let go of it.
    session_.reset();
    lost_ = true;
    backOff_ = kFirstBackOff;
    nextAttempt_ = std::chrono::steady_clock::now() + backOff_;
}

}  // namespace File
