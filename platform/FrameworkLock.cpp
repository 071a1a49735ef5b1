#include "FrameworkLock.h"

namespace Qel::Ng::Synchronization {

void MeasuredCriticalSection::Lock(unsigned /*timeoutMs*/)
{
    mutex_.lock();
    if (depth_++ == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        outermostSince_ = std::chrono::steady_clock::now();
    }
}

void MeasuredCriticalSection::Unlock()
{
    if (--depth_ == 0) {
        const auto held = std::chrono::steady_clock::now() - outermostSince_;
        const int64_t heldNs = std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
        totalHeldNs_.fetch_add(heldNs, std::memory_order_relaxed);
        // Only the owner writes here, but a reset may come from any thread.
        int64_t longest = longestHeldNs_.load(std::memory_order_relaxed);
        while (heldNs > longest &&
               !longestHeldNs_.compare_exchange_weak(longest, heldNs, std::memory_order_relaxed)) {
        }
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

void MeasuredCriticalSection::ResetLongestHeldTime()
{
    longestHeldNs_.store(0, std::memory_order_relaxed);
}

CSynchronization& CSynchronization::Instance()
{
    // Never destroyed: workers and the timer thread may still pass through the lock while the
    // process exits.
    static CSynchronization* instance = new CSynchronization;
    return *instance;
}

}  // namespace Qel::Ng::Synchronization
