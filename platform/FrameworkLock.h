#pragma once
// The framework lock: one process-wide recursive lock under which the GUI thread and every
// worker touch shared state (view lines, cancel flags, task records). Workers hold it around
// each callback into a client; clients set cancel flags while holding it. The outermost hold
// time is measured, summed and its longest kept; nothing in the viewer reads them but tests,
// benchmarks and diagnostics.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Qel::Ng::Synchronization {

class MeasuredCriticalSection {
public:
    // Blocks until the lock is had, however long that takes.
    void Lock();
    // Takes the lock only if no other thread holds it: for a thread that holds a lock of its own
    // which a holder of this one may wait for, and so must never wait here.
    bool TryLock();
    void Unlock();
    bool IsHeldByCurrentThread() const;
    // For a thread that holds the lock: releases every level it holds and returns how many, so
    // that it can wait for another thread that needs the lock; RelockAll takes them back.
    int UnlockAll();
    void RelockAll(int depth);
    // Sum of all outermost hold times so far.
    std::chrono::nanoseconds TotalHeldTime() const;
    // The longest outermost hold since the last reset (or since the start), in wall time, and
    // the most processor time a holder spent in one outermost hold (on a busy machine a holder
    // may also wait for a processor while it holds the lock; this is what its own work cost).
    std::chrono::nanoseconds LongestHeldTime() const;
    std::chrono::nanoseconds LongestHeldProcessorTime() const;
    void ResetLongestHeldTime();
    // Processor time is only measured when asked for (by a benchmark): asking a thread's
    // processor time is a system call that, twice per hold, would slow every reader.
    void MeasureProcessorTime(bool measure) { measureProcessor_.store(measure, std::memory_order_relaxed); }

private:
    void Entered();  // the mutex was just taken

    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // guarded by mutex_
    std::chrono::steady_clock::time_point outermostSince_;
    int64_t outermostProcessorSinceNs_ = 0;  // -1: this hold's processor time is not measured
    std::atomic<bool> measureProcessor_{false};
    std::atomic<int64_t> totalHeldNs_{0};
    std::atomic<int64_t> longestHeldNs_{0};
    std::atomic<int64_t> longestProcessorNs_{0};
};

// The platform's synchronisation singleton that owns the framework lock.
class CSynchronization {
public:
    static CSynchronization& Instance();
    MeasuredCriticalSection& FrameworkLock() { return frameworkLock_; }

private:
    MeasuredCriticalSection frameworkLock_;
};

}  // namespace Qel::Ng::Synchronization

// Shorthands used everywhere in the viewer.
inline Qel::Ng::Synchronization::MeasuredCriticalSection& FrameworkLock()
{
    return Qel::Ng::Synchronization::CSynchronization::Instance().FrameworkLock();
}

// Scoped hold of the framework lock.
class CFrameworkLockGuard {
public:
    CFrameworkLockGuard() { FrameworkLock().Lock(); }
    ~CFrameworkLockGuard() { FrameworkLock().Unlock(); }
    CFrameworkLockGuard(const CFrameworkLockGuard&) = delete;
    CFrameworkLockGuard& operator=(const CFrameworkLockGuard&) = delete;
};

// Scoped hold of the framework lock when it is free now; Held() tells whether it was.
class CFrameworkLockTryGuard {
public:
    CFrameworkLockTryGuard() : held_(FrameworkLock().TryLock()) {}
    ~CFrameworkLockTryGuard()
    {
        if (held_)
            FrameworkLock().Unlock();
    }
    CFrameworkLockTryGuard(const CFrameworkLockTryGuard&) = delete;
    CFrameworkLockTryGuard& operator=(const CFrameworkLockTryGuard&) = delete;
    bool Held() const { return held_; }

private:
    const bool held_;
};

// Scoped release of every level of the framework lock that this thread holds (used while
// waiting for a thread that may need the lock to finish); the levels are taken back after.
class CFrameworkLockRelease {
public:
    CFrameworkLockRelease() : depth_(FrameworkLock().UnlockAll()) {}
    ~CFrameworkLockRelease() { FrameworkLock().RelockAll(depth_); }
    CFrameworkLockRelease(const CFrameworkLockRelease&) = delete;
    CFrameworkLockRelease& operator=(const CFrameworkLockRelease&) = delete;

private:
    const int depth_;
};
