/*
 * Hands out one shared SSH connection per host and ssh folder, so that every path on the same
 * (user, host, port) reuses the open session. A registry holds only weak pointers, so a connection
 * closes once its last holder lets go, and the next share of that key makes a new one. One mutex
 * guards both the folder and the map. ConnectedSshConnection parses a path, takes the shared
 * connection, and connects only when that needs no question, reporting any failure as text.
 */
#include "SshConnections.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace File {

namespace {

struct TSshRegistry {
    std::mutex mutex;
    std::string folder;
    // Keyed by the host's text and the folder, so the same host seen through two ssh folders gets
    // two connections.
    std::map<std::pair<std::wstring, std::string>, std::weak_ptr<CSshConnection>> open;
};

TSshRegistry& Registry()
{
    static TSshRegistry registry;
    return registry;
}

}  // namespace

void SetSshFolder(std::string folder)
{
    std::lock_guard lock(Registry().mutex);
    Registry().folder = std::move(folder);
}

std::string SshFolder()
{
    std::lock_guard lock(Registry().mutex);
    if (!Registry().folder.empty())
        return Registry().folder;
    const char* home = std::getenv("HOME");
    // With HOME unset this yields "/.ssh".
    return std::string(home ? home : "") + "/.ssh";
}

std::shared_ptr<CSshConnection> ShareSshConnection(const TRemotePath& remote)
{
    // Read before taking the lock, because SshFolder locks the same non-recursive mutex itself.
    const std::string folder = SshFolder();
    TRemotePath host = remote;
    // With the path cleared, every path on one host gives the same key.
    host.path.clear();
    std::lock_guard lock(Registry().mutex);
    auto& slot = Registry().open[{RemoteHostText(host), folder}];
    // An expired entry stays in the map and is filled again here.
    std::shared_ptr<CSshConnection> connection = slot.lock();
    if (!connection) {
        connection = std::make_shared<CSshConnection>(host, folder);
        slot = connection;
    }
    return connection;
}

std::shared_ptr<CSshConnection> ConnectedSshConnection(const std::wstring& remotePath, std::wstring& failure)
{
    const TRemotePathParse parsed = ParseRemotePath(remotePath);
    if (!parsed.ok) {
        failure = parsed.error;
        return nullptr;
    }
    std::shared_ptr<CSshConnection> connection = ShareSshConnection(parsed.remote);
    // A connection lost earlier is made again by its next use, after its back-off.
    if (connection->IsConnected() || !connection->StatusText().empty())
        return connection;
    // Reached only by a connection never tried, with no status text yet.
    const TConnectResult connected = connection->ConnectUnasked();
    if (!connected.Ok()) {
        failure = connected.text;
        return nullptr;
    }
    return connection;
}

}  // namespace File
