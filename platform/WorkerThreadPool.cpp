#include "WorkerThreadPool.h"

#include "FrameworkLock.h"
#include "Trace.h"
#include "WideFormat.h"

#include <cstdarg>
#include <exception>
#include <system_error>


CWorkerThreadPool& CWorkerThreadPool::Instance()
{
    static CWorkerThreadPool* pool = new CWorkerThreadPool;  // lives until process exit
    return *pool;
}

CWorkerThreadPool::~CWorkerThreadPool()
{
    // Workers wait on this object's members, so they end with it even if it was never active.
    {
        std::lock_guard lock(poolLock_);
        running_ = true;
    }
    Shutdown();
}

bool CWorkerThreadPool::StartThread(TaskFunction function, void* argument, const wchar_t* nameFormat, ...)
{
    if (refusedStarts_.load(std::memory_order_relaxed) > 0 && refusedStarts_.fetch_sub(1) > 0)
        return false;
    va_list args;
    va_start(args, nameFormat);
    std::wstring name;
    if (!Qel::Ng::FormatWide(name, nameFormat, args) && nameFormat)
        name = nameFormat;  // unformattable: the format itself still tells what the task is
    va_end(args);

    std::lock_guard lock(poolLock_);
    if (!idleWorkers_.empty()) {
        TWorker* worker = idleWorkers_.front();
        idleWorkers_.pop_front();
        worker->function = function;
        worker->argument = argument;
        worker->name = std::move(name);
        worker->wakeSignalled = true;
        worker->wakeOrStop.notify_one();
        return true;
    }

    auto* worker = new TWorker;
    worker->pool = this;
    worker->function = function;
    worker->argument = argument;
    worker->name = std::move(name);
    worker->wakeSignalled = true;  // the new thread finds its first task waiting
    try {
        worker->thread = std::thread(&CWorkerThreadPool::WorkerLoop, worker);
    } catch (const std::system_error&) {
        delete worker;
        return false;
    }
    allWorkers_.push_back(worker);
    return true;
}

void CWorkerThreadPool::WorkerLoop(TWorker* worker)
{
    CWorkerThreadPool* pool = worker->pool;
    std::unique_lock lock(pool->poolLock_);
    for (;;) {
        // The wake event is looked at first: a task handed over before a stop still runs.
        worker->wakeOrStop.wait(lock, [&] { return worker->wakeSignalled || pool->stopSignalled_; });
        if (!worker->wakeSignalled)
            return;
        worker->wakeSignalled = false;
        TaskFunction function = worker->function;
        void* argument = worker->argument;
        lock.unlock();

        // Tasks end their own failures; this is the last resort that keeps one escaping
        // exception from ending the process, and the worker in the pool.
        try {
            function(argument);
        } catch (const std::exception& failure) {
            Qel::Ng::Trace(Qel::Ng::GeneralTrace(), L"Task %ls ended by an exception: %s",
                           worker->name.c_str(), failure.what());
        } catch (...) {
            Qel::Ng::Trace(Qel::Ng::GeneralTrace(), L"Task %ls ended by an exception",
                           worker->name.c_str());
        }

        // Pass through the framework lock once, so that a task's last callback has fully
        // returned to its caller's view of the world before the worker counts as idle.
        FrameworkLock().Lock();
        FrameworkLock().Unlock();

        lock.lock();
        // After a stop the worker ends instead of parking: nobody would ever wake it, and a
        // task handed to it would be lost.
        if (pool->stopSignalled_)
            return;
        pool->idleWorkers_.push_back(worker);
    }
}

void CWorkerThreadPool::Activate()
{
    std::lock_guard lock(poolLock_);
    running_ = true;
    stopSignalled_ = false;
}

void CWorkerThreadPool::Shutdown()
{
    CFrameworkLockGuard frameworkLock;
    {
        std::lock_guard lock(poolLock_);
        if (!running_)
            return;
        stopSignalled_ = true;
        for (TWorker* worker : allWorkers_)
            worker->wakeOrStop.notify_all();
        // Parked workers end now; a task started meanwhile gets a thread of its own, which the
        // loop below also waits for, instead of a worker that is about to vanish.
        idleWorkers_.clear();
    }
    for (;;) {
        TWorker* worker = nullptr;
        {
            std::lock_guard lock(poolLock_);
            if (allWorkers_.empty())
                break;
            worker = allWorkers_.front();
            allWorkers_.pop_front();
        }
        if (worker->thread.joinable()) {
            if (worker->thread.get_id() == std::this_thread::get_id()) {
                // A task that shuts its own pool down cannot wait for itself; its thread ends
                // on its own when the task returns, so its record must outlive this call.
                worker->thread.detach();
                continue;
            } else {
                // The worker may need the framework lock to finish its task.
                CFrameworkLockRelease release;
                worker->thread.join();
            }
        }
        delete worker;
    }
    std::lock_guard lock(poolLock_);
    idleWorkers_.clear();
    running_ = false;
}

bool CWorkerThreadPool::IsRunning() const
{
    std::lock_guard lock(poolLock_);
    return running_;
}

std::size_t CWorkerThreadPool::ThreadCount() const
{
    std::lock_guard lock(poolLock_);
    return allWorkers_.size();
}

std::size_t CWorkerThreadPool::IdleCount() const
{
    std::lock_guard lock(poolLock_);
    return idleWorkers_.size();
}
