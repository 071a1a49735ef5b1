// The readers' benchmarks, each figure beside a peer tool doing the same work in the same run:
// the last screen (60 lines back from the end) beside `tail -n 60`, reading forward and backward
// through the whole file beside `wc -l`, 60 lines around random positions beside `tail -c +P`,
// the peak memory of each size, and CLineFile::ReadLine alone as the readers' ceiling. Every size runs in a child process of its own, so that its
// peak memory is its own.
//   bench_readers [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "Event.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "ReadBackward.h"
#include "ReadForward.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 1;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kScreenLines = 60;
constexpr int kLastScreenRounds = 21;
constexpr int kJumpPositions = 1000;
// A reading that has not ended by then is stuck; the figures would be meaningless.
constexpr std::chrono::minutes kReadTimeout{10};

// The timed benchmarks; "memory" is the peak of a size's whole run.
const char* const kTimedCases[] = {"last screen", "forward read", "backward read", "jump", "ReadLine loop"};

std::string CaseName(const std::string& what, const std::string& sizeLabel)
{
    return "readers/" + what + "/" + sizeLabel;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Counts what a reading delivers, stops it after `limit` lines (0: never), and notes when it had
// what it wanted. Callbacks come under the framework lock; the waiting thread reads the counts
// only after the event, so the lock's hand-over orders them.
class CReadCounter {
public:
    explicit CReadCounter(uint64_t limit) : limit_(limit) {}

    void Reset()
    {
        lines_ = 0;
        bytes_ = 0;
        done_.ResetEvent();
    }
    void Wait()
    {
        if (!done_.Wait(kReadTimeout)) {
            std::fprintf(stderr, "bench_readers: a reading did not end within %d minutes\n",
                         static_cast<int>(kReadTimeout.count()));
            std::_Exit(1);
        }
    }
    Clock::time_point DoneAt() const { return doneAt_; }
    uint64_t Lines() const { return lines_; }
    uint64_t Bytes() const { return bytes_; }

protected:
    // True when the limit was reached with this line: the caller cancels.
    bool Count(File::TPosition start, File::TPosition end)
    {
        ++lines_;
        bytes_ += static_cast<uint64_t>(end - start);
        if (lines_ != limit_)
            return false;
        Finish();
        return true;
    }
    void Finish()
    {
        doneAt_ = Clock::now();
        done_.Set();
    }

private:
    const uint64_t limit_;
    uint64_t lines_ = 0;
    uint64_t bytes_ = 0;
    Clock::time_point doneAt_;
    CEvent done_{CEvent::Reset::Manual};
};

class CBackwardCounter final : public CReadCounter, public File::ReadBackward::IReadBackward {
public:
    using CReadCounter::CReadCounter;

    // Caller holds the framework lock, as the view does.
    bool Start(const std::wstring& path, File::TPosition position, int origin)
    {
        Reset();
        handle_ = File::ReadBackward::Start(path, *this, position, File::SeekOrigin(origin), File::ETextEncoding::eBytes);
        return bool(handle_);
    }
    void OnLineBefore(const std::wstring&, File::TPosition start, File::TPosition end) override
    {
        if (Count(start, end))
            handle_.Reset();
    }
    void OnStartReached(const File::TEnd&) override
    {
        handle_.Reset();
        Finish();
    }

private:
    File::ReadBackward::CReadHandle handle_;
};

class CForwardCounter final : public CReadCounter, public File::ReadForward::IReadForward {
public:
    using CReadCounter::CReadCounter;

    // Caller holds the framework lock, as the view does.
    bool Start(const std::wstring& path, File::TPosition position, int origin)
    {
        Reset();
        handle_ = File::ReadForward::Start(path, *this, position, File::SeekOrigin(origin), File::ETextEncoding::eBytes);
        return bool(handle_);
    }
    void OnLine(const std::wstring&, File::TPosition start, File::TPosition end) override
    {
        if (Count(start, end))
            handle_.Reset();
    }
    void OnEnd(const File::TEnd&) override
    {
        handle_.Reset();
        Finish();
    }

private:
    File::ReadForward::CReadHandle handle_;
};

struct TSizeRun {
    std::string path;
    std::wstring widePath;
    uint64_t size = 0;
    std::string label;  // "64 MiB"
};

void PrintPeerFailure(const std::string& name, const Bench::TPeerRun& peer)
{
    Bench::PrintNote(name, "peer failed: " + peer.error);
}

void BenchLastScreen(const TSizeRun& run)
{
    const std::string name = CaseName("last screen", run.label);
    CBackwardCounter reader(kScreenLines);
    std::vector<double> ours, peers;
    for (int round = -1; round < kLastScreenRounds; ++round) {  // round -1 warms up
        const Clock::time_point begin = Clock::now();
        {
            CFrameworkLockGuard lock;
            if (!reader.Start(run.widePath, 0, 2)) {
                Bench::PrintNote(name, "File::ReadBackward::Start failed");
                return;
            }
        }
        reader.Wait();
        const double seconds = Seconds(begin, reader.DoneAt());
        const Bench::TPeerRun peer = Bench::RunPeer({"tail", "-n", std::to_string(kScreenLines), run.path});
        if (!peer.ok)
            return PrintPeerFailure(name, peer);
        if (round >= 0) {
            ours.push_back(seconds);
            peers.push_back(peer.seconds);
        }
    }
    if (reader.Lines() != kScreenLines)
        Bench::PrintNote(name, "only " + std::to_string(reader.Lines()) + " lines delivered");
    Bench::PrintTime(name, Bench::Median(ours), "tail -n 60", Bench::Median(peers));
}

// Reads the whole file forward or backward, alternating with `wc -l`.
void BenchWholeRead(const TSizeRun& run, bool forward)
{
    const std::string what = forward ? "forward read" : "backward read";
    const std::string name = CaseName(what, run.label);
    const int rounds = run.size <= kMiB * 1024 ? 5 : 3;
    CForwardCounter forwardReader(0);
    CBackwardCounter backwardReader(0);
    CReadCounter& reader = forward ? static_cast<CReadCounter&>(forwardReader) : backwardReader;
    std::vector<double> ours, peers;
    uint64_t peerLines = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point begin = Clock::now();
        bool started;
        {
            CFrameworkLockGuard lock;  // both readers' Start, as the view calls them
            started = forward ? forwardReader.Start(run.widePath, 0, 0) : backwardReader.Start(run.widePath, 0, 2);
        }
        if (!started) {
            Bench::PrintNote(name, "Start failed");
            return;
        }
        reader.Wait();
        ours.push_back(Seconds(begin, reader.DoneAt()));
        const Bench::TPeerRun peer = Bench::RunPeer({"wc", "-l", run.path});
        if (!peer.ok)
            return PrintPeerFailure(name, peer);
        peers.push_back(peer.seconds);
        peerLines = std::strtoull(peer.head.c_str(), nullptr, 10);
    }
    // The generated files end with LF and hold no lone CR, so wc -l counts every line.
    if (reader.Lines() != peerLines || reader.Bytes() != run.size) {
        Bench::PrintNote(name, "delivered " + std::to_string(reader.Lines()) + " lines of " +
                                   std::to_string(reader.Bytes()) + " bytes; the file has " +
                                   std::to_string(peerLines) + " lines of " + std::to_string(run.size) + " bytes");
    }
    const double ourSeconds = Bench::Median(ours);
    const double peerSeconds = Bench::Median(peers);
    const double megabytes = static_cast<double>(run.size) / 1e6;
    Bench::PrintRate(name, megabytes / ourSeconds, "wc -l", megabytes / peerSeconds, "MB/s");
    Bench::PrintRate(CaseName(what + " lines", run.label), static_cast<double>(reader.Lines()) / 1e6 / ourSeconds,
                     "wc -l", static_cast<double>(peerLines) / 1e6 / peerSeconds, "Mlines/s");
}

