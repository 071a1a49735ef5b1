/*
 * Lists the names in a folder, either locally with opendir/readdir or over SFTP on an already
 * shared SSH connection, and sorts each entry into regular, other, or one whose status must be
 * asked for. ListFolder picks the way by whether the path is an SSH URL, and PathInFolder joins a
 * name onto a folder in that same spelling. The remote listing runs inside the connection's Use
 * with reconnection set to never.
 */
#include "FolderListing.h"

#include "PathString.h"
#include "RemotePath.h"
#include "SftpSource.h"
#include "SshConnections.h"

#include <dirent.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cerrno>
#include <memory>

namespace File {

namespace {

TFolderListing ListLocalFolder(const std::wstring& folder)
{
    TFolderListing listing;
    // An empty folder means the current one, so "." is opened in its place.
    const std::string bytes = folder.empty() ? "." : Qel::Ng::PathToBytes(folder);
    // The deleter is closedir, so the directory is closed on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(bytes.c_str()), ::closedir);
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        // Links and DT_UNKNOWN (a file system that does not fill d_type) both go to eAskStatus;
        // directories, including "." and "..", become eOther.
        const EListedKind kind = entry->d_type == DT_REG ? EListedKind::eRegular
                                 : entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN ? EListedKind::eAskStatus
                                                                                         : EListedKind::eOther;
        listing.entries.push_back({Qel::Ng::PathFromBytes(entry->d_name), kind});
    }
    return listing;
}

EListedKind KindOfSftpEntry(uint8_t type)
{
    switch (type) {
    case SSH_FILEXFER_TYPE_REGULAR:
        return EListedKind::eRegular;
    case SSH_FILEXFER_TYPE_SYMLINK:
    case SSH_FILEXFER_TYPE_UNKNOWN:
        return EListedKind::eAskStatus;
    default:
        return EListedKind::eOther;
    }
}

TFolderListing ListRemoteFolder(const TRemotePath& remote)
{
    TFolderListing listing;
    // This stays ENOTCONN when the connection is down and is cleared only once the folder opens.
    listing.error = ENOTCONN;
    const std::shared_ptr<CSshConnection> connection = ShareSshConnection(remote);
    if (!connection->IsConnected())
        return listing;
    const std::string path = Qel::Ng::PathToBytes(remote.path.empty() ? L"." : remote.path);
    connection->Use([&](const TSshSessionRef& session) {
        sftp_dir dir = sftp_opendir(session->Sftp(), path.c_str());
        if (!dir) {
            listing.error = ErrnoOfSftpStatus(sftp_get_error(session->Sftp()));
            return;
        }
        listing.error = 0;
        while (sftp_attributes attributes = sftp_readdir(session->Sftp(), dir)) {
            session->NoteAnswered();  // a large folder over a slow link is no silent host
            listing.entries.push_back({Qel::Ng::PathFromBytes(attributes->name), KindOfSftpEntry(attributes->type)});
            sftp_attributes_free(attributes);
        }
        // sftp_readdir returns null both at the end and on an error, so sftp_dir_eof tells the two
        // apart.
        if (!sftp_dir_eof(dir)) {
            listing.error = ErrnoOfSftpStatus(sftp_get_error(session->Sftp()));
            listing.entries.clear();  // half a listing would read as copies gone
        }
        sftp_closedir(dir);
    }, CSshConnection::EReconnect::eNever);
    // A failure while the link dropped is reported as ENOTCONN, not as the SFTP status.
    if (listing.error != 0 && !connection->IsConnected())
        listing.error = ENOTCONN;
    return listing;
}

}  // namespace

TFolderListing ListFolder(const std::wstring& folder)
{
    if (!IsSshUrl(folder))
        return ListLocalFolder(folder);
    const TRemotePathParse parse = ParseRemotePath(folder);
    if (!parse.ok)
        return {EINVAL, {}};
    return ListRemoteFolder(parse.remote);
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name)
{
    // This is plain concatenation, so the folder must already end in '/', e.g. "/logs/" + "a.log".
    if (!IsSshUrl(folder))
        return folder + name;
    TRemotePath remote = ParseRemotePath(folder).remote;
    remote.path += name;
    return RemotePathText(remote);
}

}  // namespace File
