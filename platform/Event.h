#pragma once
// An event in the Windows sense, built on a mutex and a condition variable: auto-reset events
// release one waiter and clear themselves, manual-reset events stay signalled until Reset.

#include <chrono>
#include <condition_variable>
#include <mutex>

class CEvent {
public:
    enum class Reset { Auto, Manual };
    explicit CEvent(Reset kind, bool signalled = false) : manual_(kind == Reset::Manual), signalled_(signalled) {}

    void Set();
    void ResetEvent();
    // Waits until signalled (true) or until the time-out passed (false).
    bool Wait(std::chrono::milliseconds timeout);
    void Wait();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    const bool manual_;
    bool signalled_;  // guarded by mutex_
};
