#pragma once
// What the host says about a remote path: its kind, size and last change over SFTP, its identity
// (device and inode) from `stat` run on the host, since SFTP does not tell them. Used where a
// local path is looked at with StatusOf, which hands remote paths here. A path whose host cannot
// be reached now reports ENOTCONN, and one whose identity could not be had this time (on a host
// that answers `stat` otherwise) EAGAIN: "cannot tell", never "missing".

#include "ByteSource.h"
#include "FileStatus.h"
#include "SshConnection.h"

#include <string>

namespace File {

// The status of a canonical remote path (RemotePath.h).
TFileStatus RemoteStatusOf(const std::wstring& remotePath);

// Device and inode of path on the connection's host, following links. Where the host runs no
// command for us, or the path cannot be quoted for its shell, an identity made from the host and
// the path; unknown (known false) only when a host that answered before did not answer now.
TSourceIdentity RemoteIdentityOf(CSshConnection& connection, const std::wstring& path);

}  // namespace File
