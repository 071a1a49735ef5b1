#include "RemoteStatus.h"

#include "PathString.h"
#include "RemoteShellQuote.h"
#include "RunOnHost.h"
#include "SftpSource.h"
#include "SshConnections.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace File {

namespace {

EFileKind KindOfSftpType(uint8_t type)
{
    switch (type) {
    case SSH_FILEXFER_TYPE_REGULAR:
        return EFileKind::eRegular;
    case SSH_FILEXFER_TYPE_DIRECTORY:
        return EFileKind::eFolder;
    case SSH_FILEXFER_TYPE_SPECIAL:
        return EFileKind::eDevice;
    default:
        return EFileKind::eOther;
    }
}

}  // namespace

TSourceIdentity RemoteIdentityOf(CSshConnection& connection, const std::wstring& path)
{
    // Without a shell's answer, the name itself stands for the file: a file put in its place is
    // then told only by its being smaller.
    const TSourceIdentity byName{std::hash<std::wstring>{}(connection.HostText() + L":" + path), 0, false, true};
    const std::optional<std::string> quoted = QuoteForRemoteShell(path);
    if (!quoted)
        return byName;
    std::string output;
    unsigned long long device = 0, inode = 0;
    if (RunOnHostForOutput(connection, "stat -L -c '%d %i' -- " + *quoted, output) &&
        std::sscanf(output.c_str(), "%llu %llu", &device, &inode) == 2) {
        connection.NoteCommands(CSshConnection::ECommands::eRun);
        return {device, inode, false, true};
    }
    if (connection.Commands() == CSshConnection::ECommands::eRun)
        return {};  // a passing failure (a missing file, a busy host): no identity this time
    connection.NoteCommands(CSshConnection::ECommands::eRefused);
    return byName;
}

TFileStatus RemoteStatusOf(const std::wstring& remotePath)
{
    TFileStatus status;
    std::wstring failure;
    std::shared_ptr<CSshConnection> connection = ConnectedSshConnection(remotePath, failure);
    if (!connection) {
        status.error = ParseRemotePath(remotePath).ok ? ENOTCONN : EINVAL;
        return status;
    }
    const TRemotePath remote = ParseRemotePath(remotePath).remote;
    const std::string path = Qel::Ng::PathToBytes(remote.path);
    status.error = ENOTCONN;
    connection->Use([&](const TSshSessionRef& session) {
        sftp_attributes attributes = sftp_stat(session->Sftp(), path.c_str());
        if (!attributes) {
            status.error = ErrnoOfSftpStatus(sftp_get_error(session->Sftp()));
            return;
        }
        status.error = 0;
        status.kind = KindOfSftpType(attributes->type);
        status.size = static_cast<TPosition>(attributes->size);
        status.modified = static_cast<std::time_t>(attributes->mtime);
        sftp_attributes_free(attributes);
    }, CSshConnection::EReconnect::eNever);
    if (status.error != 0 && !connection->IsConnected())
        status.error = ENOTCONN;  // the look broke the connection: the file may well be there
    if (status.error == 0) {
        const TSourceIdentity identity = RemoteIdentityOf(*connection, remote.path);
        status.identity = {identity.device, identity.inode};
        // An identity missed for a moment would read as another file: this look tells nothing.
        if (!identity.known)
            status.error = connection->IsConnected() ? EAGAIN : ENOTCONN;
    }
    return status;
}

}  // namespace File
