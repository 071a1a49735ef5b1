#include "Monitor.h"

#include "ByteSource.h"
#include "RemotePath.h"
#include "SshConnections.h"
#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

#include <cerrno>
#include <chrono>
#include <utility>

namespace File {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};
// A remote file is asked over its host's connection, which the readers share: once a second.
constexpr std::chrono::milliseconds kRemotePollInterval{1000};

// eCannotTell: the host cannot be reached; eSkipped: a look that failed for a moment on a host
// that is reached (its identity was not had this time).
enum class ELook { eFound, eMissing, eCannotTell, eSkipped };

// The size is asked of the source the readers would read, so that it counts the bytes they hand
// out; opened afresh at every look, as no handle may be kept. A path that cannot be opened as a
// source (missing, a folder, a device) counts as a missing file. The identity is looked at first:
// should another file take the path between the two looks, the next round sees it change. A
// remote file whose host cannot be reached now is neither there nor missing: the round is skipped,
// and the next one after the connection is back goes on from the last size.
ELook Query(const std::wstring& path, TPosition& size, TFileIdentity& identity)
{
    const TFileStatus status = StatusOf(path);
    if (status.error == ENOTCONN)
        return ELook::eCannotTell;
    if (status.error == EAGAIN)
        return ELook::eSkipped;
    if (!status.Exists())
        return ELook::eMissing;
    identity = status.identity;
    const TOpenedSource opened = OpenByteSource(path);
    if (!opened.source)
        return opened.failure.error == ENOTCONN ? ELook::eCannotTell : ELook::eMissing;
    const TPosition now = opened.source->Size();
    if (now < 0)
        return IsSshUrl(path) ? ELook::eCannotTell : ELook::eMissing;
    size = now;
    return ELook::eFound;
}

std::wstring UnreachableText(const TMonitor& monitor)
{
    if (!monitor.connection)
        return L"Cannot reach the host of " + monitor.path;
    const std::wstring status = monitor.connection->StatusText();
    return status.empty() ? L"No connection to " + monitor.connection->HostText() : status;
}

// Reports what a look that reached the file found against the one before. Framework lock held.
void TakeLook(TMonitor& record, bool exists, TPosition newSize, const TFileIdentity& identity)
{
    TMonitor* monitor = &record;
    if (!exists) {
        if (monitor->exists && !monitor->stop.load())
            monitor->client->OnFileChanged(monitor);
        monitor->exists = false;
        monitor->size = 0;
        return;
    }
    const TPosition oldSize = monitor->size;
    // A file made anew under the name (logrotate's move and create, a delete and write) shares
    // no byte position with the old one, whatever its size.
    const bool replaced = monitor->exists && identity != monitor->identity;
    if (replaced && !monitor->stop.load())
        monitor->client->OnFileChanged(monitor);
    else if (newSize > oldSize && !monitor->stop.load())
        monitor->client->OnFileGrown(monitor, oldSize, newSize);
    else if (newSize < oldSize && !monitor->stop.load())
        monitor->client->OnFileChanged(monitor);
    monitor->exists = true;
    monitor->size = newSize;
    monitor->identity = identity;
}

void MonitorTask(std::shared_ptr<TMonitor> record)
{
    TMonitor* monitor = record.get();
    const std::wstring path = monitor->path;
    const auto interval = IsSshUrl(path) ? kRemotePollInterval : kPollInterval;

    monitor->stopEvent.Wait(interval);
    while (!monitor->stop.load()) {
        // A lost connection is made again here, on the worker, as its back-off allows: the looks
        // themselves never connect, since the window's thread makes them too.
        if (monitor->connection)
            monitor->connection->ReconnectIfDue();
        TPosition newSize = 0;
        TFileIdentity identity;
        const ELook look = Query(path, newSize, identity);
        const bool exists = look == ELook::eFound;
        {
            CFrameworkLockGuard lock;
            if (look == ELook::eSkipped) {
                // The next round looks again.
            } else if (look == ELook::eCannotTell) {
                // Nothing is known of the file until the connection is back.
                if (!monitor->unreachable && !monitor->stop.load())
                    monitor->client->OnFileUnreachable(monitor, UnreachableText(*monitor));
                monitor->unreachable = true;
            } else {
                if (std::exchange(monitor->unreachable, false) && !monitor->stop.load())
                    monitor->client->OnFileReachable(monitor);
                TakeLook(*monitor, exists, newSize, identity);
            }
            ++monitor->rounds;
        }
        monitor->stopEvent.Wait(interval);
    }
}

}  // namespace

CMonitorHandle StartMonitor(const std::wstring& path, IMonitor& client)
{
    auto monitor = std::make_shared<TMonitor>();
    monitor->path = path;
    monitor->client = &client;
    if (IsSshUrl(path)) {
        const TRemotePathParse remote = ParseRemotePath(path);
        if (remote.ok)
            monitor->connection = ShareSshConnection(remote.remote);
    }
    // The first look, which reports nothing, is taken here rather than on the worker: a file that
    // appears between the caller's own look and a late first look would otherwise be taken as
    // the starting point and never reported.
    TPosition size = 0;
    monitor->exists = Query(path, size, monitor->identity) == ELook::eFound;
    monitor->size = monitor->exists ? size : 0;
    // Without a thread nothing watches: the handle comes back empty, and the record is not lost.
    if (!StartTask<TMonitor, &MonitorTask>(monitor, L"CMonitor"))
        return {};
    return CMonitorHandle(std::move(monitor));
}

}  // namespace File
