/*
 * Tests CWorkerThreadPool: idle workers are reused oldest first, and a thread is added only when
 * every worker is busy. It also covers Shutdown while the caller holds the framework lock at
 * several levels, Shutdown before Activate and starts after Shutdown. Further cases are names that
 * cannot be formatted, escaping exceptions and starts refused for lack of a thread. TGate's
 * manual-reset events let a test keep a task on its worker and learn which thread ran it, while
 * WaitUntil polls the pool's counts.
 */
#include "Event.h"
#include "FrameworkLock.h"
#include "WaitUntil.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>

namespace {

// Bounds every event wait, so a pool that never runs a task fails the test rather than hanging it.
constexpr std::chrono::seconds kLimit(10);

// A task that reports its thread and runs until released.
struct TGate {
    // Manual reset keeps an event set for every later Wait, so a release set before the start lets
    // the task run straight through.
    CEvent started{CEvent::Reset::Manual};
    CEvent release{CEvent::Reset::Manual};
    CEvent finished{CEvent::Reset::Manual};
    // This is atomic because the worker writes it and the test thread reads it; the default id
    // means the task never ran.
    std::atomic<std::thread::id> thread{};
};

void GateTask(void* argument)
{
    auto* gate = static_cast<TGate*>(argument);
    // The id is stored before started is set, so it is already readable once StartAndWait returns.
    gate->thread = std::this_thread::get_id();
    gate->started.Set();
    gate->release.Wait();
    gate->finished.Set();
}

// Waits until the task is running, so its worker counts as busy before the caller's next start.
void StartAndWait(CWorkerThreadPool& pool, TGate& gate)
{
    pool.StartThread(GateTask, &gate, L"GateTask %d", 1);
    ASSERT_TRUE(gate.started.Wait(kLimit));
}

TEST(WorkerThreadPool, ReusesTheOldestIdleWorkerAndAddsAThreadOnlyWhenAllAreBusy)
{
    CWorkerThreadPool pool;
    pool.Activate();
    TGate a, b;
    StartAndWait(pool, a);
    StartAndWait(pool, b);
    EXPECT_EQ(pool.ThreadCount(), 2u);
    EXPECT_NE(a.thread.load(), b.thread.load());

    // a's worker parks first, so it is the oldest idle one.
    a.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return pool.IdleCount() == 1; }));
    b.release.Set();
    ASSERT_TRUE(WaitUntil([&] { return pool.IdleCount() == 2; }));

    TGate c, d, e;
    StartAndWait(pool, c);
    EXPECT_EQ(c.thread.load(), a.thread.load());
    StartAndWait(pool, d);
    EXPECT_EQ(d.thread.load(), b.thread.load());
    EXPECT_EQ(pool.ThreadCount(), 2u);

    // With both workers held by c and d, no worker is idle, so the pool has to create a third
    // thread.
    StartAndWait(pool, e);  // every worker busy
    EXPECT_EQ(pool.ThreadCount(), 3u);
    EXPECT_NE(e.thread.load(), a.thread.load());
    EXPECT_NE(e.thread.load(), b.thread.load());

    c.release.Set();
    d.release.Set();
    e.release.Set();
    // The counts read zero right after Shutdown, so it returns only once the released workers have
    // ended.
    pool.Shutdown();
    EXPECT_EQ(pool.ThreadCount(), 0u);
    EXPECT_EQ(pool.IdleCount(), 0u);
    EXPECT_FALSE(pool.IsRunning());
}

struct TStarter {
    CWorkerThreadPool* pool = nullptr;
    TGate inner;
};

// Starts a task from a worker thread; inner's release is set in advance, so its finished event
// proves the nested start ran.
void StartingTask(void* argument)
{
    auto* starter = static_cast<TStarter*>(argument);
    starter->pool->StartThread(GateTask, &starter->inner, L"inner");
}

TEST(WorkerThreadPool, ATaskCanStartAnotherTask)
{
    CWorkerThreadPool pool;
    pool.Activate();
    TStarter starter;
    starter.pool = &pool;
    starter.inner.release.Set();
    pool.StartThread(StartingTask, &starter, L"outer");
    EXPECT_TRUE(starter.inner.finished.Wait(kLimit));
    pool.Shutdown();
}

struct TLockNeeder {
    CEvent started{CEvent::Reset::Manual};
    std::atomic<bool> done{false};
};

void NeedsFrameworkLockTask(void* argument)
{
    auto* task = static_cast<TLockNeeder*>(argument);
    // started is set before the lock is taken, so the test knows the task is now waiting on the
    // lock the test thread holds.
    task->started.Set();
    CFrameworkLockGuard lock;
    task->done = true;
}

TEST(WorkerThreadPool, ShutdownWaitsForARunningTaskThatNeedsTheFrameworkLockItsCallerHolds)
{
    CWorkerThreadPool pool;
    pool.Activate();
    TLockNeeder task;
    {
        CFrameworkLockGuard outer;
        // With two levels held, the task can take the lock only if Shutdown gives up both; 411 and
        // 414 show it takes both back.
        CFrameworkLockGuard inner;  // the pool must give up every level, not just one
        pool.StartThread(NeedsFrameworkLockTask, &task, L"NeedsLock");
        ASSERT_TRUE(task.started.Wait(kLimit));
        pool.Shutdown();
        // done is true when Shutdown returns, so Shutdown waited for the blocked task to finish.
        EXPECT_TRUE(task.done);
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
        EXPECT_EQ(pool.ThreadCount(), 0u);
    }
    EXPECT_FALSE(FrameworkLock().IsHeldByCurrentThread());
}

