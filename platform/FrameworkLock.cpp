#include "FrameworkLock.h"

#include <time.h>

namespace Qel::Ng::Synchronization {

namespace {

int64_t ThreadProcessorNs()
{
    timespec now {};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Raises a kept maximum; only the owner raises, but a reset may come from any thread.
void KeepLongest(std::atomic<int64_t>& longest, int64_t value)
{
    int64_t kept = longest.load(std::memory_order_relaxed);
    while (value > kept && !longest.compare_exchange_weak(kept, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

void MeasuredCriticalSection::Lock()
{
    mutex_.lock();
    Entered();
}

bool MeasuredCriticalSection::TryLock()
{
    if (!mutex_.try_lock())
        return false;
    Entered();
    return true;
}

void MeasuredCriticalSection::Entered()
{
    if (depth_++ == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        outermostSince_ = std::chrono::steady_clock::now();
        outermostProcessorSinceNs_ =
            measureProcessor_.load(std::memory_order_relaxed) ? ThreadProcessorNs() : -1;
    }
}

void MeasuredCriticalSection::Unlock()
{
    if (--depth_ == 0) {
        // The processor time is read first, as it was read last when the hold began: its span
        // then lies within the wall-time span, so it never comes out longer.
        const int64_t processorNs =
            outermostProcessorSinceNs_ >= 0 ? ThreadProcessorNs() - outermostProcessorSinceNs_ : -1;
        const auto held = std::chrono::steady_clock::now() - outermostSince_;
        const int64_t heldNs = std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
        totalHeldNs_.fetch_add(heldNs, std::memory_order_relaxed);
        KeepLongest(longestHeldNs_, heldNs);
        if (processorNs >= 0)
            KeepLongest(longestProcessorNs_, processorNs);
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
    return std::chrono::nanoseconds(totalHeldNs_.load(std::memory_order_relaxed));
}

std::chrono::nanoseconds MeasuredCriticalSection::LongestHeldTime() const
{
    return std::chrono::nanoseconds(longestHeldNs_.load(std::memory_order_relaxed));
}

std::chrono::nanoseconds MeasuredCriticalSection::LongestHeldProcessorTime() const
{
    return std::chrono::nanoseconds(longestProcessorNs_.load(std::memory_order_relaxed));
}

void MeasuredCriticalSection::ResetLongestHeldTime()
{
    longestHeldNs_.store(0, std::memory_order_relaxed);
    longestProcessorNs_.store(0, std::memory_order_relaxed);
}

CSynchronization& CSynchronization::Instance()
{
    // Never destroyed: workers and the timer thread may still pass through the lock while the
    // process exits.
    static CSynchronization* instance = new CSynchronization;
    return *instance;
}

}  // namespace Qel::Ng::Synchronization
