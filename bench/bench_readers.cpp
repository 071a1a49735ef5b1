// The readers' benchmarks, each figure beside a peer tool doing the same work in the same run:
// the last screen (60 lines back from the end) beside `tail -n 60`, reading forward and backward
// through the whole file beside `wc -l`, 60 lines around random positions beside `tail -c +P`,
// the peak memory of each size, and CLineFile::ReadLine alone as the readers' ceiling. On a file
// with 5 % of its lines in other scripts (Utf8TraceFile.h), the same whole readings and loop
// decoded as UTF-8, each beside the byte view and `wc -l` in the same rounds. Every size runs in a
// child process of its own, so that its peak memory is its own.
//   bench_readers [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "Utf8TraceFile.h"

#include "Event.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "ReadBackward.h"
#include "ReadForward.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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
// On the file with text in other scripts.
const char* const kUtf8Cases[] = {"utf8 forward read", "utf8 backward read", "utf8 ReadLine loop", "utf8 memory"};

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
    explicit CReadCounter(uint64_t limit, File::ETextEncoding encoding = File::ETextEncoding::eBytes)
        : encoding_(encoding), limit_(limit)
    {
    }
    // Held as a CReadCounter by the whole readings, whatever the direction.
    virtual ~CReadCounter() = default;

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

    const File::ETextEncoding encoding_;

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
        handle_ = File::ReadBackward::Start(path, *this, position, File::SeekOrigin(origin), encoding_);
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
        handle_ = File::ReadForward::Start(path, *this, position, File::SeekOrigin(origin), encoding_);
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

// One reading of the whole file, forward from its start or backward from its end; its seconds,
// or a negative number when it could not start.
double TimeWholeRead(const std::wstring& path, bool forward, CReadCounter& reader)
{
    const Clock::time_point begin = Clock::now();
    bool started;
    {
        CFrameworkLockGuard lock;  // both readers' Start, as the view calls them
        started = forward ? static_cast<CForwardCounter&>(reader).Start(path, 0, 0)
                          : static_cast<CBackwardCounter&>(reader).Start(path, 0, 2);
    }
    if (!started)
        return -1;
    reader.Wait();
    return Seconds(begin, reader.DoneAt());
}

// Says so when a reading did not deliver every line and byte of the file.
void CheckWholeRead(const std::string& name, const CReadCounter& reader, uint64_t peerLines, uint64_t size)
{
    // The generated files end with LF and hold no lone CR, so wc -l counts every line.
    if (reader.Lines() != peerLines || reader.Bytes() != size) {
        Bench::PrintNote(name, "delivered " + std::to_string(reader.Lines()) + " lines of " +
                                   std::to_string(reader.Bytes()) + " bytes; the file has " +
                                   std::to_string(peerLines) + " lines of " + std::to_string(size) + " bytes");
    }
}

// A whole reading's counter for the direction and encoding.
std::unique_ptr<CReadCounter> WholeReader(bool forward, File::ETextEncoding encoding)
{
    if (forward)
        return std::make_unique<CForwardCounter>(0, encoding);
    return std::make_unique<CBackwardCounter>(0, encoding);
}

// Reads the whole file forward or backward, alternating with `wc -l`.
void BenchWholeRead(const TSizeRun& run, bool forward)
{
    const std::string what = forward ? "forward read" : "backward read";
    const std::string name = CaseName(what, run.label);
    const int rounds = run.size <= kMiB * 1024 ? 5 : 3;
    const std::unique_ptr<CReadCounter> reader = WholeReader(forward, File::ETextEncoding::eBytes);
    std::vector<double> ours, peers;
    uint64_t peerLines = 0;
    for (int round = 0; round < rounds; ++round) {
        const double seconds = TimeWholeRead(run.widePath, forward, *reader);
        if (seconds < 0) {
            Bench::PrintNote(name, "Start failed");
            return;
        }
        ours.push_back(seconds);
        const Bench::TPeerRun peer = Bench::RunPeer({"wc", "-l", run.path});
        if (!peer.ok)
            return PrintPeerFailure(name, peer);
        peers.push_back(peer.seconds);
        peerLines = std::strtoull(peer.head.c_str(), nullptr, 10);
    }
    CheckWholeRead(name, *reader, peerLines, run.size);
    const double ourSeconds = Bench::Median(ours);
    const double peerSeconds = Bench::Median(peers);
    const double megabytes = static_cast<double>(run.size) / 1e6;
    Bench::PrintRate(name, megabytes / ourSeconds, "wc -l", megabytes / peerSeconds, "MB/s");
    Bench::PrintRate(CaseName(what + " lines", run.label), static_cast<double>(reader->Lines()) / 1e6 / ourSeconds,
                     "wc -l", static_cast<double>(peerLines) / 1e6 / peerSeconds, "Mlines/s");
}

