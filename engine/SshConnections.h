#pragma once
// The connections in use, one per (user, host, port) and ssh folder, shared by everything open on
// that host and closed when the last holder lets go. Handing one out never connects: the holder
// calls Connect (a window, to ask what the result needs) or lets OpenByteSource connect with what
// needs no question. A window that connected before opening keeps its handle until the open is
// done, so that the connection it made is the one the open finds.

#include "RemotePath.h"
#include "SshConnection.h"

#include <memory>
#include <string>

namespace File {

// The folder of the ssh configuration, known_hosts and keys for connections made from now on;
// empty: $HOME/.ssh (tests point it at a folder of their own).
void SetSshFolder(std::string folder);
std::string SshFolder();

std::shared_ptr<CSshConnection> ShareSshConnection(const TRemotePath& remote);

// The connection of a remote path, connected if that needs no question; null with the sentence
// in failure when it cannot be had (a bad name, a host key to ask about, a password).
std::shared_ptr<CSshConnection> ConnectedSshConnection(const std::wstring& remotePath, std::wstring& failure);

}  // namespace File
