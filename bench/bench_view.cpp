// The view's benchmarks, through the view logic and the harness window (60 rows), with the real
// readers on generated trace files in the page cache: open until the screen is complete (beside
// `tail -n 60`), jumps by fraction and to random positions (beside `tail -c +P` for 60 lines),
// LineDown and PageDown until the new rows are held, the peak memory of each size, and following
// a file that a writer appends time-stamped lines to as fast as it can. Every size, and the
// follow run, runs in a child process of its own, so that its peak memory is its own.
//   bench_view [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "../tests/support/ViewHarness.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"
#include "WorkerThreadPool.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One seed for every size; it is part of the generated file's name, so changing it makes new
// files.
constexpr uint64_t kSeed = 1;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRows = 60;
// 60 rows of 13 pixels make the window 780 pixels high.
constexpr int kRowHeight = 13;  // the harness's row for the default font
// An odd count, so the median of 21 samples is a single sample (rank 10) rather than an average of
// two.
constexpr int kRounds = 21;
constexpr int kJumps = 200;
constexpr std::chrono::seconds kTimeout{60};
constexpr std::chrono::seconds kFollowDuration{5};

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// These names are what the filter matches: CaseName("jump", "64 MiB") is "view/jump/64 MiB", and
// an empty label gives "view/jump".
std::string CaseName(const std::string& what, const std::string& sizeLabel)
{
    return "view/" + what + (sizeLabel.empty() ? "" : "/" + sizeLabel);
}

// One view on a harness window of 60 rows; the benchmark's thread is its GUI thread.
struct TViewRig {
    TestSupport::CFakeViewWindow window{TSize{1000, kRows * kRowHeight}};
    TestSupport::CMapSettings settings;
    CUlkaView view{window, settings};

    // Holds only when exactly 60 lines are held and no row is left to fill; false after the 60 s
    // timeout.
    bool ScreenComplete()
    {
        return window.WaitUntil(
            [this] { return view.Document().Lines().GetCount() == kRows && view.Document().RowsToFill() == 0; }, kTimeout);
    }
    // Waits until no read is running in either direction, so a timed step does not overlap reads
    // from the step before.
    bool WaitSettled()
    {
        return window.WaitUntil([this] { return !view.Document().IsReadingBackward() && !view.Document().IsReadingForward(); },
                                kTimeout);
    }
};

// path is the byte path handed to tail; widePath is the same path converted for the view.
struct TSizeRun {
    std::string path;
    std::wstring widePath;
    uint64_t size;
    std::string label;
};

// Each round uses a new rig, so nothing from the previous open is held. Our time runs from
// OpenFile until the screen is complete, and tail's time includes spawning it.
void BenchOpen(const TSizeRun& run)
{
    const std::string name = CaseName("open to full screen", run.label);
    std::vector<double> ours, peers;
    for (int round = 0; round < kRounds; ++round) {
        TViewRig rig;
        const Clock::time_point begin = Clock::now();
        rig.view.Document().OpenFile(run.widePath);
        if (!rig.ScreenComplete())
            return Bench::PrintNote(name, "the screen was not complete in time");
        ours.push_back(Seconds(begin, Clock::now()));
        const Bench::TPeerRun peer = Bench::RunPeer({"tail", "-n", std::to_string(kRows), run.path});
        if (!peer.ok)
            return Bench::PrintNote(name, "tail failed: " + peer.error);
        peers.push_back(peer.seconds);
    }
    Bench::PrintTime(name, Bench::Median(ours), "tail -n 60", Bench::Median(peers));
}

