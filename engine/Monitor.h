#pragma once
// Watches one file by path ("CMonitor" task): its source's size and which file the path leads to,
// every 50 ms (a remote file every second, over its host's connection; a round in which the host
// cannot be reached tells nothing, so a lost connection is neither shrinking nor disappearance), no
// handle kept open, so the writer may move, rename or delete the file at will.
// Growth is reported with OnFileGrown; shrinking, disappearance, and another file taking the
// path's place (whatever its size) with OnFileChanged, each on the task's thread under the framework
// lock and never after the client reset its handle (which takes the framework lock); the task
// ends within its current step. The caller of StartMonitor stores the handle under the framework
// lock.

#include "Event.h"
#include "FileStatus.h"
#include "LineFile.h"
#include "SshConnection.h"
#include "TaskHandle.h"

#include <atomic>
#include <memory>
#include <string>

namespace File {

class IMonitor;

struct TMonitor {
    std::atomic<bool> stop{false};  // set by Cancel under the framework lock
    std::wstring path;
    CEvent stopEvent{CEvent::Reset::Auto};  // ends the 50 ms wait at once
    IMonitor* client = nullptr;             // not owned
    bool exists = false;  // the last query found the file
    TPosition size = 0;   // the size found by the last query (0 when missing); read under the lock
    TFileIdentity identity;  // the file the last query found; under the lock, as size
    // Queries done on the task so far: lets a test know the monitor has looked since a change.
    std::atomic<unsigned> rounds{0};
    // A remote file's host connection, held while the monitor runs so that its looks, which keep
    // no handle, do not each connect anew.
    std::shared_ptr<CSshConnection> connection;
    bool unreachable = false;  // the last look could not reach the file's host; under the lock

    void Cancel()
    {
        stop.store(true);
        stopEvent.Set();
    }
};

using CMonitorHandle = CTaskHandle<TMonitor>;

class IMonitor {
public:
    virtual void OnFileGrown(const TMonitor* monitor, TPosition oldSize, TPosition newSize) = 0;
    // The file is smaller than at the last query, has just disappeared, or is another file now.
    // The record's size and identity are still those of the last query during the call.
    virtual void OnFileChanged(const TMonitor* monitor) = 0;
    // A remote file's host cannot be reached (text says so, naming it), and later can again; the
    // file is neither changed nor gone meanwhile, and growth is reported from the last size on.
    virtual void OnFileUnreachable(const TMonitor* /*monitor*/, const std::wstring& /*text*/) {}
    virtual void OnFileReachable(const TMonitor* /*monitor*/) {}

protected:
    ~IMonitor() = default;
};

// Starts watching; no check of the path (a missing file is waited for). An empty handle when no
// worker thread can be had.
[[nodiscard]] CMonitorHandle StartMonitor(const std::wstring& path, IMonitor& client);

}  // namespace File
