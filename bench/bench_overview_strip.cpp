// The overview strip's pass on a generated trace file in the page cache, each size in a process
// of its own: three texts counted over the whole file from its middle outwards (as the strip
// starts at the screen), beside one plain search pass of the same file by our find engine for an
// absent text (the strip's goal: at most 1.2 times its time) and beside `grep -c -F -i` of one of
// the texts; the time until the first ticks, those of the block around the start, are known;
// the longest framework-lock hold while the pass fills (goal under 10 ms); and the peak resident
// memory, which must not grow with the file. Medians of 3 rounds, ours and the peers alternating.
// UTF-8 reading for both passes, peers with LC_ALL=C.
//   bench_overview_strip [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "Event.h"
#include "Find.h"
#include "FrameworkLock.h"
#include "OverviewScan.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 1;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 3;
constexpr std::chrono::minutes kPassTimeout{10};
// Words the generator writes (the last one rarely), and a text it never writes.
const std::vector<File::TOverviewText> kTexts = {{L"worker thread"}, {L"queue length"}, {L"account balance"}};
const char* const kGrepText = "worker thread";
const wchar_t* const kAbsent = L"session refused by peer";

auto& FrameworkLock() { return Qel::Ng::Synchronization::CSynchronization::Instance().FrameworkLock(); }

// Runs one pass to its end, copying the counts at each report as the view does.
class CStripWaiter final : public File::IOverviewScan {
public:
    void Run(const std::wstring& path, File::TPosition size)
    {
        done_.ResetEvent();
        firstTicks_ = {};
        start_ = Clock::now();
        {
            CFrameworkLockGuard lock;
            handle_ = File::ScanOverview(path, kTexts, File::ETextEncoding::eUtf8, File::COverviewCounts(kTexts.size(), 0),
                                         size, size / 2, *this);
        }
        if (!done_.Wait(kPassTimeout)) {
            std::fprintf(stderr, "bench_overview_strip: a pass did not end within 10 minutes\n");
            std::_Exit(1);
        }
    }
    double Seconds() const { return std::chrono::duration<double>(doneAt_ - start_).count(); }
    double FirstTicksMs() const { return std::chrono::duration<double, std::milli>(firstTicks_ - start_).count(); }
    uint32_t Hits(std::size_t text) const { return counts_.CountIn(text, 0, counts_.Capacity()); }
    bool Reached() const { return reached_; }

    void OnOverviewProgress(const File::TOverviewScan* scan) override
    {
        if (firstTicks_ == Clock::time_point{})
            firstTicks_ = Clock::now();
        counts_ = scan->counts;
    }
    void OnOverviewEnd(const File::TOverviewScan* scan, const File::TEnd& end) override
    {
        doneAt_ = Clock::now();
        if (firstTicks_ == Clock::time_point{})
            firstTicks_ = doneAt_;
        counts_ = scan->counts;
        reached_ = end.Reached();
        handle_.Reset();
        done_.Set();
    }

private:
    File::COverviewScanHandle handle_;
    CEvent done_{CEvent::Reset::Manual};
    Clock::time_point start_{};
    Clock::time_point firstTicks_{};
    Clock::time_point doneAt_{};
    File::COverviewCounts counts_;
    bool reached_ = false;
};

// One whole forward search for an absent text: the pass the strip is measured against.
class CFindPassWaiter final : public File::IFind {
public:
    double Run(const std::wstring& path)
    {
        done_.ResetEvent();
        const auto start = Clock::now();
        {
            CFrameworkLockGuard lock;
            handle_ = File::FindForward(path, kAbsent, 0, false, File::ETextEncoding::eUtf8, *this);
        }
        if (!done_.Wait(kPassTimeout)) {
            std::fprintf(stderr, "bench_overview_strip: a search did not end within 10 minutes\n");
            std::_Exit(1);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    void OnNotFound(const File::TFind*, const File::TEnd&) override { End(); }
    void OnFound(const File::TFind*, const std::wstring&, File::TPosition, File::TPosition) override { End(); }
    void OnProgress(const File::TFind*, const std::wstring&, int) override {}

private:
    void End()
    {
        handle_.Reset();
        done_.Set();
    }
    File::CFindHandle handle_;
    CEvent done_{CEvent::Reset::Manual};
};

int RunChild(const std::string& path, uint64_t size, const std::string& filterText)
{
    const Bench::CBenchFilter filter("overview strip", filterText);
    const std::string label = Bench::FormatSize(size);
    const std::string name = "overview strip/3 texts/" + label;
    if (!filter.Wants(name))
        return 0;
    CWorkerThreadPool::Instance().Activate();
    FrameworkLock().MeasureProcessorTime(true);
    const std::wstring widePath(path.begin(), path.end());
    std::vector<double> strips, finds, greps, firstTicks, holds, holdCpu;
    for (int round = 0; round < kRounds; ++round) {
        CStripWaiter strip;
        FrameworkLock().ResetLongestHeldTime();
        strip.Run(widePath, static_cast<File::TPosition>(size));
        holds.push_back(std::chrono::duration<double, std::milli>(FrameworkLock().LongestHeldTime()).count());
        holdCpu.push_back(std::chrono::duration<double, std::milli>(FrameworkLock().LongestHeldProcessorTime()).count());
        if (!strip.Reached())
            Bench::PrintNote(name, "the pass stopped short");
        strips.push_back(strip.Seconds());
        firstTicks.push_back(strip.FirstTicksMs());
        if (round == 0)
            Bench::PrintNote(name, "hits " + std::to_string(strip.Hits(0)) + ", " + std::to_string(strip.Hits(1)) +
                                       ", " + std::to_string(strip.Hits(2)) + " (saturating counts)");
        CFindPassWaiter find;
        finds.push_back(find.Run(widePath));
        const Bench::TPeerRun run = Bench::RunPeer({"grep", "-c", "-F", "-i", kGrepText, path});
        if (!run.ok)
            Bench::PrintNote(name, "grep failed: " + run.error);
        else if (round == 0)
            Bench::PrintNote(name, "grep -c counted " + run.head.substr(0, run.head.find('\n')) + " lines");
        greps.push_back(run.seconds);
    }
    const double ours = Bench::Median(strips);
    Bench::PrintTime(name + "/whole file", ours, "our find pass (absent text)", Bench::Median(finds));
    Bench::PrintTime(name + "/whole file", ours, "grep -c -F -i (one text)", Bench::Median(greps));
    Bench::PrintTime(name + "/first ticks", Bench::Median(firstTicks) / 1e3, "our whole pass", ours);
    Bench::PrintFigure(name + "/longest lock hold", Bench::Median(holds), "ms");
    Bench::PrintFigure(name + "/longest lock hold processor time", Bench::Median(holdCpu), "ms");
    Bench::PrintFigure("overview strip/memory/" + label, static_cast<double>(Bench::PeakResidentBytes()) / 1e6, "MB");
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_overview_strip [FILTER]\n");
        return 2;
    }
    ::setenv("LC_ALL", "C", 1);
    const std::string filterText = argc == 2 ? argv[1] : "";
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({256 * kMiB, 4096 * kMiB})) {
        Bench::TTraceFile file;
        std::string whyNot;
        if (!Bench::EnsureTraceFile(size, kSeed, {}, file, whyNot)) {
            Bench::PrintNote("overview strip/" + Bench::FormatSize(size), whyNot);
            ++failures;
            continue;
        }
        Bench::WarmPageCache(file.path);
        if (Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
