#pragma once
// A file on another machine as a byte source, read over its host's shared SSH connection
// (SshConnections.h) by ranged SFTP reads: a large read keeps several requests in flight, a small
// one asks once. Nothing is copied to this machine. Size and LastChange ask the open handle each
// time, so a growing file's size is current. When the connection is lost, reads fail at once
// (ENOTCONN) until it is made again (by a read once its back-off has passed, or by the monitor;
// never by Open, which the window's thread calls); the file is then opened again by its name.
//
// Identity: SFTP (version 3, which OpenSSH speaks) tells no device or inode. Where the host runs
// commands, `stat -L -c '%d %i' -- PATH` over an exec channel tells them, asked once, when first
// needed. A path QuoteForRemoteShell cannot quote, or a host that runs no command (an SFTP-only
// account), gets an identity made from the host and the path: SourceIsAt holds while the name
// exists, and a file put in the path's place is told only by its being smaller.

#include "ByteSource.h"
#include "SshConnection.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sftp_file_struct;

namespace File {

class CSftpSource final : public IByteSource {
public:
    // The file a canonical remote path (RemotePath.h) names, over a connection that can be made
    // without a question; else the reason, naming the host.
    static TOpenedSource Open(const std::wstring& remotePath);
    static TOpenedSource Open(std::shared_ptr<CSshConnection> connection, const TRemotePath& remote);

    ~CSftpSource() override;
    CSftpSource(const CSftpSource&) = delete;
    CSftpSource& operator=(const CSftpSource&) = delete;

    TReadResult ReadAt(TPosition pos, void* buffer, std::size_t count) override;
    TPosition Size() const override;
    TSourceIdentity Identity() const override;
    std::time_t LastChange() const override;
    // ENOTCONN: "Connection to HOST lost; reconnecting…".
    std::wstring FailureText(int error) const override;

    CSshConnection& Connection() const { return *connection_; }

private:
    CSftpSource(std::shared_ptr<CSshConnection> connection, std::string path);

    // Runs work with a handle open on the live session (opening the file again after a reconnect);
    // false when there is no connection or the file cannot be opened; error then says which.
    bool WithHandle(const std::function<void(sftp_file_struct*)>& work, int& error,
                    CSshConnection::EReconnect reconnect = CSshConnection::EReconnect::eWhenDue) const;
    void CloseHandleLocked() const;

    const std::shared_ptr<CSshConnection> connection_;
    const std::string path_;  // the bytes of the path on the host
    // The handle and the session it was opened on; both only under the connection's mutex.
    mutable TSshSessionRef handleSession_;
    mutable sftp_file_struct* handle_ = nullptr;
    mutable std::once_flag identityOnce_;
    mutable TSourceIdentity identity_;
};

// The errno that matches an SFTP status (ENOENT, EACCES...), EIO for the rest.
int ErrnoOfSftpStatus(int status);

}  // namespace File
