#pragma once
// A client's hold on one running engine task: move-only; Reset, or the handle's end, cancels the
// task, after which no callback comes. The task record is shared with the task, so a handle kept
// past the task's end touches nothing freed; clients reset it at the end callback all the same,
// to tell a running task from an ended one. Reset takes the framework lock (it is recursive).

#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

#include <memory>
#include <utility>

namespace File {

// TRecord has Cancel(), called with the framework lock held.
template <class TRecord>
class CTaskHandle {
public:
    CTaskHandle() = default;
    explicit CTaskHandle(std::shared_ptr<TRecord> record) : record_(std::move(record)) {}
    ~CTaskHandle() { Reset(); }
    CTaskHandle(CTaskHandle&& other) noexcept : record_(std::move(other.record_)) {}
    CTaskHandle& operator=(CTaskHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            record_ = std::move(other.record_);
        }
        return *this;
    }
    CTaskHandle(const CTaskHandle&) = delete;
    CTaskHandle& operator=(const CTaskHandle&) = delete;

    void Reset()
    {
        if (record_) {
            CFrameworkLockGuard lock;
            record_->Cancel();
            record_.reset();
        }
    }
    explicit operator bool() const { return record_ != nullptr; }
    // Read under the framework lock, like every field the task writes.
    const TRecord* Get() const { return record_.get(); }

private:
    std::shared_ptr<TRecord> record_;
};

// Starts Task on the pool with its share of the record; false when no thread could be had (the
// client is still to be told).
template <class TRecord, void (*Task)(std::shared_ptr<TRecord>)>
bool StartTask(const std::shared_ptr<TRecord>& record, const wchar_t* name)
{
    return CWorkerThreadPool::Instance().StartShared<TRecord, Task>(record, name);
}

}  // namespace File
