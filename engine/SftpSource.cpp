#include "SftpSource.h"

#include "PathString.h"
#include "RemoteStatus.h"
#include "SshConnections.h"
#include "SshWatchdog.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>

namespace File {

namespace {

// One request's size: OpenSSH's server answers up to 256 KiB at once, libssh's own reads use
// 32 KiB; 64 KiB keeps the requests few without a server cutting them short.
constexpr std::size_t kRequestBytes = 64 * 1024;
// Requests kept in flight by a large read: enough to fill a link with some latency.
constexpr std::size_t kRequestsInFlight = 16;

}  // namespace

int ErrnoOfSftpStatus(int status)
{
    switch (status) {
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        return ENOENT;
    case SSH_FX_PERMISSION_DENIED:
        return EACCES;
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return ENOTCONN;
    case SSH_FX_FILE_ALREADY_EXISTS:
        return EEXIST;
    case SSH_FX_OP_UNSUPPORTED:
        return ENOTSUP;
    default:
        return EIO;
    }
}

TOpenedSource CSftpSource::Open(const std::wstring& remotePath)
{
    std::wstring failure;
    std::shared_ptr<CSshConnection> connection = ConnectedSshConnection(remotePath, failure);
    if (!connection)
        return {nullptr, {ENOTCONN, failure}};
    return Open(std::move(connection), ParseRemotePath(remotePath).remote);
}

TOpenedSource CSftpSource::Open(std::shared_ptr<CSshConnection> connection, const TRemotePath& remote)
{
    std::unique_ptr<CSftpSource> source(new CSftpSource(connection, Qel::Ng::PathToBytes(remote.path)));
    int error = 0;
    sftp_attributes attributes = nullptr;
    const bool opened = source->WithHandle([&](sftp_file_struct* handle) { attributes = sftp_fstat(handle); }, error,
                                           CSshConnection::EReconnect::eNever);
    if (!opened) {
        const std::wstring where = connection->HostText() + L":" + remote.path;
        if (error == ENOTCONN)
            return {nullptr, {error, connection->StatusText().empty() ? L"No connection to " + connection->HostText() + L"."
                                                                   : connection->StatusText()}};
        return {nullptr, {error, where + L": " + ErrorText(error)}};
    }
    const bool regular = attributes && attributes->type == SSH_FILEXFER_TYPE_REGULAR;
    const bool folder = attributes && attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
    if (attributes)
        sftp_attributes_free(attributes);
    if (!regular) {
        const int refusal = folder ? EISDIR : ENODEV;
        return {nullptr, {refusal, connection->HostText() + L":" + remote.path + L": " + ErrorText(refusal)}};
    }
    return {std::move(source), {}};
}

CSftpSource::CSftpSource(std::shared_ptr<CSshConnection> connection, std::string path)
    : connection_(std::move(connection)), path_(std::move(path))
{
}

CSftpSource::~CSftpSource()
{
    std::lock_guard lock(connection_->Mutex());
    CloseHandleLocked();
}

void CSftpSource::CloseHandleLocked() const
{
    if (handle_) {
        // On a session that was lost the close cannot be sent; libssh then only frees the handle.
        // The close waits for the host's answer, which a silent host must not make endless.
        const CSshWatch watch(handleSession_);
        sftp_close(handle_);
        handle_ = nullptr;
    }
    handleSession_.reset();
}

bool CSftpSource::WithHandle(const std::function<void(sftp_file_struct*)>& work, int& error,
                             CSshConnection::EReconnect reconnect) const
{
    error = 0;
    const bool used = connection_->Use([&](const TSshSessionRef& session) {
        if (handle_ && handleSession_ != session)
            CloseHandleLocked();
        if (!handle_) {
            handle_ = sftp_open(session->Sftp(), path_.c_str(), O_RDONLY, 0);
            if (!handle_) {
                error = ErrnoOfSftpStatus(sftp_get_error(session->Sftp()));
                return;
            }
            handleSession_ = session;
        }
        work(handle_);
    }, reconnect);
    // A request that broke the connection says so, not how the broken request ended.
    if (!used || (error != 0 && !connection_->IsConnected()))
        error = ENOTCONN;
    return error == 0;
}

TReadResult CSftpSource::ReadAt(TPosition pos, void* buffer, std::size_t count)
{
    TReadResult result;
    auto* out = static_cast<char*>(buffer);
    int error = 0;
    WithHandle(
        [&](sftp_file_struct* handle) {
            sftp_file file = handle;
            while (result.bytes < count) {
                const std::size_t left = count - result.bytes;
                if (sftp_seek64(file, static_cast<uint64_t>(pos) + result.bytes) != 0) {
                    result.error = EIO;
                    return;
                }
                if (left <= kRequestBytes) {
                    const ssize_t got = sftp_read(file, out + result.bytes, left);
                    if (got < 0)
                        result.error = ErrnoOfSftpStatus(sftp_get_error(handleSession_->Sftp()));
                    if (got <= 0)
                        return;
                    handleSession_->NoteAnswered();
                    result.bytes += static_cast<std::size_t>(got);
                    continue;
                }
                // Several requests at once; each is answered in order. A short answer before the
                // last (the server's choice, or the end of the file) ends the batch there, and
                // the answers after it are taken and dropped.
                struct TRequest {
                    int id;
                    std::size_t bytes;
                };
                std::deque<TRequest> requests;
                std::size_t asked = 0;
                while (requests.size() < kRequestsInFlight && asked < left) {
                    const std::size_t bytes = std::min(kRequestBytes, left - asked);
                    const int id = sftp_async_read_begin(file, static_cast<uint32_t>(bytes));
                    if (id < 0)
                        break;
                    requests.push_back({id, bytes});
                    asked += bytes;
                }
                if (requests.empty()) {
                    result.error = EIO;
                    return;
                }
                const std::size_t batchStart = result.bytes;
                bool cut = false;
                for (const TRequest& request : requests) {
                    if (cut) {
                        // libssh answers nothing more on a handle it saw end, and would leave
                        // the rest of the answers queued for ever: take them.
                        file->eof = 0;
                        std::string dropped(request.bytes, '\0');
                        sftp_async_read(file, dropped.data(), static_cast<uint32_t>(request.bytes), static_cast<uint32_t>(request.id));
                        continue;
                    }
                    const int got = sftp_async_read(file, out + result.bytes, static_cast<uint32_t>(request.bytes),
                                                    static_cast<uint32_t>(request.id));
                    if (got < 0) {
                        result.error = ErrnoOfSftpStatus(sftp_get_error(handleSession_->Sftp()));
                        return;
                    }
                    handleSession_->NoteAnswered();  // a long read that goes on is no silent host
                    result.bytes += static_cast<std::size_t>(got);
                    if (static_cast<std::size_t>(got) < request.bytes)
                        cut = true;
                }
                if (result.bytes == batchStart)
                    return;  // nothing came: a size that cannot be read (as /proc's files say) ends it
                if (cut && result.bytes < count) {
                    // A short answer at the end of the file ends the read; elsewhere go on.
                    sftp_attributes attributes = sftp_fstat(file);
                    const bool atEnd = !attributes || static_cast<TPosition>(attributes->size) <= pos + static_cast<TPosition>(result.bytes);
                    if (attributes)
                        sftp_attributes_free(attributes);
                    if (atEnd)
                        return;
                }
            }
        },
        error);
    if (error != 0 && result.error == 0)
        result.error = error;
    // A read that broke the connection says so, not how the broken request ended.
    if (result.error != 0 && !connection_->IsConnected())
        result.error = ENOTCONN;
    return result;
}

TPosition CSftpSource::Size() const
{
    TPosition size = -1;
    int error = 0;
    WithHandle(
        [&](sftp_file_struct* handle) {
            if (sftp_attributes attributes = sftp_fstat(handle)) {
                size = static_cast<TPosition>(attributes->size);
                sftp_attributes_free(attributes);
            }
        },
        error);
    return size;
}

std::time_t CSftpSource::LastChange() const
{
    std::time_t changed = 0;
    int error = 0;
    WithHandle(
        [&](sftp_file_struct* handle) {
            if (sftp_attributes attributes = sftp_fstat(handle)) {
                changed = static_cast<std::time_t>(attributes->mtime);
                sftp_attributes_free(attributes);
            }
        },
        error);
    return changed;
}

std::wstring CSftpSource::FailureText(int error) const
{
    if (error != ENOTCONN)
        return connection_->HostText() + L": " + ErrorText(error);
    const std::wstring status = connection_->StatusText();
    return status.empty() ? L"Connection to " + connection_->HostText() + L" lost; reconnecting\u2026" : status;
}

TSourceIdentity CSftpSource::Identity() const
{
    std::call_once(identityOnce_, [&] { identity_ = RemoteIdentityOf(*connection_, Qel::Ng::PathFromBytes(path_)); });
    return identity_;
}

}  // namespace File