// CLineFile::ReadLine alone, on this thread: the ceiling of the readers, without their tasks,
// callbacks and framework lock.
void BenchLineFile(const TSizeRun& run)
{
    const std::string name = CaseName("ReadLine loop", run.label);
    const int rounds = run.size <= kMiB * 1024 ? 5 : 3;
    std::vector<double> ours, peers;
    for (int round = 0; round < rounds; ++round) {
        File::CLineFile file;
        if (!file.Open(run.widePath)) {
            Bench::PrintNote(name, "CLineFile::Open failed");
            return;
        }
        const Clock::time_point begin = Clock::now();
        std::wstring text;
        while (file.ReadLine(text)) {
        }
        ours.push_back(Seconds(begin, Clock::now()));
        const Bench::TPeerRun peer = Bench::RunPeer({"wc", "-l", run.path});
        if (!peer.ok)
            return PrintPeerFailure(name, peer);
        peers.push_back(peer.seconds);
    }
    const double megabytes = static_cast<double>(run.size) / 1e6;
    Bench::PrintRate(name, megabytes / Bench::Median(ours), "wc -l", megabytes / Bench::Median(peers), "MB/s");
}

// The view's jump to a fraction: a backward and a forward read from the same position at once,
// until each brought half a screen (or reached its end of the file).
void BenchJump(const TSizeRun& run)
{
    const std::string name = CaseName("jump", run.label);
    CBackwardCounter backward(kScreenLines / 2);
    CForwardCounter forward(kScreenLines / 2);
    std::vector<double> ours, peers;
    uint64_t state = 0x5EED0000 + run.size;
    for (int i = 0; i < kJumpPositions; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const File::TPosition position = static_cast<File::TPosition>(1 + (state >> 11) % (run.size - 1));
        const Clock::time_point begin = Clock::now();
        {
            CFrameworkLockGuard lock;
            if (!backward.Start(run.widePath, position, 0) || !forward.Start(run.widePath, position, 0)) {
                Bench::PrintNote(name, "Start failed at " + std::to_string(position));
                return;
            }
        }
        backward.Wait();
        forward.Wait();
        ours.push_back(Seconds(begin, std::max(backward.DoneAt(), forward.DoneAt())));
        const Bench::TPeerRun peer =
            Bench::RunPeer({"tail", "-c", "+" + std::to_string(position + 1), run.path}, kScreenLines);
        if (!peer.ok)
            return PrintPeerFailure(name, peer);
        peers.push_back(peer.seconds);
    }
    Bench::PrintTime(name, Bench::Median(ours), "tail -c +P", Bench::Median(peers));
    Bench::PrintFigure(CaseName("jump p90", run.label), Bench::Percentile(ours, 0.9) * 1e3, "ms");
}