void BenchJumps(const TSizeRun& run)
{
    TViewRig rig;
    rig.view.Document().OpenFile(run.widePath);
    // Jumps wait until the known size equals the real size, so fractions and positions address the
    // whole file.
    if (!rig.ScreenComplete() ||
        !rig.window.WaitUntil([&] { return rig.view.Document().KnownFileSize() == File::TPosition(run.size); }, kTimeout))
        return Bench::PrintNote(CaseName("jump", run.label), "the file did not open");

    const std::string fractionName = CaseName("jump to 0.5", run.label);
    std::vector<double> fractions;
    for (int round = 0; round < kRounds; ++round) {
        // Going to the end first and letting it settle keeps the middle off screen, so each
        // fraction jump reads it again.
        rig.view.Document().GoToEnd();
        rig.WaitSettled();
        const Clock::time_point begin = Clock::now();
        rig.view.Document().GoToFraction(0.5);
        if (!rig.ScreenComplete())
            return Bench::PrintNote(fractionName, "the screen was not complete in time");
        fractions.push_back(Seconds(begin, Clock::now()));
    }
    Bench::PrintFigure(fractionName, Bench::Median(fractions) * 1e3, "ms");

    const std::string name = CaseName("jump to a position", run.label);
    std::vector<double> ours, peers;
    // Positions come from a linear congruential sequence seeded by the file size, so each size
    // gets the same 200 positions on every run.
    uint64_t state = 0x5EED0000 + run.size;
    for (int i = 0; i < kJumps; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits are taken modulo size − 1, plus 1, so a 64 MiB file gives positions from
        // 1 to 67108863.
        const File::TPosition position = File::TPosition(1 + (state >> 11) % (run.size - 1));
        rig.WaitSettled();
        const Clock::time_point begin = Clock::now();
        rig.view.Document().ShowPosition(position);
        // A jump whose screen is still incomplete at the timeout is timed as it stands; only a
        // jump that leaves no lines at all ends the run.
        if (!rig.ScreenComplete() && rig.view.Document().Lines().GetCount() == 0)
            return Bench::PrintNote(name, "no screen at " + std::to_string(position));
        ours.push_back(Seconds(begin, Clock::now()));
        const Bench::TPeerRun peer =
            Bench::RunPeer({"tail", "-c", "+" + std::to_string(position + 1), run.path}, kRows);
        if (!peer.ok)
            return Bench::PrintNote(name, "tail failed: " + peer.error);
        peers.push_back(peer.seconds);
    }
    Bench::PrintTime(name, Bench::Median(ours), "tail -c +P", Bench::Median(peers));
    Bench::PrintFigure(CaseName("jump to a position p90", run.label), Bench::Percentile(ours, 0.9) * 1e3, "ms");
}

void BenchScroll(const TSizeRun& run)
{
    TViewRig rig;
    rig.view.Document().OpenFile(run.widePath);
    if (!rig.ScreenComplete() ||
        !rig.window.WaitUntil([&] { return rig.view.Document().KnownFileSize() == File::TPosition(run.size); }, kTimeout))
        return Bench::PrintNote(CaseName("scroll", run.label), "the file did not open");
    // Scrolling starts a quarter into the file, after the screen is complete and all reads have
    // ended.
    rig.view.Document().GoToFraction(0.25);
    rig.ScreenComplete();
    rig.WaitSettled();

    std::vector<double> lineDowns, pageDowns;
    for (int round = 0; round < 200; ++round) {
        const Clock::time_point begin = Clock::now();
        rig.view.Document().LineDown();
        // A LineDown counts as done when no row is left to fill and no forward read is still
        // running.
        if (!rig.window.WaitUntil([&] { return rig.view.Document().RowsToFill() == 0 && !rig.view.Document().IsReadingForward(); },
                                  kTimeout))
            return Bench::PrintNote(CaseName("LineDown", run.label), "the new row did not come");
        lineDowns.push_back(Seconds(begin, Clock::now()));
    }
    for (int round = 0; round < 50; ++round) {
        // Each PageDown starts from a settled state and counts as done once all 60 rows are held
        // again.
        rig.WaitSettled();
        const Clock::time_point begin = Clock::now();
        rig.view.Document().PageDown();
        if (!rig.ScreenComplete())
            return Bench::PrintNote(CaseName("PageDown", run.label), "the new screen did not come");
        pageDowns.push_back(Seconds(begin, Clock::now()));
    }
    Bench::PrintFigure(CaseName("LineDown", run.label), Bench::Median(lineDowns) * 1e3, "ms");
    Bench::PrintFigure(CaseName("PageDown", run.label), Bench::Median(pageDowns) * 1e3, "ms");
}

