#pragma once
// Watches one file by path ("CMonitor" task): a size query every 50 ms, no handle kept open, so the
// writer may move, rename or delete the file at will. Growth is reported with OnFileGrown, shrinking
// or disappearance with OnFileChanged, each on the task's thread under the framework lock and never
// after the client set `stop`. The client stops with StopMonitor (framework lock held); the task
// ends within its current step and frees the record.

#include "Event.h"
#include "LineFile.h"

#include <atomic>
#include <string>

namespace File {

class IMonitor;

struct TMonitor {
    std::atomic<bool> stop{false};  // set by the client under the framework lock
    std::wstring path;
    CEvent stopEvent{CEvent::Reset::Auto};  // ends the 50 ms wait at once
    IMonitor* client = nullptr;             // not owned
    void* context = nullptr;
    bool exists = false;  // the last query found the file
    TPosition size = 0;   // the size found by the last query (0 when missing); read under the lock
    // Queries done on the task so far: lets a test know the monitor has looked since a change.
    std::atomic<unsigned> rounds{0};
};

class IMonitor {
public:
    virtual void OnFileGrown(TMonitor* monitor, void* context, TPosition oldSize, TPosition newSize) = 0;
    // The file is smaller than at the last query, or has just disappeared.
    virtual void OnFileChanged(TMonitor* monitor, void* context) = 0;

protected:
    ~IMonitor() = default;
};

// Starts watching; no check of the path (a missing file is waited for).
void StartMonitor(const std::wstring& path, IMonitor* client, void* context, TMonitor** monitorHandle);

// Client side, framework lock held: stops the monitor and clears the handle.
void StopMonitor(TMonitor*& monitorHandle);

}  // namespace File
