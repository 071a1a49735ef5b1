#include "FrameworkLock.h"
#include "Timers.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using Qel::Ng::TimersV2::CTimers;
using Qel::Ng::TimersV2::ITimers;
using Qel::Ng::TimersV2::TTimerId;

// Records expiries; optionally stops the expiring timer from inside its own expiry.
class CRecorder : public ITimers {
public:
    explicit CRecorder(CTimers* stopInside = nullptr) : stopInside_(stopInside) {}

    void OnTimerExpired(TTimerId id, std::uint64_t value) override
    {
        bool stopped = false;
        if (stopInside_)
            stopped = stopInside_->StopTimer(id);
        std::lock_guard lock(mutex_);
        ids_.push_back(id);
        values_.push_back(value);
        threads_.insert(std::this_thread::get_id());
        lockHeld_ = lockHeld_ && FrameworkLock().IsHeldByCurrentThread();
        stoppedInside_ = stoppedInside_ || stopped;
        changed_.notify_all();
    }

    bool WaitForCount(std::size_t count)
    {
        return TestSupport::WaitFor(mutex_, changed_, [&] { return ids_.size() >= count; });
    }

    std::size_t Count()
    {
        std::lock_guard lock(mutex_);
        return ids_.size();
    }

    std::vector<TTimerId> ids_;
    std::vector<std::uint64_t> values_;
    std::set<std::thread::id> threads_;
    bool lockHeld_ = true;
    bool stoppedInside_ = false;

private:
    CTimers* stopInside_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

TEST(Timers, OneShotExpiresOnceAndRepeatingKeepsGoingOnTheServiceThreadUnderTheLock)
{
    CRecorder once, repeating;  // declared before the service, so they outlive its thread
    CTimers timers;
    const TTimerId onceId = timers.StartTimer(&once, 5, CTimers::tmOneShot, 41);
    const TTimerId repeatingId = timers.StartTimer(&repeating, 5, CTimers::tmRepeating, 42);
    ASSERT_NE(onceId, 0u);
    ASSERT_NE(repeatingId, 0u);

    // Expiries come in the order they fall due, so a second expiry of the one-shot timer would
    // come before the fifth of the repeating one.
    ASSERT_TRUE(repeating.WaitForCount(5));
    ASSERT_EQ(once.Count(), 1u);
    EXPECT_EQ(once.ids_.front(), onceId);
    EXPECT_EQ(once.values_.front(), 41u);
    EXPECT_EQ(repeating.ids_.front(), repeatingId);
    EXPECT_EQ(repeating.values_.front(), 42u);

    EXPECT_EQ(repeating.threads_.size(), 1u);
    EXPECT_EQ(repeating.threads_.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(once.lockHeld_);
    EXPECT_TRUE(repeating.lockHeld_);

    EXPECT_FALSE(timers.StopTimer(onceId));  // already expired
    EXPECT_TRUE(timers.StopTimer(repeatingId));
    EXPECT_EQ(timers.ArmedCount(), 0u);
}

TEST(Timers, IdsAreNeverZeroNorRepeatedAndBadRequestsGetNone)
{
    CRecorder recorder;
    CTimers timers;
    std::set<TTimerId> ids;
    for (int i = 0; i < 1000; ++i) {
        const TTimerId id = timers.StartTimer(&recorder, 3600000, CTimers::tmRepeating, 0);
        EXPECT_NE(id, 0u);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
    for (const TTimerId id : ids)
        EXPECT_TRUE(timers.StopTimer(id));
    EXPECT_FALSE(timers.StopTimer(*ids.begin()));
    EXPECT_FALSE(timers.StopTimer(0));
    EXPECT_EQ(timers.StartTimer(nullptr, 10, CTimers::tmOneShot, 0), 0u);
}

TEST(Timers, ARepeatingTimerStoppedInsideItsOwnExpiryNeverExpiresAgain)
{
    CRecorder witness;  // still repeating at the end: it must outlive the service's thread
    CTimers timers;
    CRecorder selfStopping(&timers);
    timers.StartTimer(&selfStopping, 1, CTimers::tmRepeating, 0);
    timers.StartTimer(&witness, 1, CTimers::tmRepeating, 0);
    ASSERT_TRUE(selfStopping.WaitForCount(1));
    const std::size_t seen = witness.Count();
    ASSERT_TRUE(witness.WaitForCount(seen + 20));
    EXPECT_EQ(selfStopping.Count(), 1u);
    EXPECT_TRUE(selfStopping.stoppedInside_);
}

TEST(Timers, NoExpiryAfterStopReturnsWithOrWithoutTheFrameworkLockHeld)
{
    for (const bool holdLock : {false, true}) {
        SCOPED_TRACE(holdLock ? "stopped holding the framework lock" : "stopped without the lock");
        CRecorder stopped, witness;  // the witness still repeats when the service goes
        CTimers timers;
        const TTimerId id = timers.StartTimer(&stopped, 1, CTimers::tmRepeating, 0);
        timers.StartTimer(&witness, 1, CTimers::tmRepeating, 0);
        ASSERT_TRUE(stopped.WaitForCount(3));
        std::size_t countAtStop = 0;
        {
            std::optional<CFrameworkLockGuard> lock;
            if (holdLock)
                lock.emplace();
            EXPECT_TRUE(timers.StopTimer(id));
            countAtStop = stopped.Count();
        }
        const std::size_t seen = witness.Count();
        ASSERT_TRUE(witness.WaitForCount(seen + 20));
        EXPECT_EQ(stopped.Count(), countAtStop);
    }
}

// The service sleeps until its earliest timer falls due; stopping that very timer (or shutting
// down) while it sleeps must not leave the sleep looking at the stopped timer's record when it
// wakes. The sanitized builds see such a read at once; here the next timer must still expire.
TEST(Timers, StoppingOrDroppingTheTimerTheServiceSleepsOnLetsItWakeForTheNext)
{
    for (const bool shutDown : {false, true}) {
        SCOPED_TRACE(shutDown ? "shut down" : "stopped");
        CRecorder first, next;
        CTimers timers;
        const TTimerId distant = timers.StartTimer(&first, 3600000, CTimers::tmOneShot, 0);
        // After this expiry the thread goes straight back to sleep, now until the distant timer,
        // without giving the framework lock and its mutex up in between: StopTimer, which takes
        // both, runs only once that sleep has begun.
        timers.StartTimer(&first, 1, CTimers::tmOneShot, 0);
        ASSERT_TRUE(first.WaitForCount(1));
        if (shutDown) {
            timers.Shutdown();
            EXPECT_EQ(timers.ArmedCount(), 0u);
        } else {
            EXPECT_TRUE(timers.StopTimer(distant));
            ASSERT_NE(timers.StartTimer(&next, 1, CTimers::tmOneShot, 0), 0u);
            EXPECT_TRUE(next.WaitForCount(1));
        }
    }
}

TEST(Timers, ShutdownWhileHoldingTheLockEndsTheThreadAndRefusesNewTimers)
{
    CRecorder recorder;
    CTimers timers;
    timers.StartTimer(&recorder, 1, CTimers::tmRepeating, 0);
    ASSERT_TRUE(recorder.WaitForCount(1));
    {
        CFrameworkLockGuard lock;  // the timer thread is soon waiting for it
        timers.Shutdown();
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
    }
    const std::size_t count = recorder.Count();
    EXPECT_EQ(timers.StartTimer(&recorder, 1, CTimers::tmRepeating, 0), 0u);
    EXPECT_EQ(timers.ArmedCount(), 0u);
    EXPECT_EQ(recorder.Count(), count);  // the thread has ended: nothing can expire any more
}

}  // namespace