// A writer appends "<nanoseconds of the steady clock> <sequence> payload" lines in batches as fast
// as it can; the view follows; the GUI thread samples the last held line.
void BenchFollow()
{
    // The process id in the name keeps concurrent runs on separate files. O_APPEND puts every
    // write at the end, O_TRUNC empties an old file, and the file is removed at the end.
    const std::string path = Bench::BenchFolder() + "/follow-" + std::to_string(::getpid()) + ".log";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return Bench::PrintNote("view/follow", "cannot create " + path);
    // The header gives the view one line before the writer starts. Its sequence 0 equals the
    // initial lastSeen, so it never yields a delay sample.
    const std::string header = "0 0 start of the follow benchmark\n";
    if (::write(fd, header.data(), header.size()) != ssize_t(header.size()))
        return Bench::PrintNote("view/follow", "cannot write " + path);

    TViewRig rig;
    rig.view.Document().OpenFile(Qel::Ng::PathFromBytes(path));
    rig.window.WaitUntil([&] { return rig.view.Document().Lines().GetCount() == 1; }, kTimeout);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> written{0};
    // Writes 256 lines per write call. After each complete write, written holds the last sequence
    // number, and a short or failed write ends the thread.
    std::thread writer([&] {
        std::string batch;
        uint64_t sequence = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            batch.clear();
            for (int i = 0; i < 256; ++i) {
                // Time stamps come from the same steady clock the sampler reads, so now minus ns
                // is the time from writing to being seen.
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    Clock::now().time_since_epoch()).count();
                char line[128];
                const int length = std::snprintf(line, sizeof line,
                                                 "%lld %llu 2026-12-12 12:00:00.000 trace payload of a line\n",
                                                 (long long)ns, (unsigned long long)++sequence);
                batch.append(line, size_t(length));
            }
            if (::write(fd, batch.data(), batch.size()) != ssize_t(batch.size()))
                break;
            written.store(sequence, std::memory_order_relaxed);
        }
    });

    std::vector<double> delays;
    uint64_t lastSeen = 0;
    const Clock::time_point begin = Clock::now();
    while (Clock::now() - begin < kFollowDuration) {
        // A predicate that never holds makes this a 1 ms wait through the window harness between
        // samples.
        rig.window.WaitUntil([] { return false; }, std::chrono::milliseconds(1));
        // The guard lasts to the end of the loop body, so the lines are read with the framework
        // lock held.
        CFrameworkLockGuard lock;
        const auto& lines = rig.view.Document().Lines();
        if (lines.IsEmpty())
            continue;
        long long ns = 0;
        unsigned long long sequence = 0;
        // A last line that does not parse, or whose sequence was already seen, gives no sample;
        // each new last line gives one delay.
        if (std::swscanf(lines[lines.GetCount() - 1]->text.c_str(), L"%lld %llu", &ns, &sequence) != 2 ||
            sequence == lastSeen)
            continue;
        lastSeen = sequence;
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        // A line stamped 3 ms before it was seen adds 0.003 s.
        delays.push_back(double(now - ns) / 1e9);
    }
    // Elapsed is taken before the writer is stopped, so both rates cover only the sampling window.
    const double elapsed = Seconds(begin, Clock::now());
    stop = true;
    writer.join();
    ::close(fd);
    rig.view.StopAll();
    // lastSeen is the highest sequence held as the last line, so 500000 seen over 5 s prints
    // 100000 lines/s.
    Bench::PrintFigure("view/follow lines reaching the view", double(lastSeen) / elapsed, "lines/s");
    Bench::PrintFigure("view/follow lines written", double(written.load()) / elapsed, "lines/s");
    Bench::PrintFigure("view/follow median delay", Bench::Median(delays) * 1e3, "ms");
    ::unlink(path.c_str());
}

// The entry point of a child process: the path "follow" selects the follow run, and any other path
// is a trace file of the given size.
int RunChild(const std::string& path, uint64_t size, const std::string& filterText)
{
    const Bench::CBenchFilter filter("view", filterText);
    // The worker pool is activated before any view is made.
    CWorkerThreadPool::Instance().Activate();
    if (path == "follow") {
        BenchFollow();
        Bench::PrintFigure("view/follow memory", double(Bench::PeakResidentBytes()) / 1e6, "MB");
        return 0;
    }
    const TSizeRun run{path, Qel::Ng::PathFromBytes(path), size, Bench::FormatSize(size)};
    if (filter.Wants(CaseName("open to full screen", run.label)))
        BenchOpen(run);
    if (filter.Wants(CaseName("jump", run.label)))
        BenchJumps(run);
    // One scroll run measures both LineDown and PageDown, so it runs if either name passes the
    // filter.
    if (filter.Wants(CaseName("LineDown", run.label)) || filter.Wants(CaseName("PageDown", run.label)))
        BenchScroll(run);
    // Printed after all cases of this size, so the peak covers all of them within this child.
    Bench::PrintFigure(CaseName("memory", run.label), double(Bench::PeakResidentBytes()) / 1e6, "MB");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The parent starts each child with exactly four arguments: --child, the path, the size and
    // the filter text.
    if (argc == 5 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    // The filter is used only when the program gets exactly one argument; otherwise everything
    // runs.
    const std::string filterText = argc == 2 ? argv[1] : "";
    const Bench::CBenchFilter filter("view", filterText);
    int status = 0;
    // 64 MiB and 4 GiB unless ULKA_BENCH_SIZES gives others.
    for (uint64_t size : Bench::BenchSizes({64 * kMiB, 4096 * kMiB})) {
        Bench::TTraceFile file;
        std::string whyNot;
        if (!Bench::EnsureTraceFile(size, kSeed, {}, file, whyNot)) {
            Bench::PrintNote(CaseName("all", Bench::FormatSize(size)), "skipped: " + whyNot);
            continue;
        }
        // Warming happens in the parent, so its reads do not count toward the child's peak memory.
        Bench::WarmPageCache(file.path);
        // A failing child sets the exit status to 1, and the remaining sizes still run.
        if (Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            status = 1;
    }
    // The follow child gets the path "follow" and size "0".
    if (filter.Wants("view/follow") && Bench::RunSelf({"--child", "follow", "0", filterText}) != 0)
        status = 1;
    return status;
}
