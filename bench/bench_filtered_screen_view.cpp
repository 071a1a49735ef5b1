// The view under a filter: on a 2 GiB generated file where one line in 10,000 holds the AND
// text, the time from ApplyFilters(true) on a view that follows the file's end until its screen
// of 60 rows is full again, beside `grep -a -F -i TEXT FILE | tail -n 60` (the same 60 lines by the
// peer's means) in the same run; and the process's peak memory. Each size runs in a child.
//   bench_filtered_screen_view [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "../tests/support/ViewHarness.h"

#include "Filters.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"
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
constexpr int kRows = 60;
constexpr int kRowHeight = 13;
constexpr int kRounds = 7;
constexpr uint64_t kLinesPerNeedle = 10000;
constexpr uint64_t kAverageLine = 155;  // the generator's mean line length, end of line included
constexpr std::chrono::seconds kTimeout{60};
// The generated text never holds '#'.
const char* const kNeedle = "ulka#screen";

std::string CaseName(const std::string& what, const std::string& sizeLabel)
{
    return "filtered screen/" + what + "/" + sizeLabel;
}

std::vector<Bench::TTraceNeedle> Needles(uint64_t size)
{
    const uint64_t count = std::max<uint64_t>(1, size / kAverageLine / kLinesPerNeedle);
    std::vector<Bench::TTraceNeedle> needles;
    for (uint64_t i = 0; i < count; ++i)
        needles.push_back({kNeedle, (static_cast<double>(i) + 0.5) / static_cast<double>(count)});
    return needles;
}

int RunChild(const std::string& path, uint64_t size, const std::string& filterText)
{
    const Bench::CBenchFilter filter("filtered screen", filterText);
    const std::string label = Bench::FormatSize(size);
    const std::string name = CaseName("from the end", label);
    CWorkerThreadPool::Instance().Activate();
    {
        TestSupport::CFakeViewWindow window{TSize{1000, kRows * kRowHeight}};
        TestSupport::CMapSettings settings;
        CUlkaView view{window, settings};
        auto screenFull = [&] {
            return window.WaitUntil([&] { return view.Document().Lines().GetCount() == kRows && view.Document().RowsToFill() == 0; },
                                    kTimeout);
        };
        view.Document().OpenFile(Qel::Ng::PathFromBytes(path));
        std::vector<double> ours, peers;
        bool allKept = true;
        for (int round = 0; round < kRounds && filter.Wants(name); ++round) {
            if (!screenFull())
                return Bench::PrintNote(name, "the unfiltered screen was never full"), 1;
            const Clock::time_point begin = Clock::now();
            {
                CFrameworkLockGuard lock;
                CFilters::Instance().Add(std::wstring(kNeedle, kNeedle + std::char_traits<char>::length(kNeedle)),
                                         CFilters::eAnd);
                view.Document().ApplyFilters(true);
            }
            if (!screenFull())
                return Bench::PrintNote(name, "the filtered screen was never full"), 1;
            ours.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
            {
                CFrameworkLockGuard lock;
                for (int i = 0; i < view.Document().Lines().GetCount(); ++i)
                    allKept = allKept && view.Document().Lines()[i]->text.find(L"ulka#screen") != std::wstring::npos;
                CFilters::Instance().RemoveAll();
                view.Document().ApplyFilters(false);
            }
            const Bench::TPeerRun peer = Bench::RunPeer(
                {"sh", "-c", "grep -a -F -i '" + std::string(kNeedle) + "' '" + path + "' | tail -n " + std::to_string(kRows)});
            if (!peer.ok)
                return Bench::PrintNote(name, "peer failed: " + peer.error), 1;
            peers.push_back(peer.seconds);
        }
        if (!ours.empty()) {
            if (!allKept)
                Bench::PrintNote(name, "a line without the filter's text was on the filtered screen");
            Bench::PrintTime(name, Bench::Median(ours), "grep -a -F -i | tail -n 60", Bench::Median(peers));
        }
        view.StopAll();
    }
    if (filter.Wants(CaseName("memory", label)))
        Bench::PrintFigure(CaseName("memory", label), static_cast<double>(Bench::PeakResidentBytes()) / 1e6, "MB");
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--child")
        return RunChild(args[1], std::strtoull(args[2].c_str(), nullptr, 10), args[3]);
    if (args.size() > 1) {
        std::fprintf(stderr, "usage: bench_filtered_screen_view [FILTER]\n");
        return 2;
    }
    const std::string filterText = args.empty() ? "" : args[0];
    const Bench::CBenchFilter filter("filtered screen", filterText);
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({2048 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        Bench::TTraceFile file;
        const bool wanted = filter.Wants(CaseName("from the end", label)) || filter.Wants(CaseName("memory", label));
        if (wanted && Bench::PrepareTraceFile("filtered screen/" + label, size, kSeed, Needles(size), file) &&
            Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
