// How each engine task ends, and why: the readers, the search and going to a time end with the
// reason the user is to be told (the file could not be opened or read, it changed under the task,
// memory or a thread could not be had, the task threw), and with eEndReached after all their
// work. Faults are real where they can be (a folder, a file truncated during the task) and come
// from the test hooks where they cannot (a refused allocation, no thread).

#include "ByteSource.h"
#include "Find.h"
#include "GoToTime.h"
#include "ReaderClients.h"
#include "TestHooks.h"
#include "TimeQuery.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <unistd.h>

using File::EEndReason;
using File::TEnd;
using File::TPosition;
using TestSupport::Wide;

namespace {

// 2000 lines of 100 bytes: more than one read of the readers' window.
std::string Lines()
{
    std::string bytes;
    for (int i = 0; i < 2000; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(99, 'x');
        bytes += line + "\n";
    }
    return bytes;
}

// A forward or backward reading client that can act inside its first line's callback (with
// the framework lock held, on the task's thread), as a writer racing the reader would.
template <class TClient>
class CActingClient : public TClient {
public:
    std::function<void()> onFirstLine;

protected:
    void First()
    {
        if (onFirstLine)
            std::exchange(onFirstLine, nullptr)();
    }
};

class CForward final : public CActingClient<TestSupport::ForwardClient> {
public:
    void OnLine(const std::wstring& text, TPosition start, TPosition end) override
    {
        First();
        ForwardClient::OnLine(text, start, end);
    }
};

class CBackward final : public CActingClient<TestSupport::BackwardClient> {
public:
    void OnLineBefore(const std::wstring& text, TPosition start, TPosition end) override
    {
        First();
        BackwardClient::OnLineBefore(text, start, end);
    }
};

// Records how a search ended; an action may run at its first progress report.
class CFindClient final : public File::IFind {
public:
    void OnNotFound(const File::TFind*, const TEnd& why) override
    {
        std::lock_guard lock(mutex_);
        end = why;
        ++ends;
        handle.Reset();
        cv_.notify_all();
    }
    void OnFound(const File::TFind*, const std::wstring&, TPosition, TPosition) override
    {
        std::lock_guard lock(mutex_);
        found = true;
        ++ends;
        handle.Reset();
        cv_.notify_all();
    }
    void OnProgress(const File::TFind*, const std::wstring&, int) override
    {
        if (onProgress)
            std::exchange(onProgress, nullptr)();
    }
    void Start(const std::wstring& path, const std::wstring& text)
    {
        CFrameworkLockGuard lock;
        handle = File::FindForward(path, text, 0, false, File::ETextEncoding::eBytes, *this);
    }
    bool WaitForEnd() { return TestSupport::WaitFor(mutex_, cv_, [&] { return ends > 0; }); }

    File::CFindHandle handle;
    std::function<void()> onProgress;
    TEnd end;
    int ends = 0;
    bool found = false;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

class CTimeClient final : public File::IGoToTime {
public:
    void OnGoToTimeEnd(const File::TGoToTime*, const File::TGoToTimeResult& answer) override
    {
        std::lock_guard lock(mutex_);
        result = answer;
        ++ends;
        handle.Reset();
        cv_.notify_all();
    }
    void Start(const std::wstring& path)
    {
        File::TTimeQuery query;
        std::wstring why;
        ASSERT_TRUE(File::ParseTimeQuery(L"2024-03-03 10:00", query, why));
        CFrameworkLockGuard lock;
        handle = File::GoToTime(path, query, 0, File::ETextEncoding::eBytes, *this);
    }
    bool WaitForEnd() { return TestSupport::WaitFor(mutex_, cv_, [&] { return ends > 0; }); }

    File::CGoToTimeHandle handle;
    File::TGoToTimeResult result;
    int ends = 0;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

// A screen that breaks, as a client's faulty line test would.
class CThrowingScreen final : public File::ILineScreen {
public:
    void MayPass(const unsigned char*, std::size_t, std::vector<std::size_t>&) const override
    {
        throw std::runtime_error("the screen broke");
    }
    bool IsCurrent() const override { return true; }
};

// The faults a case may bring about; each task's table takes those it can meet.
enum class EFault { eNone, eFolder, eTruncated, eAllocationRefused, eNoThread };
struct TCase {
    EFault fault;
    EEndReason reason;
};

// Arms the hook a fault needs, if any: the next buffer allocation, or the next thread, refused.
void ArmHook(EFault fault)
{
    if (fault == EFault::eAllocationRefused)
        File::TestHooks::RefuseNextAllocation();
    if (fault == EFault::eNoThread)
        CWorkerThreadPool::RefuseThreadsForTest(1);
}

class TaskEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        CWorkerThreadPool::Instance().Activate();
        path_ = Wide(dir_ / "lines.log");
        TestSupport::WriteFile(dir_ / "lines.log", Lines());
    }
    void TearDown() override
    {
        File::TestHooks::AllowAllocations();
        CWorkerThreadPool::RefuseThreadsForTest(0);
    }
    void Truncate() { ASSERT_EQ(::truncate((dir_ / "lines.log").c_str(), 0), 0); }

