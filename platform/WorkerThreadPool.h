#pragma once
// The process-wide pool of named worker threads. A task is a plain function with one untyped
// argument that the task owns. Threads are never ended while the pool runs: a finished worker
// parks as idle and the oldest idle worker takes the next task, so a new thread is made only when
// every worker is busy. Shutdown ends them all, waiting for running tasks with the framework
// lock given up, so a task that needs the lock to finish can finish. Tasks end their own
// failures (an engine task ends its request with the reason); an exception that still escapes
// one is traced and the worker lives on.
// Lock order: framework lock before the pool's own lock; a worker never holds both.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CWorkerThreadPool {
public:
    using TaskFunction = void (*)(void*);

    // The one pool of the process (created on first use, inactive until Activate).
    static CWorkerThreadPool& Instance();

    CWorkerThreadPool() = default;
    ~CWorkerThreadPool();
    CWorkerThreadPool(const CWorkerThreadPool&) = delete;
    CWorkerThreadPool& operator=(const CWorkerThreadPool&) = delete;

    // Runs function(argument) on a worker; the name is formatted printf-style (wide). False when
    // no thread can be had: the task does not run and the argument stays the caller's, to free
    // and to end its request with that reason.
    bool StartThread(TaskFunction function, void* argument, const wchar_t* nameFormat, ...);
    // Runs Task on a worker with a share of record of its own, so that the record lives while
    // either the caller or the task holds it. False when no thread can be had: the task's share
    // is then given back and Task never runs.
    template <class TRecord, void (*Task)(std::shared_ptr<TRecord>)>
    bool StartShared(const std::shared_ptr<TRecord>& record, const wchar_t* name);

    // For tests: the next `count` starts find no thread, as when none can be made (an idle
    // worker is not taken either). Costs one atomic load per start when not set.
    static void RefuseThreadsForTest(int count) { refusedStarts_.store(count); }

    void Activate();
    // Ends every worker; waits for running tasks. Does nothing unless active.
    void Shutdown();

    bool IsRunning() const;
    std::size_t ThreadCount() const;
    std::size_t IdleCount() const;

private:
    struct TWorker {
        CWorkerThreadPool* pool = nullptr;
        std::thread thread;
        TaskFunction function = nullptr;
        void* argument = nullptr;
        std::wstring name;  // for diagnostics only
        // The worker's wake event: set once per task handed over; guarded by pool->poolLock_.
        bool wakeSignalled = false;
        std::condition_variable wakeOrStop;
    };

    static void WorkerLoop(TWorker* worker);

    static inline std::atomic<int> refusedStarts_{0};

    mutable std::mutex poolLock_;
    std::list<TWorker*> allWorkers_;   // insertion order; owns the records
    std::list<TWorker*> idleWorkers_;  // FIFO; a subset of allWorkers_
    bool running_ = false;             // guarded by poolLock_
    bool stopSignalled_ = false;       // the pool's stop event (manual reset); guarded by poolLock_
};

template <class TRecord, void (*Task)(std::shared_ptr<TRecord>)>
bool CWorkerThreadPool::StartShared(const std::shared_ptr<TRecord>& record, const wchar_t* name)
{
    // The share crosses the pool's untyped argument in a box of its own, opened once by the task.
    auto box = std::make_unique<std::shared_ptr<TRecord>>(record);
    const TaskFunction open = [](void* argument) {
        std::unique_ptr<std::shared_ptr<TRecord>> opened(static_cast<std::shared_ptr<TRecord>*>(argument));
        Task(std::move(*opened));
    };
    if (!StartThread(open, box.get(), L"%ls", name))
        return false;
    box.release();  // the task's now
    return true;
}