// Rounds of a work done in UTF-8 and as bytes by turns, then `wc -l`; false after a note when
// the work or the peer failed. The work's seconds, negative when it could not start.
struct TUtf8Rounds {
    std::vector<double> utf8, bytes, peers;
    uint64_t peerLines = 0;
};
bool RunUtf8Rounds(const std::string& name, const TSizeRun& run,
                   const std::function<double(File::ETextEncoding)>& timeWork, TUtf8Rounds& rounds)
{
    // More rounds than the other cases: the two figures compared are close, and a busy machine
    // moves single runs by more than their difference.
    const int count = run.size <= kMiB * 1024 ? 9 : 5;
    for (int round = 0; round < count; ++round) {
        // Each goes first in every other round, so that neither always follows the peer.
        const bool utf8First = round % 2 == 0;
        const double firstSeconds = timeWork(utf8First ? File::ETextEncoding::eUtf8 : File::ETextEncoding::eBytes);
        const double secondSeconds = timeWork(utf8First ? File::ETextEncoding::eBytes : File::ETextEncoding::eUtf8);
        const double utf8Seconds = utf8First ? firstSeconds : secondSeconds;
        const double bytesSeconds = utf8First ? secondSeconds : firstSeconds;
        if (utf8Seconds < 0 || bytesSeconds < 0) {
            Bench::PrintNote(name, "could not start");
            return false;
        }
        rounds.utf8.push_back(utf8Seconds);
        rounds.bytes.push_back(bytesSeconds);
        const Bench::TPeerRun peer = Bench::RunPeer({"wc", "-l", run.path});
        if (!peer.ok) {
            PrintPeerFailure(name, peer);
            return false;
        }
        rounds.peers.push_back(peer.seconds);
        rounds.peerLines = std::strtoull(peer.head.c_str(), nullptr, 10);
    }
    return true;
}

// UTF-8 beside the peer, and beside the byte view of the same file.
void PrintUtf8Rates(const std::string& what, const TSizeRun& run, const TUtf8Rounds& rounds)
{
    const double megabytes = static_cast<double>(run.size) / 1e6;
    const double utf8Rate = megabytes / Bench::Median(rounds.utf8);
    Bench::PrintRate(CaseName(what, run.label), utf8Rate, "wc -l", megabytes / Bench::Median(rounds.peers), "MB/s");
    Bench::PrintRate(CaseName(what + " vs bytes", run.label), utf8Rate, "byte view",
                     megabytes / Bench::Median(rounds.bytes), "MB/s");
}

// The file with text in other scripts read whole by the readers.
void BenchUtf8WholeRead(const TSizeRun& run, bool forward)
{
    const std::string what = forward ? "utf8 forward read" : "utf8 backward read";
    const std::string name = CaseName(what, run.label);
    const std::unique_ptr<CReadCounter> utf8Reader = WholeReader(forward, File::ETextEncoding::eUtf8);
    const std::unique_ptr<CReadCounter> bytesReader = WholeReader(forward, File::ETextEncoding::eBytes);
    TUtf8Rounds rounds;
    const auto timeWork = [&](File::ETextEncoding encoding) {
        return TimeWholeRead(run.widePath, forward, encoding == File::ETextEncoding::eUtf8 ? *utf8Reader : *bytesReader);
    };
    if (!RunUtf8Rounds(name, run, timeWork, rounds))
        return;
    CheckWholeRead(name, *utf8Reader, rounds.peerLines, run.size);
    CheckWholeRead(name, *bytesReader, rounds.peerLines, run.size);
    PrintUtf8Rates(what, run, rounds);
}