TEST(WorkerThreadPool, ShutdownBeforeActivateLeavesTheWorkersInPlace)
{
    // Without Activate the task still runs and its worker parks; this Shutdown keeps that idle
    // worker, which is reused after Activate.
    CWorkerThreadPool pool;
    TGate first;
    first.release.Set();
    StartAndWait(pool, first);
    ASSERT_TRUE(WaitUntil([&] { return pool.IdleCount() == 1; }));

    pool.Shutdown();
    EXPECT_FALSE(pool.IsRunning());
    EXPECT_EQ(pool.IdleCount(), 1u);

    pool.Activate();
    EXPECT_TRUE(pool.IsRunning());
    TGate second;
    second.release.Set();
    StartAndWait(pool, second);
    EXPECT_EQ(second.thread.load(), first.thread.load());
    pool.Shutdown();
    EXPECT_EQ(pool.ThreadCount(), 0u);
}

TEST(WorkerThreadPool, ATaskStartedAfterShutdownRunsAndLeavesNoDeadWorkerForTheNextStart)
{
    CWorkerThreadPool pool;
    pool.Activate();
    // After Shutdown a start still runs its task; the start after re-activation must reach a live
    // worker, which next's finished event confirms.
    pool.Shutdown();

    TGate late;
    late.release.Set();
    StartAndWait(pool, late);
    ASSERT_TRUE(late.finished.Wait(kLimit));

    pool.Activate();
    TGate next;
    next.release.Set();
    pool.StartThread(GateTask, &next, L"next");
    EXPECT_TRUE(next.finished.Wait(kLimit));
    pool.Shutdown();
    EXPECT_EQ(pool.ThreadCount(), 0u);
}

TEST(WorkerThreadPool, AnUnformattableNameStillRunsTheTask)
{
    CWorkerThreadPool pool;
    pool.Activate();
    TGate gate;
    gate.release.Set();
    // A name that cannot be formatted does not stop the task; gate is released in advance, so
    // finished follows without help.
    pool.StartThread(GateTask, &gate, L"%s", "\xFF");
    EXPECT_TRUE(gate.finished.Wait(kLimit));
    pool.Shutdown();
}

void ThrowingTask(void* argument)
{
    // The thread is recorded before the throw so the next task's thread can be compared with it.
    static_cast<TGate*>(argument)->thread = std::this_thread::get_id();
    throw std::bad_alloc();
}

// An exception that escapes a task ends neither the process nor the worker, which takes the
// next task.
TEST(WorkerThreadPool, AnEscapingExceptionLeavesTheWorkerInThePool)
{
    CWorkerThreadPool pool;
    pool.Activate();
    TGate thrower;
    pool.StartThread(ThrowingTask, &thrower, L"ThrowingTask");
    // One idle worker after the throw shows the worker survived the exception and parked again.
    ASSERT_TRUE(WaitUntil([&] { return pool.IdleCount() == 1; }));
    TGate next;
    next.release.Set();
    StartAndWait(pool, next);
    ASSERT_TRUE(next.finished.Wait(kLimit));
    EXPECT_EQ(next.thread.load(), thrower.thread.load());
    EXPECT_EQ(pool.ThreadCount(), 1u);
    pool.Shutdown();
}

// A start that finds no thread says so and leaves the task unrun, its argument the caller's;
// that holds with an idle worker at hand too, and the starts after it run as before.
TEST(WorkerThreadPool, AStartThatFindsNoThreadSaysSoAndTheNextStartRuns)
{
    CWorkerThreadPool pool;
    pool.Activate();
    for (const bool idleWorkerAtHand : {false, true}) {
        TGate refused;
        // In the first pass the pool has no worker; in the second the worker left from the first
        // pass is idle, and StartThread is refused both times.
        CWorkerThreadPool::RefuseThreadsForTest(1);
        EXPECT_FALSE(pool.StartThread(GateTask, &refused, L"Refused")) << idleWorkerAtHand;
        TGate next;
        next.release.Set();
        ASSERT_TRUE(pool.StartThread(GateTask, &next, L"Next"));
        ASSERT_TRUE(next.finished.Wait(kLimit));
        // Waiting until every worker parks gives the second pass its idle worker.
        ASSERT_TRUE(WaitUntil([&] { return pool.IdleCount() == pool.ThreadCount(); }));
        // refused.thread stays at the default, so GateTask never ran with the refused argument.
        EXPECT_EQ(refused.thread.load(), std::thread::id{}) << idleWorkerAtHand;
    }
    // The refused starts added no thread, and each Next reused the single worker.
    EXPECT_EQ(pool.ThreadCount(), 1u);
    pool.Shutdown();
}

}  // namespace
