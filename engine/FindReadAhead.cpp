#include "FindReadAhead.h"

#include "FindFile.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace File {

// Between the task and its helper, all under `mutex`. Slots go empty -> filling -> full -> held
// (by the task, while it compares) -> empty. The planned blocks occupy the ring in order from
// readIndex; the helper fills at fillIndex, which never passes the held slot.
struct CFindReadAhead::TShared {
    enum class ESlot { eEmpty, eFilling, eFull, eHeld };
    struct TSlot {
        ESlot state = ESlot::eEmpty;
        TPosition pos = 0;
        TReadResult result;  // ReadAt's answer, once full
        std::vector<unsigned char> buffer;
    };
    static constexpr int kSlots = 4;

    std::size_t bufferSize = 0;  // a slot's buffer gets it at its first use

    std::mutex mutex;
    std::condition_variable changed;
    bool quit = false;
    TSlot slots[kSlots];
    int held = -1;  // the slot the task compares, -1 before the first Read

    // The plan: the helper's next block and the task's next block, and how many of each are left.
    std::shared_ptr<CFindFile> file;  // keeps the planned file open while the helper reads it
    TPosition step = 0;
    std::size_t count = 0;
    TPosition fillPos = 0;
    std::size_t fillLeft = 0;
    int fillIndex = 0;
    TPosition readPos = 0;
    std::size_t readLeft = 0;
    int readIndex = 0;
};

namespace {

using TShared = CFindReadAhead::TShared;
using ESlot = TShared::ESlot;

int NextIndex(int index)
{
    return (index + 1) % TShared::kSlots;
}

// Reads the helper's next planned block into its slot; the lock is given up while reading.
void FillNext(std::unique_lock<std::mutex>& lock, TShared& shared)
{
    TShared::TSlot& slot = shared.slots[shared.fillIndex];
    slot.state = ESlot::eFilling;
    slot.pos = shared.fillPos;
    const std::shared_ptr<CFindFile> file = shared.file;
    const std::size_t count = shared.count;
    shared.fillPos += shared.step;
    --shared.fillLeft;
    shared.fillIndex = NextIndex(shared.fillIndex);
    lock.unlock();
    slot.buffer.resize(shared.bufferSize);
    const TReadResult result = file->ReadAt(slot.pos, slot.buffer.data(), count);
    lock.lock();
    slot.result = result;
    slot.state = ESlot::eFull;
    shared.changed.notify_all();
}

void HelperTask(void* argument)
{
    const std::unique_ptr<std::shared_ptr<TShared>> owner(static_cast<std::shared_ptr<TShared>*>(argument));
    TShared& shared = **owner;
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.changed.wait(lock, [&] {
            return shared.quit || (shared.fillLeft > 0 && shared.slots[shared.fillIndex].state == ESlot::eEmpty);
        });
        if (shared.quit)
            return;
        FillNext(lock, shared);
    }
}

// Forgets the plan: waits for a block being read, empties every slot but the held one, and lets
// the ring start after the held slot.
void DropPlan(std::unique_lock<std::mutex>& lock, TShared& shared)
{
    shared.fillLeft = 0;
    shared.readLeft = 0;
    shared.changed.wait(lock, [&] {
        for (const TShared::TSlot& slot : shared.slots) {
            if (slot.state == ESlot::eFilling)
                return false;
        }
        return true;
    });
    for (TShared::TSlot& slot : shared.slots) {
        if (slot.state == ESlot::eFull)
            slot.state = ESlot::eEmpty;
    }
    shared.file.reset();
    shared.readIndex = shared.fillIndex = NextIndex(shared.held < 0 ? 0 : shared.held);
}

}  // namespace

CFindReadAhead::CFindReadAhead(std::size_t blockSize, std::size_t padding, const wchar_t* taskName)
    : shared_(std::make_shared<TShared>()), taskName_(taskName)
{
    shared_->bufferSize = blockSize + padding;
}

CFindReadAhead::~CFindReadAhead()
{
    std::lock_guard lock(shared_->mutex);
    shared_->quit = true;
    shared_->fillLeft = 0;
    shared_->changed.notify_all();
}

bool CFindReadAhead::Open(const std::wstring& path)
{
    auto file = std::make_shared<CFindFile>();
    if (!file->Open(path)) {
        openFailure_ = file->Failure();
        return false;
    }
    file_ = std::move(file);
    return true;
}

TPosition CFindReadAhead::Size() const
{
    return file_ ? file_->Size() : -1;
}

std::wstring CFindReadAhead::FailureText(int error) const
{
    return file_ ? file_->FailureText(error) : ErrorText(error);
}

const unsigned char* CFindReadAhead::Read(TPosition filePos, std::size_t count)
{
    TShared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    if (shared.held >= 0) {
        shared.slots[shared.held].state = ESlot::eEmpty;  // the task is done with it
        shared.changed.notify_all();
    }
    TShared::TSlot* slot = nullptr;
    if (shared.readLeft > 0 && shared.readPos == filePos && shared.count == count && shared.file == file_) {
        slot = &shared.slots[shared.readIndex];
        if (slot->state == ESlot::eEmpty)
            FillNext(lock, shared);  // the helper has not come to it yet
        shared.changed.wait(lock, [&] { return slot->state == ESlot::eFull; });
        shared.held = shared.readIndex;
        slot->state = ESlot::eHeld;
        shared.readIndex = NextIndex(shared.readIndex);
        shared.readPos += shared.step;
        --shared.readLeft;
    } else {
        DropPlan(lock, shared);
        // The slot just given back, so that reads without a plan (blocks of any size) keep to
        // one buffer instead of growing every slot of the ring in turn.
        if (shared.held < 0)
            shared.held = 0;
        slot = &shared.slots[shared.held];
        slot->state = ESlot::eHeld;
        shared.readIndex = shared.fillIndex = NextIndex(shared.held);
        lock.unlock();
        TestHooks::BeforeBufferAllocation();
        slot->buffer.resize(shared.bufferSize);
        slot->result = file_->ReadAt(filePos, slot->buffer.data(), count);
    }
    lastReadError_ = slot->result.error;
    return slot->result.Ok() && slot->result.bytes == count ? slot->buffer.data() : nullptr;
}

void CFindReadAhead::Plan(TPosition firstPos, TPosition step, std::size_t count, std::size_t blocks)
{
    TShared& shared = *shared_;
    {
        std::unique_lock lock(shared.mutex);
        if (shared.readLeft > 0 && shared.readPos == firstPos && shared.step == step && shared.count == count &&
            shared.file == file_)
            return;
        DropPlan(lock, shared);
        if (blocks == 0)
            return;
        shared.file = file_;
        shared.step = step;
        shared.count = count;
        shared.fillPos = shared.readPos = firstPos;
        shared.fillLeft = shared.readLeft = blocks;
        shared.changed.notify_all();
    }
    if (!helperStarted_) {
        helperStarted_ = true;
        auto* box = new std::shared_ptr<TShared>(shared_);
        // Without a helper the task fills every planned slot itself, only slower.
        if (!CWorkerThreadPool::Instance().StartThread(HelperTask, box, taskName_))
            delete box;
    }
}

}  // namespace File
