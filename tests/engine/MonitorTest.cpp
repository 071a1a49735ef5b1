// The file monitor by its reports: growth with the previous size, shrinking, disappearance once,
// reappearance as growth from 0, another file under the name as a change, no report after a stop
// (also a stop from inside a report), and a gzip file watched in the size of its text.

#include "Monitor.h"
#include "ReaderClients.h"
#include "FrameworkLock.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

using namespace TestSupport;
using File::TPosition;

namespace {

struct Report {
    char kind;  // 'g' grown, 'c' changed
    TPosition oldSize;
    TPosition newSize;
    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << r.kind << "(" << r.oldSize << "," << r.newSize << ")";
}

class RecordingMonitor : public File::IMonitor {
public:
    void OnFileGrown(const File::TMonitor* monitor, TPosition oldSize, TPosition newSize) override
    {
        Record(monitor, {'g', oldSize, newSize});
    }
    void OnFileChanged(const File::TMonitor* monitor) override
    {
        Record(monitor, {'c', 0, 0});
    }
    bool WaitForReports(std::size_t count)
    {
        return WaitFor(mutex_, cv_, [&] { return reports.size() >= count; });
    }
    std::vector<Report> Reports()
    {
        std::lock_guard lock(mutex_);
        return reports;
    }

    File::CMonitorHandle handle;
    bool stopInsideNextReport = false;
    std::function<void()> justBeforeThatStop;  // runs inside that report, before the stop
    std::vector<Report> reports;

private:
    void Record(const File::TMonitor* monitor, Report report)
    {
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
        EXPECT_EQ(monitor, handle.Get());
        std::lock_guard lock(mutex_);
        reports.push_back(report);
        if (stopInsideNextReport) {
            if (justBeforeThatStop)
                justBeforeThatStop();
            handle.Reset();
        }
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
};

class Monitor : public ::testing::Test {
protected:
    void SetUp() override { CWorkerThreadPool::Instance().Activate(); }
    void StartOn(const std::filesystem::path& path)
    {
        CFrameworkLockGuard lock;
        client.handle = File::StartMonitor(Wide(path), client);
    }
    void Stop()
    {
        CFrameworkLockGuard lock;
        client.handle.Reset();
    }
    // Two more rounds of the monitor, the first of which may have begun before the caller's change:
    // the second has seen the current state.
    void LetTheMonitorLook()
    {
        unsigned seen = 0;
        {
            CFrameworkLockGuard lock;
            seen = client.handle.Get()->rounds;
        }
        ASSERT_TRUE(PollUntil([&] {
            CFrameworkLockGuard lock;
            return client.handle.Get()->rounds >= seen + 2;
        }));
    }

    TempDir dir;
    RecordingMonitor client;
};

TEST_F(Monitor, GrowthShrinkingDisappearanceAndReturn)
{
    const auto path = dir / "watched.log";
    WriteFile(path, "12345");
    StartOn(path);
    LetTheMonitorLook();
    EXPECT_TRUE(client.Reports().empty()) << "the first look reports nothing";

    AppendFile(path, "678");
    ASSERT_TRUE(client.WaitForReports(1));
    std::filesystem::resize_file(path, 0);
    ASSERT_TRUE(client.WaitForReports(2));
    AppendFile(path, "ab");
    ASSERT_TRUE(client.WaitForReports(3));
    std::filesystem::remove(path);
    ASSERT_TRUE(client.WaitForReports(4));
    LetTheMonitorLook();
    WriteFile(path, "again");
    ASSERT_TRUE(client.WaitForReports(5));
    LetTheMonitorLook();
    Stop();

    const std::vector<Report> expected = {{'g', 5, 8}, {'c', 0, 0}, {'g', 0, 2}, {'c', 0, 0}, {'g', 0, 5}};
    EXPECT_EQ(client.Reports(), expected) << "a vanished file is reported once";
}

TEST_F(Monitor, AMissingFileIsWaitedFor)
{
    const auto path = dir / "later.trc";
    StartOn(path);
    LetTheMonitorLook();
    WriteFile(path, "");
    LetTheMonitorLook();
    EXPECT_TRUE(client.Reports().empty()) << "an empty file appearing is no growth";
    WriteFile(path, "now");
    ASSERT_TRUE(client.WaitForReports(1));
    Stop();
    EXPECT_EQ(client.Reports()[0], (Report{'g', 0, 3}));
}

// Another file under the name shares no position with the old one: reading it on from the old
// size would show the middle of its text as if it were new lines.
TEST_F(Monitor, ReplacedWithinOnePeriodIsAChangeWhateverItsSize)
{
    const auto path = dir / "rotated.trc";
    WriteFile(path, "old");
    StartOn(path);
    LetTheMonitorLook();
    std::size_t reports = 0;
    for (const char* next : {"new and longer", "new", "x"}) {
        // One atomic step, as a writer that rotates by renaming a finished file into place.
        WriteFile(dir / "next.trc", next);
        std::filesystem::rename(dir / "next.trc", path);
        ASSERT_TRUE(client.WaitForReports(++reports)) << next;
        LetTheMonitorLook();
    }
    Stop();
    const std::vector<Report> expected(3, Report{'c', 0, 0});
    EXPECT_EQ(client.Reports(), expected);
}

TEST_F(Monitor, NoReportAfterStopAlsoFromInsideAReport)
{
    const auto path = dir / "stopped.log";
    WriteFile(path, "x");
    client.stopInsideNextReport = true;
    // Growth the monitor has not seen is there before it is stopped: any further look would
    // report it.
    client.justBeforeThatStop = [&] { AppendFile(path, "z"); };
    StartOn(path);
    LetTheMonitorLook();
    AppendFile(path, "y");
    ASSERT_TRUE(client.WaitForReports(1));
    for (int i = 0; i < 5; ++i)
        AppendFile(path, "z");
    // The monitor's task has ended once every worker of the pool is idle: no look comes after.
    ASSERT_TRUE(WaitForIdlePool());
    EXPECT_EQ(client.Reports().size(), 1u);
}

TEST_F(Monitor, AGzipFileIsWatchedInTheSizeOfItsText)
{
    const auto path = dir / "watched.log.gz";
    WriteFile(dir / "first", "first line\n");
    WriteFile(dir / "second", "second line\n");
    ASSERT_EQ(std::system(("gzip -c '" + (dir / "first").string() + "' > '" + path.string() + "'").c_str()), 0);
    ASSERT_EQ(std::system(("gzip '" + (dir / "second").string() + "'").c_str()), 0);
    StartOn(path);
    LetTheMonitorLook();
    EXPECT_TRUE(client.Reports().empty());

    // A second member appended in one write, as `gzip -c second >> watched.log.gz` does.
    std::ifstream member(dir / "second.gz", std::ios::binary);
    AppendFile(path, std::string((std::istreambuf_iterator<char>(member)), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(client.WaitForReports(1));
    Stop();
    const std::vector<Report> expected = {{'g', 11, 23}};
    EXPECT_EQ(client.Reports(), expected);
}

}  // namespace
