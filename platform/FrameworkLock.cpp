#include "FrameworkLock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Qel::Ng::Synchronization {

uint64_t MeasuredCriticalSection::Ticks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void MeasuredCriticalSection::Lock(unsigned /*timeoutMs*/)
{
    mutex_.lock();
    if (depth_++ == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        outermostSinceTicks_ = Ticks();
    }
}

void MeasuredCriticalSection::Unlock()
{
    if (--depth_ == 0) {
        totalHeldTicks_.fetch_add(Ticks() - outermostSinceTicks_, std::memory_order_relaxed);
        owner_.store(std::thread::id{}, std::memory_order_relaxed);
    }
    mutex_.unlock();
}

bool MeasuredCriticalSection::IsHeldByCurrentThread() const
{
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int MeasuredCriticalSection::UnlockAll()
{
    if (!IsHeldByCurrentThread())
        return 0;
    const int depth = depth_;
    for (int i = 0; i < depth; ++i)
        Unlock();
    return depth;
}

void MeasuredCriticalSection::RelockAll(int depth)
{
    for (int i = 0; i < depth; ++i)
        Lock();
}

std::chrono::nanoseconds MeasuredCriticalSection::TotalHeldTime() const
{
    // Ticks to nanoseconds by the rate seen since construction.
    const uint64_t ticks = Ticks() - calibrationTicks_;
    if (ticks == 0)
        return std::chrono::nanoseconds(0);
    const double nsPerTick =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - calibrationTime_).count() /
        static_cast<double>(ticks);
    return std::chrono::nanoseconds(
        static_cast<int64_t>(static_cast<double>(totalHeldTicks_.load(std::memory_order_relaxed)) * nsPerTick));
}

CSynchronization& CSynchronization::Instance()
{
    // Never destroyed: workers and the timer thread may still pass through the lock while the
    // process exits.
    static CSynchronization* instance = new CSynchronization;
    return *instance;
}

}  // namespace Qel::Ng::Synchronization
