#pragma once
// Faults that tests can ask for, compiled into every build: armed, the next allocation of a task
// buffer fails as when memory runs out. Off, a check costs one relaxed atomic load. The tasks call
// BeforeBufferAllocation where they allocate their buffers.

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

}  // namespace File::TestHooks
