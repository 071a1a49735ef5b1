#include "FindReadAhead.h"

#include "FindFile.h"
#include "WorkerThreadPool.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace File {

// Between the task and its helper. A job goes queued -> running -> done; whoever finds it queued
// runs it, so the task never waits for a helper that has not started.
struct CFindReadAhead::TShared {
    enum class EJob { eNone, eQueued, eRunning, eDone };

    std::mutex mutex;
    std::condition_variable changed;
    bool quit = false;
    EJob job = EJob::eNone;
    std::shared_ptr<CFindFile> jobFile;  // keeps the file open while the helper reads it
    TPosition jobPos = 0;
    std::size_t jobCount = 0;
    int jobBuffer = 0;         // never the buffer the task is comparing
    long long jobResult = -1;  // ReadAt's answer, once done
    std::vector<unsigned char> buffers[2];
};

namespace {

using TShared = CFindReadAhead::TShared;

long long RunJob(std::unique_lock<std::mutex>& lock, TShared& shared)
{
    shared.job = TShared::EJob::eRunning;
    const std::shared_ptr<CFindFile> file = shared.jobFile;
    unsigned char* target = shared.buffers[shared.jobBuffer].data();
    const TPosition pos = shared.jobPos;
    const std::size_t count = shared.jobCount;
    lock.unlock();
    const long long result = file->ReadAt(pos, target, count);
    lock.lock();
    shared.jobResult = result;
    shared.job = TShared::EJob::eDone;
    shared.changed.notify_all();
    return result;
}

void HelperTask(void* argument)
{
    const std::unique_ptr<std::shared_ptr<TShared>> owner(static_cast<std::shared_ptr<TShared>*>(argument));
    TShared& shared = **owner;
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.changed.wait(lock, [&] { return shared.quit || shared.job == TShared::EJob::eQueued; });
        if (shared.quit)
            return;
        RunJob(lock, shared);
    }
}

// Leaves no job under way: a queued one is dropped, a running one is waited for.
void SettleJob(std::unique_lock<std::mutex>& lock, TShared& shared)
{
    if (shared.job == TShared::EJob::eQueued)
        shared.job = TShared::EJob::eNone;
    shared.changed.wait(lock, [&] { return shared.job != TShared::EJob::eRunning; });
    shared.job = TShared::EJob::eNone;
    shared.jobFile.reset();
}

}  // namespace

CFindReadAhead::CFindReadAhead(std::size_t blockSize, std::size_t padding, const wchar_t* taskName)
    : shared_(std::make_shared<TShared>()), taskName_(taskName)
{
    for (auto& buffer : shared_->buffers)
        buffer.resize(blockSize + padding);
}

CFindReadAhead::~CFindReadAhead()
{
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    if (shared_->job == TShared::EJob::eQueued)
        shared_->job = TShared::EJob::eNone;
    shared_->changed.notify_all();
}

bool CFindReadAhead::Open(const std::wstring& path)
{
    auto file = std::make_shared<CFindFile>();
    if (!file->Open(path))
        return false;
    file_ = std::move(file);
    return true;
}

TPosition CFindReadAhead::Size() const
{
    return file_ ? file_->Size() : -1;
}

const unsigned char* CFindReadAhead::Read(TPosition filePos, std::size_t count)
{
    TShared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    const bool guessed = shared.job != TShared::EJob::eNone && shared.jobFile == file_ && shared.jobPos == filePos &&
                         shared.jobCount == count;
    long long result = -1;
    if (guessed) {
        if (shared.job == TShared::EJob::eQueued)
            RunJob(lock, shared);  // the helper has not come to it yet
        shared.changed.wait(lock, [&] { return shared.job == TShared::EJob::eDone; });
        result = shared.jobResult;
        current_ = shared.jobBuffer;
        shared.job = TShared::EJob::eNone;
        shared.jobFile.reset();
    } else {
        SettleJob(lock, shared);
        lock.unlock();
        result = file_->ReadAt(filePos, shared.buffers[current_].data(), count);
    }
    return result == static_cast<long long>(count) ? shared.buffers[current_].data() : nullptr;
}

void CFindReadAhead::Prefetch(TPosition filePos, std::size_t count)
{
    TShared& shared = *shared_;
    {
        std::unique_lock lock(shared.mutex);
        SettleJob(lock, shared);
        shared.job = TShared::EJob::eQueued;
        shared.jobFile = file_;
        shared.jobPos = filePos;
        shared.jobCount = count;
        shared.jobBuffer = 1 - current_;
        shared.changed.notify_all();
    }
    if (!helperStarted_) {
        helperStarted_ = true;
        CWorkerThreadPool::Instance().StartThread(HelperTask, new std::shared_ptr<TShared>(shared_), taskName_);
    }
}

}  // namespace File
