#pragma once
// Faults and holds that tests can ask for, compiled into every build: armed, the next allocation
// of a task buffer fails as when memory runs out; held, a compressed file's pass does not report
// its end until released, so a test sees what the screen shows while it runs. Off, a check costs
// one relaxed atomic load. The tasks call BeforeBufferAllocation where they allocate their
// buffers, and the pass calls BeforePassEnd.

#include <atomic>
#include <new>

namespace File::TestHooks {

inline std::atomic<bool> g_refuseAllocation{false};

// The next task buffer allocation throws std::bad_alloc.
inline void RefuseNextAllocation() { g_refuseAllocation.store(true); }
// Disarms a refusal that no task has met.
inline void AllowAllocations() { g_refuseAllocation.store(false); }

inline void BeforeBufferAllocation()
{
    if (g_refuseAllocation.load(std::memory_order_relaxed) && g_refuseAllocation.exchange(false))
        throw std::bad_alloc();
}

inline std::atomic<bool> g_holdPassEnds{false};

inline void HoldPassEnds() { g_holdPassEnds.store(true); }
inline void ReleasePassEnds()
{
    g_holdPassEnds.store(false);
    g_holdPassEnds.notify_all();
}

inline void BeforePassEnd()
{
    if (g_holdPassEnds.load(std::memory_order_relaxed))
        g_holdPassEnds.wait(true);
}

// Answers that hosts gave to searches (HostSearch.h): a test tells by it that the host searched.
inline std::atomic<int> g_hostSearchAnswers{0};
// How far a remote search reads over SFTP before asking the host for the rest (Find.cpp);
// tests make it 0 so that the host answers for every search.
inline std::atomic<long long> g_nearBytesSearchedHere{8LL * 1024 * 1024};

// How long a host may leave a request unanswered (SshWatchdog.h), when above 0; tests shorten it.
inline std::atomic<long long> g_sshSilenceLimitMs{0};

}  // namespace File::TestHooks