    TestSupport::TempDir dir_;
    std::wstring path_;
};

TEST_F(TaskEnd, ReadersEndWithTheirReason)
{
    const TCase cases[] = {
        {EFault::eNone, EEndReason::eEndReached},
        {EFault::eTruncated, EEndReason::eFileChanged},
        {EFault::eAllocationRefused, EEndReason::eOutOfMemory},
        {EFault::eNoThread, EEndReason::eNoThread},
    };
    for (const auto& c : cases) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(testing::Message() << "fault " << int(c.fault) << (forward ? " forward" : " backward"));
            TestSupport::WriteFile(dir_ / "lines.log", Lines());
            CForward forwardClient;
            CBackward backwardClient;
            if (c.fault == EFault::eTruncated) {
                forwardClient.onFirstLine = [this] { Truncate(); };
                backwardClient.onFirstLine = [this] { Truncate(); };
            }
            ArmHook(c.fault);
            const bool started = forward ? forwardClient.Start(path_, 0, 0) : backwardClient.Start(path_, 0, 2);
            // Without a thread the end comes inside Start, and no handle is held.
            EXPECT_EQ(started, c.fault != EFault::eNoThread);
            const TEnd end = forward ? (forwardClient.WaitForEnd(), forwardClient.lastEnd)
                                     : (backwardClient.WaitForEnd(), backwardClient.lastEnd);
            EXPECT_EQ(end.reason, c.reason);
            EXPECT_EQ(forward ? forwardClient.ends : backwardClient.ends, 1);
        }
    }
}

TEST_F(TaskEnd, AReaderWhoseTaskThrowsEndsWithTheFailuresWords)
{
    TestSupport::ForwardClient client;
    ASSERT_TRUE(client.Start(path_, 0, 0, std::make_shared<CThrowingScreen>()));
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_EQ(client.lastEnd.reason, EEndReason::eFailed);
    EXPECT_EQ(client.lastEnd.text, L"the screen broke");
}

TEST_F(TaskEnd, ASearchEndsWithTheReasonNotAsNotFound)
{
    const TCase cases[] = {
        {EFault::eNone, EEndReason::eEndReached},
        {EFault::eFolder, EEndReason::eCannotOpen},
        {EFault::eTruncated, EEndReason::eFileChanged},
        {EFault::eAllocationRefused, EEndReason::eOutOfMemory},
        {EFault::eNoThread, EEndReason::eNoThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        // Several blocks, so that the search reports progress before it is done.
        TestSupport::WriteFile(dir_ / "big.log", std::string(4 << 20, 'x'));
        CFindClient client;
        if (c.fault == EFault::eTruncated)
            client.onProgress = [&] { ASSERT_EQ(::truncate((dir_ / "big.log").c_str(), 1000), 0); };
        ArmHook(c.fault);
        client.Start(c.fault == EFault::eFolder ? Wide(dir_.Path()) : Wide(dir_ / "big.log"), L"needle");
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_FALSE(client.found);
        EXPECT_EQ(client.ends, 1);
        EXPECT_EQ(client.end.reason, c.reason);
        if (c.fault == EFault::eFolder) {
            EXPECT_EQ(client.end.error, EISDIR);
            EXPECT_EQ(client.end.text, File::ErrorText(EISDIR));
        }
    }
}

TEST_F(TaskEnd, GoingToATimeEndsUnreadableWithTheReason)
{
    const TCase cases[] = {
        {EFault::eNone, EEndReason::eEndReached},
        {EFault::eFolder, EEndReason::eCannotOpen},
        {EFault::eAllocationRefused, EEndReason::eOutOfMemory},
        {EFault::eNoThread, EEndReason::eNoThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        CTimeClient client;
        ArmHook(c.fault);
        client.Start(c.fault == EFault::eFolder ? Wide(dir_.Path()) : path_);
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_EQ(client.result.end.reason, c.reason);
        // The lines carry no stamps: that is an answer, not a failure.
        EXPECT_EQ(client.result.outcome,
                  c.fault == EFault::eNone ? File::EGoToTime::eNoStamps : File::EGoToTime::eUnreadable);
    }
}

// A source whose reads fail, as a disk that gives an I/O error would.
class CFailingSource final : public File::IByteSource {
public:
    File::TReadResult ReadAt(TPosition, void*, std::size_t) override { return {0, EIO}; }
    TPosition Size() const override { return 1000; }
    File::TSourceIdentity Identity() const override { return {1, 1, false, true}; }
    std::time_t LastChange() const override { return 0; }
};

TEST_F(TaskEnd, AFailedReadIsKeptWithItsReasonAndReadsAsTheEnd)
{
    File::CLineFile file;
    ASSERT_TRUE(file.Open(std::make_unique<CFailingSource>()));
    std::wstring text;
    EXPECT_FALSE(file.ReadLine(text));
    EXPECT_EQ(file.Failure().error, EIO);
    EXPECT_EQ(file.Failure().text, File::ErrorText(EIO));

    EXPECT_FALSE(file.Open(Wide(dir_.Path())));
    EXPECT_EQ(file.Failure().error, EISDIR);
}

}  // namespace
