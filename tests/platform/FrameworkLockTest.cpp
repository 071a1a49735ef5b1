/*
 * Tests a recursive lock that counts its nesting depth and times only its outermost hold, in wall
 * time and, when asked, processor time. It also tests the one process-wide framework lock and the
 * scope guards that take or release it. TakenByAnotherThread joins its thread, so it returns true
 * only when another thread could take the lock; if the lock were still held, the test would hang
 * rather than fail.
 */
#include "FrameworkLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using Qel::Ng::Synchronization::MeasuredCriticalSection;

bool TakenByAnotherThread(MeasuredCriticalSection& lock)
{
    std::atomic<bool> taken{false};
    std::thread other([&] {
        lock.Lock();
        taken = true;
        lock.Unlock();
    });
    other.join();
    return taken;
}

TEST(FrameworkLock, IsRecursiveAndFreeAfterAsManyReleasesAsTakes)
{
    MeasuredCriticalSection lock;
    lock.Lock();
    lock.Lock();
    lock.Unlock();
    EXPECT_TRUE(lock.IsHeldByCurrentThread());
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    EXPECT_TRUE(TakenByAnotherThread(lock));
}

TEST(FrameworkLock, UnlockAllLetsAnotherThreadInAndRelockAllRestoresTheDepth)
{
    MeasuredCriticalSection lock;
    for (int i = 0; i < 3; ++i)
        lock.Lock();
    // UnlockAll gives up every level at once and returns the depth, 3 here. RelockAll(3) takes it
    // back to that depth, which the three Unlocks then confirm.
    const int depth = lock.UnlockAll();
    EXPECT_EQ(depth, 3);
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    EXPECT_TRUE(TakenByAnotherThread(lock));
    lock.RelockAll(depth);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lock.IsHeldByCurrentThread());
        lock.Unlock();
    }
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    EXPECT_EQ(lock.UnlockAll(), 0);  // not held: nothing to give up
}

// The outer hold spans both 20 ms sleeps, about 40 ms. Adding the inner 20 ms would give about 60
// ms, more than the wall time measured around it.
TEST(FrameworkLock, MeasuresOnlyTheOutermostHold)
{
    MeasuredCriticalSection lock;
    lock.MeasureProcessorTime(true);
    const auto before = lock.TotalHeldTime();
    const auto start = std::chrono::steady_clock::now();
    lock.Lock();
    lock.Lock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.Unlock();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto held = lock.TotalHeldTime() - before;
    EXPECT_GE(held, std::chrono::milliseconds(40));
    EXPECT_LE(held, elapsed);  // an inner hold counted too would exceed the wall time

    // The longest outermost hold is kept until reset; short holds after it do not lower it.
    EXPECT_GE(lock.LongestHeldTime(), std::chrono::milliseconds(40));
    EXPECT_LE(lock.LongestHeldTime(), held);
    lock.Lock();
    lock.Unlock();
    EXPECT_GE(lock.LongestHeldTime(), std::chrono::milliseconds(40));
    // Sleeping costs no processor time: a hold that works is told apart from one that waits.
    EXPECT_LT(lock.LongestHeldProcessorTime() * 2, lock.LongestHeldTime());
    lock.ResetLongestHeldTime();
    EXPECT_EQ(lock.LongestHeldTime(), std::chrono::nanoseconds(0));

    // The busy loop uses processor time, unlike the earlier sleeps, so the processor hold must be
    // nonzero.
    lock.Lock();
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < spinUntil) {
    }
    lock.Unlock();
    EXPECT_GE(lock.LongestHeldTime(), std::chrono::milliseconds(30));
    EXPECT_GT(lock.LongestHeldProcessorTime(), std::chrono::milliseconds(0));
    EXPECT_LE(lock.LongestHeldProcessorTime(), lock.LongestHeldTime());

    // Unasked, a hold costs no look at the processor time.
    lock.ResetLongestHeldTime();
    // With measuring off, even a busy hold leaves processor time at zero after the reset.
    lock.MeasureProcessorTime(false);
    lock.Lock();
    const auto spinAgain = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
    while (std::chrono::steady_clock::now() < spinAgain) {
    }
    lock.Unlock();
    EXPECT_EQ(lock.LongestHeldProcessorTime(), std::chrono::nanoseconds(0));
}

// A release made inside two nested guards frees both levels. Leaving its scope restores them, so
// the outer guard's scope still holds the lock.
TEST(FrameworkLock, GuardsNestAndTheProcessHasOneLock)
{
    EXPECT_EQ(&FrameworkLock(), &Qel::Ng::Synchronization::CSynchronization::Instance().FrameworkLock());
    {
        CFrameworkLockGuard outer;
        {
            CFrameworkLockGuard inner;
            CFrameworkLockRelease released;
            EXPECT_FALSE(FrameworkLock().IsHeldByCurrentThread());
            EXPECT_TRUE(TakenByAnotherThread(FrameworkLock()));
        }
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
    }
    EXPECT_FALSE(FrameworkLock().IsHeldByCurrentThread());
}

}  // namespace
