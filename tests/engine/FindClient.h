#pragma once
// A recording client of the search task: it keeps the end, the match and every progress report,
// checks that no callback comes after the end or without the framework lock, and lets a test wait
// for the end. Searches for a text or for a compiled regular expression.

#include "Find.h"
#include "FrameworkLock.h"
#include "RegexPattern.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

using File::TPosition;

struct TProgress {
    std::wstring path;
    int percent;
};

// Records one search's callbacks; the optional hooks run inside a callback, on the task's
// thread with the framework lock held, as a view's handler would.
class CRecordingClient : public File::IFind {
public:
    void OnNotFound(const File::TFind* find, const File::TEnd& why) override
    {
        endReason = why.reason;
        endText = why.text;
        End(find, false, L"", -1, -1);
    }
    void OnFound(const File::TFind* find, const std::wstring& path, TPosition start, TPosition end) override
    {
        End(find, true, path, start, end);
    }
    void OnProgress(const File::TFind* find, const std::wstring& path, int percent) override
    {
        std::lock_guard lock(mutex_);
        Check(find);
        progress.push_back({path, percent});
        if (onProgress)
            onProgress(percent);
        cv_.notify_all();
    }

    bool WaitForEnd()
    {
        return TestSupport::WaitFor(mutex_, cv_, [&] { return ends > 0; });
    }
    int Ends()
    {
        std::lock_guard lock(mutex_);
        return ends;
    }
    bool WaitForProgress()
    {
        return TestSupport::WaitFor(mutex_, cv_, [&] { return !progress.empty(); });
    }

    void Forward(const std::filesystem::path& path, const std::wstring& text, TPosition position, bool acrossFiles = false)
    {
        CFrameworkLockGuard lock;
        handle = File::FindForward(Wide(path), text, position, acrossFiles, encoding, *this);
    }
    void Backward(const std::filesystem::path& path, const std::wstring& text, TPosition position, bool acrossFiles = false)
    {
        CFrameworkLockGuard lock;
        handle = File::FindBackward(Wide(path), text, position, acrossFiles, encoding, *this);
    }

    void Forward(const std::filesystem::path& path, std::shared_ptr<const File::CRegexPattern> regex,
                 TPosition position, bool acrossFiles = false)
    {
        CFrameworkLockGuard lock;
        handle = File::FindForward(Wide(path), std::move(regex), position, acrossFiles, *this);
    }
    void Backward(const std::filesystem::path& path, std::shared_ptr<const File::CRegexPattern> regex,
                  TPosition position, bool acrossFiles = false)
    {
        CFrameworkLockGuard lock;
        handle = File::FindBackward(Wide(path), std::move(regex), position, acrossFiles, *this);
    }

    void Search(bool forward, const std::filesystem::path& path, const std::wstring& text, TPosition position,
                bool acrossFiles = false)
    {
        if (forward)
            Forward(path, text, position, acrossFiles);
        else
            Backward(path, text, position, acrossFiles);
    }
    void Search(bool forward, const std::filesystem::path& path, std::shared_ptr<const File::CRegexPattern> regex,
                TPosition position, bool acrossFiles = false)
    {
        if (forward)
            Forward(path, std::move(regex), position, acrossFiles);
        else
            Backward(path, std::move(regex), position, acrossFiles);
    }

    File::CFindHandle handle;
    File::ETextEncoding encoding = File::ETextEncoding::eBytes;  // the searches' reading of the file
    std::function<void(int)> onProgress;
    int ends = 0;
    bool found = false;
    std::wstring foundPath;
    TPosition start = -1, end = -1;
    std::vector<TProgress> progress;
    File::EEndReason endReason = File::EEndReason::eEndReached;  // of the last OnNotFound
    std::wstring endText;                                        // the sentence of the last OnNotFound
    bool afterEnd = false;  // a callback came after the end or for a stranger

private:
    void Check(const File::TFind* find)
    {
        if (ends > 0 || find != handle.Get())
            afterEnd = true;
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
    }
    void End(const File::TFind* find, bool isFound, const std::wstring& path, TPosition s, TPosition e)
    {
        std::lock_guard lock(mutex_);
        Check(find);
        ++ends;
        found = isFound;
        foundPath = path;
        start = s;
        end = e;
        handle.Reset();
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
};

// Waits for the end of the client's search and checks it: found at start in dir / foundIn, or,
// with foundIn null, not found; no callback after the end either way.
inline void ExpectSearchEnd(CRecordingClient& client, const std::filesystem::path& dir, const char* foundIn,
                            TPosition start)
{
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_FALSE(client.afterEnd);
    EXPECT_EQ(client.found, foundIn != nullptr);
    if (foundIn) {
        EXPECT_EQ(client.foundPath, Wide(dir / foundIn));
        EXPECT_EQ(client.start, start);
    }
}

}  // namespace TestSupport
