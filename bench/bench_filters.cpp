// The filters' pass over a whole file: a filter that rejects every line but one, and the readers
// run from the middle of the file to both of its ends at once, as the view's readers do when no
// line fills a row. Beside `grep -F -i -c` of the same text over the same file in the same run.
// Also the same pass without the screen, every line decoded and judged by Accept (the readers'
// form before the screen), and the peak memory of the run. Each size runs in a child process.
//   bench_filters [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "Event.h"
#include "FilterScreen.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "ReadBackward.h"
#include "ReadForward.h"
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
// The generated text never holds '#': the needle's line is the only one that holds it.
const char* const kNeedle = "ulka#filter";
constexpr std::chrono::minutes kReadTimeout{10};

std::string CaseName(const std::string& what, const std::string& sizeLabel)
{
    return "filters/" + what + "/" + sizeLabel;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Both readers' client, as the view is one: every line is judged by Accept under the framework
// lock, accepted lines are counted, and the pass is over when both readers reached their ends.
class CFilteredPass final : public File::ReadBackward::IReadBackward, public File::ReadForward::IReadForward {
public:
    // Framework lock held.
    bool Start(const std::wstring& path, File::TPosition position, std::shared_ptr<const File::ILineScreen> screen)
    {
        accepted_ = 0;
        ends_ = 0;
        done_.ResetEvent();
        backward_ = File::ReadBackward::Start(path, *this, position, File::ESeek::eBegin, File::ETextEncoding::eBytes, screen);
        if (!backward_)
            return false;
        forward_ = File::ReadForward::Start(path, *this, position, File::ESeek::eBegin, File::ETextEncoding::eBytes, screen);
        return bool(forward_);
    }
    void Wait()
    {
        if (!done_.Wait(kReadTimeout)) {
            std::fprintf(stderr, "bench_filters: a reading did not end within %d minutes\n",
                         static_cast<int>(kReadTimeout.count()));
            std::_Exit(1);
        }
    }
    Clock::time_point DoneAt() const { return doneAt_; }
    uint64_t Accepted() const { return accepted_; }

    void OnLineBefore(const std::wstring& text, File::TPosition, File::TPosition) override { Judge(text); }
    void OnLine(const std::wstring& text, File::TPosition, File::TPosition) override { Judge(text); }
    void OnStartReached(const File::TEnd&) override
    {
        backward_.Reset();
        End();
    }
    void OnEnd(const File::TEnd&) override
    {
        forward_.Reset();
        End();
    }

private:
    void Judge(const std::wstring& text)
    {
        if (CFilters::Instance().Accept(text))
            ++accepted_;
    }
    void End()
    {
        if (++ends_ == 2) {
            doneAt_ = Clock::now();
            done_.Set();
        }
    }

    File::ReadBackward::CReadHandle backward_;
    File::ReadForward::CReadHandle forward_;
    uint64_t accepted_ = 0;
    int ends_ = 0;
    Clock::time_point doneAt_;
    CEvent done_{CEvent::Reset::Manual};
};

void BenchPass(const std::string& path, uint64_t size, const std::string& label, bool screened)
{
    const std::string name = CaseName(screened ? "filtered pass" : "filtered pass unscreened", label);
    const std::wstring widePath = Qel::Ng::PathFromBytes(path);
    const int rounds = screened ? 5 : 3;
    CFilteredPass pass;
    std::vector<double> ours, peers;
    uint64_t peerCount = 0;
    for (int round = 0; round < rounds; ++round) {
        const Clock::time_point begin = Clock::now();
        {
            CFrameworkLockGuard lock;
            const auto screen = screened ? CFilters::Instance().MakeScreen() : nullptr;
            if (!pass.Start(widePath, static_cast<File::TPosition>(size / 2), screen)) {
                Bench::PrintNote(name, "Start failed");
                return;
            }
        }
        pass.Wait();
        ours.push_back(Seconds(begin, pass.DoneAt()));
        const Bench::TPeerRun peer = Bench::RunPeer({"grep", "-F", "-i", "-c", kNeedle, path});
        if (!peer.ok) {
            Bench::PrintNote(name, "peer failed: " + peer.error);
            return;
        }
        peers.push_back(peer.seconds);
        peerCount = std::strtoull(peer.head.c_str(), nullptr, 10);
    }
    if (pass.Accepted() != peerCount)
        Bench::PrintNote(name, "accepted " + std::to_string(pass.Accepted()) + " lines; grep counted " +
                                   std::to_string(peerCount));
    const double megabytes = static_cast<double>(size) / 1e6;
    Bench::PrintRate(name, megabytes / Bench::Median(ours), "grep -F -i -c", megabytes / Bench::Median(peers), "MB/s");
}

int RunChild(const std::string& path, uint64_t size, const std::string& filterText)
{
    const Bench::CBenchFilter filter("filters", filterText);
    const std::string label = Bench::FormatSize(size);
    CWorkerThreadPool::Instance().Activate();
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Add(std::wstring(kNeedle, kNeedle + std::char_traits<char>::length(kNeedle)), CFilters::eAnd);
        CFilters::Instance().SetEnabled(true);
    }
    if (filter.Wants(CaseName("filtered pass", label)))
        BenchPass(path, size, label, true);
    if (filter.Wants(CaseName("filtered pass unscreened", label)))
        BenchPass(path, size, label, false);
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
        std::fprintf(stderr, "usage: bench_filters [FILTER]\n");
        return 2;
    }
    const std::string filterText = args.empty() ? "" : args[0];
    const Bench::CBenchFilter filter("filters", filterText);
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({2048 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        Bench::TTraceFile file;
        const bool wanted = filter.Wants(CaseName("filtered pass", label)) || filter.Wants(CaseName("memory", label));
        if (wanted && Bench::PrepareTraceFile("filters/" + label, size, kSeed, {{kNeedle, 0.3}}, file) &&
            Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