// CLineFile::ReadLine alone, on this thread: the ceiling of the readers, without their tasks,
// callbacks and framework lock.
// One ReadLine loop over the whole file; its seconds, or a negative number when it could not open.
double TimeReadLineLoop(const std::wstring& path, File::ETextEncoding encoding)
{
    File::CLineFile file;
    if (!file.Open(path))
        return -1;
    file.SetEncoding(encoding);
    const Clock::time_point begin = Clock::now();
    std::wstring text;
    while (file.ReadLine(text)) {
    }
    return Seconds(begin, Clock::now());
}

void BenchLineFile(const TSizeRun& run)
{
    const std::string name = CaseName("ReadLine loop", run.label);
    const int rounds = run.size <= kMiB * 1024 ? 5 : 3;
    std::vector<double> ours, peers;
    for (int round = 0; round < rounds; ++round) {
        const double seconds = TimeReadLineLoop(run.widePath, File::ETextEncoding::eBytes);
        if (seconds < 0) {
            Bench::PrintNote(name, "CLineFile::Open failed");
            return;
        }
        ours.push_back(seconds);
        const Bench::TPeerRun peer = Bench::RunPeer({"wc", "-l", run.path});
        if (!peer.ok)
            return PrintPeerFailure(name, peer);
        peers.push_back(peer.seconds);
    }
    const double megabytes = static_cast<double>(run.size) / 1e6;
    Bench::PrintRate(name, megabytes / Bench::Median(ours), "wc -l", megabytes / Bench::Median(peers), "MB/s");
}

// The same loop over the file with text in other scripts.
void BenchUtf8LineFile(const TSizeRun& run)
{
    const std::string what = "utf8 ReadLine loop";
    TUtf8Rounds rounds;
    const auto timeWork = [&](File::ETextEncoding encoding) { return TimeReadLineLoop(run.widePath, encoding); };
    if (RunUtf8Rounds(CaseName(what, run.label), run, timeWork, rounds))
        PrintUtf8Rates(what, run, rounds);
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

// The cases on the file with text in other scripts, in a process of their own: its file alone
// needs to stay in the page cache.
int RunUtf8Child(const std::string& path, uint64_t size, const std::string& filterText)
{
    const Bench::CBenchFilter filter("readers", filterText);
    const TSizeRun run{path, Qel::Ng::PathFromBytes(path), size, Bench::FormatSize(size)};
    CWorkerThreadPool::Instance().Activate();
    if (filter.Wants(CaseName("utf8 forward read", run.label)))
        BenchUtf8WholeRead(run, true);
    if (filter.Wants(CaseName("utf8 backward read", run.label)))
        BenchUtf8WholeRead(run, false);
    if (filter.Wants(CaseName("utf8 ReadLine loop", run.label)))
        BenchUtf8LineFile(run);
    if (filter.Wants(CaseName("utf8 memory", run.label)))
        Bench::PrintFigure(CaseName("utf8 memory", run.label), static_cast<double>(Bench::PeakResidentBytes()) / 1e6,
                           "MB");
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    if (argc == 5 && std::string(argv[1]) == "--child-utf8")
        return RunUtf8Child(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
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
        Bench::TTraceFile file;
        if (wanted && Bench::PrepareTraceFile("readers/" + label, size, kSeed, {}, file) &&
            Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            ++failures;
        bool utf8Wanted = false;
        for (const char* what : kUtf8Cases)
            utf8Wanted = utf8Wanted || filter.Wants(CaseName(what, label));
        Bench::TTraceFile utf8File;
        if (utf8Wanted && Bench::PrepareUtf8TraceFile(CaseName("utf8", label), size, kSeed, utf8File) &&
            Bench::RunSelf({"--child-utf8", utf8File.path, std::to_string(size), filterText}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