int RunChild(const std::string& path, uint64_t size, const std::string& filterText)
{
    const Bench::CBenchFilter filter("readers", filterText);
    TSizeRun run{path, Qel::Ng::PathFromBytes(path), size, Bench::FormatSize(size)};
    // Asked for the memory alone, run everything: the memory figure is that of a whole run.
    bool any = false;
    for (const char* what : kTimedCases)
        any = any || filter.Wants(CaseName(what, run.label));
    const Bench::CBenchFilter effective("readers", any ? filterText : "");

    CWorkerThreadPool::Instance().Activate();
    if (effective.Wants(CaseName("last screen", run.label)))
        BenchLastScreen(run);
    if (effective.Wants(CaseName("forward read", run.label)))
        BenchWholeRead(run, true);
    if (effective.Wants(CaseName("backward read", run.label)))
        BenchWholeRead(run, false);
    if (effective.Wants(CaseName("jump", run.label)))
        BenchJump(run);
    if (effective.Wants(CaseName("ReadLine loop", run.label)))
        BenchLineFile(run);
    if (filter.Wants(CaseName("memory", run.label)))
        Bench::PrintFigure(CaseName("memory", run.label), static_cast<double>(Bench::PeakResidentBytes()) / 1e6, "MB");
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_readers [FILTER]\n");
        return 2;
    }
    const std::string filterText = argc == 2 ? argv[1] : "";
    const Bench::CBenchFilter filter("readers", filterText);
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({64 * kMiB, 4096 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        bool wanted = filter.Wants(CaseName("memory", label));
        for (const char* what : kTimedCases)
            wanted = wanted || filter.Wants(CaseName(what, label));
        if (!wanted)
            continue;
        Bench::TTraceFile file;
        if (!Bench::PrepareTraceFile("readers/" + label, size, kSeed, {}, file))
            continue;
        if (Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
