#include "Timers.h"

#include "FrameworkLock.h"

#include <system_error>

namespace Qel::Ng::TimersV2 {

CTimers& CTimers::Instance()
{
    static CTimers* timers = new CTimers;  // lives until process exit
    return *timers;
}

CTimers::~CTimers()
{
    Shutdown();
}

TTimerId CTimers::StartTimer(ITimers* callback, std::uint32_t periodMs, TMode mode, std::uint64_t value)
{
    if (!callback)
        return 0;
    std::lock_guard lock(mutex_);
    if (shutDown_)
        return 0;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&CTimers::Run, this);
        } catch (const std::system_error&) {
            return 0;
        }
    }
    TTimer timer;
    timer.callback = callback;
    timer.value = value;
    timer.repeating = mode == tmRepeating;
    timer.period = std::chrono::milliseconds(timer.repeating && periodMs == 0 ? 1 : periodMs);
    timer.due = Clock::now() + std::chrono::milliseconds(periodMs);
    const TTimerId id = ++lastId_;
    timers_.emplace(id, timer);
    // Two statements: within one comparison begin() may be taken before the insertion, and on an
    // empty set the new entry would then not count as the earliest (the thread would sleep on
    // the time of a timer stopped meanwhile).
    const auto entry = due_.emplace(timer.due, id).first;
    if (entry == due_.begin())
        changed_.notify_one();
    return id;
}

bool CTimers::StopTimer(TTimerId id)
{
    // Expiries run under the framework lock, so holding it here means none of them is running
    // on another thread, and the thread checks the timer again under it before the next one.
    CFrameworkLockGuard frameworkLock;
    std::lock_guard lock(mutex_);
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    due_.erase({it->second.due, id});
    timers_.erase(it);
    return true;
}

void CTimers::Shutdown()
{
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        timers_.clear();
        due_.clear();
        thread = std::move(thread_);
    }
    changed_.notify_all();
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // called from an expiry: the thread ends when the callback returns
        return;
    }
    // The thread may be waiting for the framework lock before it can see the shutdown.
    CFrameworkLockRelease release;
    thread.join();
}

std::size_t CTimers::ArmedCount() const
{
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void CTimers::Run()
{
    std::unique_lock lock(mutex_);
    while (!shutDown_) {
        if (due_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // A copy: the wait reads its time point again on waking, and StopTimer or Shutdown may
        // have erased the entry while the mutex was given up.
        const Clock::time_point earliest = due_.begin()->first;
        if (Clock::now() < earliest) {
            changed_.wait_until(lock, earliest);
            continue;
        }

        lock.unlock();
        CFrameworkLockGuard frameworkLock;
        lock.lock();
        // The timer may have been stopped, or an earlier one started, while the lock was taken.
        if (shutDown_ || due_.empty())
            continue;
        const auto [due, id] = *due_.begin();
        const Clock::time_point now = Clock::now();
        if (now < due)
            continue;
        due_.erase(due_.begin());
        const auto it = timers_.find(id);
        ITimers* const callback = it->second.callback;
        const std::uint64_t value = it->second.value;
        if (it->second.repeating) {
            // A late expiry (the lock was held long) is not caught up with a burst.
            Clock::time_point next = due + it->second.period;
            if (next <= now)
                next = now + it->second.period;
            it->second.due = next;
            due_.emplace(next, id);
        } else {
            timers_.erase(it);
        }
        lock.unlock();
        callback->OnTimerExpired(id, value);
        lock.lock();
    }
}

}  // namespace Qel::Ng::TimersV2
