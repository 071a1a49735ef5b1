#pragma once
// What the host says about a remote path: its kind, size and last change over SFTP, its identity
// (device and inode) from `stat` run on the host, since SFTP does not tell them. Used where a
// local path is looked at with StatusOf, which hands remote paths here. A path whose host cannot
// be reached now reports ENOTCONN: "cannot tell", never "missing".

#include "ByteSource.h"
#include "FileStatus.h"
#include "SshConnection.h"

#include <string>

namespace File {

// The status of a canonical remote path (RemotePath.h).
TFileStatus RemoteStatusOf(const std::wstring& remotePath);

// Device and inode of path on the connection's host, following links; unknown (known false)
// when the host runs no `stat` for us or the path cannot be quoted for its shell.
TSourceIdentity RemoteIdentityOf(CSshConnection& connection, const std::wstring& path);

}  // namespace File
