#pragma once
// Recording clients of the forward and backward readers: they keep every line delivered, can
// cancel after a given number of lines (from inside OnLine, as the view does), and let a test
// wait for the end of a reading.

#include "ReadBackward.h"
#include "ReadForward.h"
#include "FrameworkLock.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace TestSupport {

struct DeliveredLine {
    std::wstring text;
    File::TPosition start;
    File::TPosition end;
    bool operator==(const DeliveredLine&) const = default;
};

// Waits until every worker of the pool is parked, so a test can tell that a task ended.
inline bool WaitForIdlePool()
{
    auto& pool = CWorkerThreadPool::Instance();
    return PollUntil([&] { return pool.IdleCount() == pool.ThreadCount(); });
}

class ForwardClient : public File::ReadForward::IReadForward {
public:
    explicit ForwardClient(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}

    bool Start(const std::wstring& path, File::TPosition position, int origin,
               std::shared_ptr<const File::ILineScreen> screen = nullptr)
    {
        CFrameworkLockGuard lock;  // callers of Start hold the lock
        handle = File::ReadForward::Start(path, *this, position, File::SeekOrigin(origin), encoding, std::move(screen));
        return bool(handle);
    }
    void OnLine(const std::wstring& text, File::TPosition start, File::TPosition end) override
    {
        std::lock_guard lock(mutex_);
        lines.push_back({text, start, end});
        if (static_cast<int>(lines.size()) == cancelAfter_)
            handle.Reset();
        cv_.notify_all();
    }
    void OnEnd(const File::TEnd& end) override
    {
        std::lock_guard lock(mutex_);
        ++ends;
        lastEnd = end;
        handle.Reset();
        cv_.notify_all();
    }
    bool WaitForEnd() { return WaitFor(mutex_, cv_, [this] { return ends > 0; }); }
    bool WaitForLines(std::size_t count) { return WaitFor(mutex_, cv_, [&] { return lines.size() >= count; }); }

    std::vector<DeliveredLine> lines;
    int ends = 0;
    File::TEnd lastEnd;  // how the last reading ended
    File::ReadForward::CReadHandle handle;
    File::ETextEncoding encoding = File::ETextEncoding::eBytes;  // of the readings started after it is set

private:
    int cancelAfter_;
    std::mutex mutex_;
    std::condition_variable cv_;
};

class BackwardClient : public File::ReadBackward::IReadBackward {
public:
    explicit BackwardClient(int cancelAfter = -1) : cancelAfter_(cancelAfter) {}

    bool Start(const std::wstring& path, File::TPosition position, int origin,
               std::shared_ptr<const File::ILineScreen> screen = nullptr)
    {
        CFrameworkLockGuard lock;  // callers of Start hold the lock
        handle = File::ReadBackward::Start(path, *this, position, File::SeekOrigin(origin), encoding, std::move(screen));
        return bool(handle);
    }
    void OnLineBefore(const std::wstring& text, File::TPosition start, File::TPosition end) override
    {
        std::lock_guard lock(mutex_);
        lines.push_back({text, start, end});
        if (static_cast<int>(lines.size()) == cancelAfter_)
            handle.Reset();
        cv_.notify_all();
    }
    void OnStartReached(const File::TEnd& end) override
    {
        std::lock_guard lock(mutex_);
        ++ends;
        lastEnd = end;
        handle.Reset();
        cv_.notify_all();
    }
    bool WaitForEnd() { return WaitFor(mutex_, cv_, [this] { return ends > 0; }); }
    bool WaitForLines(std::size_t count) { return WaitFor(mutex_, cv_, [&] { return lines.size() >= count; }); }

    std::vector<DeliveredLine> lines;
    int ends = 0;
    File::TEnd lastEnd;  // how the last reading ended
    File::ReadBackward::CReadHandle handle;
    File::ETextEncoding encoding = File::ETextEncoding::eBytes;  // of the readings started after it is set

private:
    int cancelAfter_;
    std::mutex mutex_;
    std::condition_variable cv_;
};

}  // namespace TestSupport
