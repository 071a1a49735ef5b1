/*
 * Set marks the event signalled under the mutex and wakes all waiters for manual reset or one for
 * auto reset. A waiter on an auto event clears the flag as it passes, so one Set releases one
 * waiter.
 */
#include "Event.h"

void CEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void CEvent::ResetEvent()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool CEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    if (!manual_)
        signalled_ = false;
    return true;
}

void CEvent::Wait()
{
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    if (!manual_)
        signalled_ = false;
}
