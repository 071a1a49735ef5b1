#include "Monitor.h"

#include "FileStatus.h"
#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

#include <chrono>

namespace File {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// A failing query counts as a missing file.
bool QuerySize(const std::wstring& path, TPosition& size)
{
    const TFileStatus status = StatusOf(path);
    if (!status.Exists())
        return false;
    size = status.size;
    return true;
}

void MonitorTask(void* argument)
{
    auto* monitor = static_cast<TMonitor*>(argument);
    const std::wstring path = monitor->path;

    monitor->stopEvent.Wait(kPollInterval);
    while (!monitor->stop.load()) {
        TPosition newSize = 0;
        const bool exists = QuerySize(path, newSize);
        {
            CFrameworkLockGuard lock;
            if (!exists) {
                if (monitor->exists && !monitor->stop.load())
                    monitor->client->OnFileChanged(monitor, monitor->context);
                monitor->exists = false;
                monitor->size = 0;
            } else {
                const TPosition oldSize = monitor->size;
                if (newSize > oldSize && !monitor->stop.load())
                    monitor->client->OnFileGrown(monitor, monitor->context, oldSize, newSize);
                else if (newSize < oldSize && !monitor->stop.load())
                    monitor->client->OnFileChanged(monitor, monitor->context);
                monitor->exists = true;
                monitor->size = newSize;
            }
            ++monitor->rounds;
        }
        monitor->stopEvent.Wait(kPollInterval);
    }
    // Freed under the framework lock: a client stopping the monitor holds it while it signals
    // stopEvent, so the record cannot vanish under its hands.
    CFrameworkLockGuard lock;
    delete monitor;
}

}  // namespace

void StartMonitor(const std::wstring& path, IMonitor* client, void* context, TMonitor** monitorHandle)
{
    auto* monitor = new TMonitor;
    monitor->path = path;
    monitor->client = client;
    monitor->context = context;
    // The first look, which reports nothing, is taken here rather than on the worker: a file that
    // appears between the caller's own look and a late first look would otherwise be taken as
    // the starting point and never reported.
    TPosition size = 0;
    monitor->exists = QuerySize(path, size);
    monitor->size = monitor->exists ? size : 0;
    if (monitorHandle)
        *monitorHandle = monitor;
    CWorkerThreadPool::Instance().StartThread(&MonitorTask, monitor, L"CMonitor");
}

void StopMonitor(TMonitor*& monitorHandle)
{
    if (!monitorHandle)
        return;
    CFrameworkLockGuard lock;
    monitorHandle->stop.store(true);
    monitorHandle->stopEvent.Set();
    monitorHandle = nullptr;
}

}  // namespace File
