// Going to a time in the middle of a generated trace file in the page cache, beside
// `grep -m 1 -b '^STAMP-PREFIX'` for the same minute in the same run (the peer reads every byte
// up to the line; we bisect). Medians of several rounds; the bytes each read are printed beside
// the times: ours counted by the task, grep's at least the offset of the line it prints.
// Peers run with LC_ALL=C.
//   bench_gototime [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "Event.h"
#include "FrameworkLock.h"
#include "GoToTime.h"
#include "PathString.h"
#include "ReadOnlyFile.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 1;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 5;
constexpr int kOurRoundsPerPeer = 20;  // ours are short: more of them, for a steadier median
constexpr std::chrono::minutes kTimeout{1};

// Waits for one task's end; the waiting thread reads the result after the event.
class CGoToTimeWaiter final : public File::IGoToTime {
public:
    File::TGoToTimeResult Run(const std::wstring& path, const File::TTimeQuery& query)
    {
        done_.ResetEvent();
        {
            CFrameworkLockGuard lock;
            handle_ = File::GoToTime(path, query, 0, File::ETextEncoding::eBytes, *this);
        }
        if (!done_.Wait(kTimeout)) {
            std::fprintf(stderr, "bench_gototime: going to a time did not end within a minute\n");
            std::_Exit(1);
        }
        return result_;
    }
    Clock::time_point DoneAt() const { return doneAt_; }

    void OnGoToTimeEnd(const File::TGoToTime*, const File::TGoToTimeResult& result) override
    {
        handle_.Reset();
        result_ = result;
        doneAt_ = Clock::now();
        done_.Set();
    }

private:
    File::CGoToTimeHandle handle_;
    File::TGoToTimeResult result_;
    Clock::time_point doneAt_;
    CEvent done_{CEvent::Reset::Manual};
};

// The minute of the first stamped line after the file's middle, as "2024-03-03 20:16".
bool MiddleMinute(const std::string& path, uint64_t size, std::string& minute)
{
    const int fd = File::OpenRegularFileForReading(Qel::Ng::PathFromBytes(path));
    if (fd < 0)
        return false;
    std::string bytes(64 * 1024, '\0');
    const long long got = File::ReadFullyAt(fd, static_cast<int64_t>(size / 2), bytes.data(), bytes.size());
    ::close(fd);
    if (got <= 0)
        return false;
    bytes.resize(static_cast<std::size_t>(got));
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        File::TStampTime stamp;
        if (File::ReadTimeStamp(bytes.data() + at + 1, std::min(bytes.size() - at - 1, File::kMaxStampBytes), stamp)) {
            minute = bytes.substr(at + 1, 16);
            return true;
        }
    }
    return false;
}

bool BenchMiddle(const Bench::TTraceFile& file, const std::string& label)
{
    const std::string name = "gototime/middle/" + label;
    std::string minute;
    if (!MiddleMinute(file.path, file.size, minute)) {
        Bench::PrintNote(name, "no stamp near the middle of the file");
        return false;
    }
    File::TTimeQuery query;
    std::wstring why;
    if (!File::ParseTimeQuery(std::wstring(minute.begin(), minute.end()), query, why)) {
        Bench::PrintNote(name, "cannot go to " + minute);
        return false;
    }
    const std::wstring widePath = Qel::Ng::PathFromBytes(file.path);
    const std::vector<std::string> grep = {"grep", "-m", "1", "-b", "^" + minute, file.path};

    CGoToTimeWaiter waiter;
    std::vector<double> ours, greps;
    File::TGoToTimeResult result;
    uint64_t grepOffset = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kOurRoundsPerPeer; ++i) {
            const Clock::time_point begin = Clock::now();
            result = waiter.Run(widePath, query);
            ours.push_back(std::chrono::duration<double>(waiter.DoneAt() - begin).count());
        }
        const Bench::TPeerRun run = Bench::RunPeer(grep);
        if (!run.ok) {
            Bench::PrintNote(name, "grep failed: " + run.error);
            return false;
        }
        grepOffset = std::strtoull(run.head.c_str(), nullptr, 10);
        greps.push_back(run.seconds);
    }
    if (result.outcome != File::EGoToTime::eFound || static_cast<uint64_t>(result.lineStart) != grepOffset) {
        Bench::PrintNote(name, "went to " + std::to_string(result.lineStart) + ", grep found " +
                                   std::to_string(grepOffset) + " for " + minute);
        return false;
    }
    Bench::PrintTime(name, Bench::Median(ours), "grep -m 1 -b", Bench::Median(greps));
    Bench::PrintFigure(name + " p95", Bench::Percentile(ours, 0.95) * 1000, "ms");
    // Fewer is better, as for times: the same form.
    Bench::PrintTime(name + " bytes read", static_cast<double>(result.bytesRead), "grep -m 1 -b",
                     static_cast<double>(grepOffset), "bytes");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_gototime [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("gototime", argc == 2 ? argv[1] : "");
    ::setenv("LC_ALL", "C", 1);
    CWorkerThreadPool::Instance().Activate();
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({4096 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        if (!filter.Wants("gototime/middle/" + label))
            continue;
        Bench::TTraceFile file;
        std::string whyNot;
        if (!Bench::EnsureTraceFile(size, kSeed, {}, file, whyNot)) {
            Bench::PrintNote("gototime/" + label, whyNot);
            ++failures;
            continue;
        }
        Bench::WarmPageCache(file.path);
        const double cached = Bench::CachedFraction(file.path);
        if (cached < 0.99)
            Bench::PrintNote("gototime/" + label,
                             "only " + Bench::FormatValue(cached * 100) + " % of the file is in the page cache");
        if (!BenchMiddle(file, label))
            ++failures;
    }
    CWorkerThreadPool::Instance().Shutdown();
    return failures == 0 ? 0 : 1;
}
