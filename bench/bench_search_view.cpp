// The search as the user meets it, through the view logic and the harness window (60 rows), on a
// generated trace file in the page cache: F3 with the text in the find box and nothing selected,
// from the command until the hit at 90 % of the file is selected and its line held on the screen.
// Beside it the peers' time to their first match of the same needle (`grep -F -i -m 1 -c`,
// `rg -F -i -m 1 -c`, whole processes), alternating, medians of several rounds.
//   bench_search_view [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "../tests/support/ViewHarness.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr std::chrono::minutes kTimeout{5};
// The screen of the view benchmarks: 60 rows of the harness's 13 pixels.
constexpr int kRows = 60;
constexpr TSize kClient{1000, kRows * 13};
// The generated file of the find engine's benchmark, with its planted needle.
constexpr uint64_t kSeed = 1;
constexpr uint64_t kDefaultSize = 2048ull * 1024 * 1024;

const char* const kPlanted = "Connection Refused By Peer";
const char* const kPlantedSearched = "connection refused by PEER";

// The find box holding the needle, the focus elsewhere: F3 searches for the box's text.
class CNeedleBox : public IFindBox {
public:
    explicit CNeedleBox(std::wstring text) : text_(std::move(text)) {}
    std::wstring GetText() override { return text_; }
    bool HasFocus() override { return false; }
    void AddToFindHistory(const std::wstring& text, bool) override { text_ = text; }

private:
    std::wstring text_;
};

void BenchF3(const Bench::TTraceFile& file, const std::string& label)
{
    const std::string name = "search view/F3 to a hit at 90 %/" + label;
    const std::wstring widePath = Qel::Ng::PathFromBytes(file.path);
    const std::string needle = kPlantedSearched;
    const File::TPosition hit = File::TPosition(file.needles.at(0).textPos);
    const File::TPosition hitEnd = hit + File::TPosition(needle.size());

    std::vector<double> ours, greps, rgs;
    for (int round = 0; round < kRounds; ++round) {
        TestSupport::CFakeViewWindow window{kClient};
        TestSupport::CMapSettings settings;
        CNeedleBox box(std::wstring(needle.begin(), needle.end()));
        CUlkaView view{window, settings};
        view.SetFindBox(&box);
        view.Document().OpenFile(widePath);
        if (!window.WaitUntil([&] { return view.Document().Lines().GetCount() == kRows && !view.Document().IsReadingBackward(); },
                              kTimeout))
            return Bench::PrintNote(name, "the file did not open");

        const Clock::time_point begin = Clock::now();
        view.OnCommand(CViewSearch::kCommandFindNext);
        const bool shown = window.WaitUntil(
            [&] {
                return view.Document().Selection().from == hit && view.Document().Selection().to == hitEnd && view.Document().FindLineIndex(hit) >= 0;
            },
            kTimeout);
        const Clock::time_point end = Clock::now();
        if (!shown)
            return Bench::PrintNote(name, "the hit was not shown; selection at " + std::to_string(view.Document().Selection().from));
        ours.push_back(std::chrono::duration<double>(end - begin).count());

        for (const char* peer : {"grep", "rg"}) {
            const Bench::TPeerRun run = Bench::RunPeer({peer, "-m", "1", "-F", "-i", "-c", needle, file.path});
            if (!run.ok || std::strtoull(run.head.c_str(), nullptr, 10) != 1)
                return Bench::PrintNote(name, std::string(peer) + " failed: " + run.error + run.head);
            (peer[0] == 'g' ? greps : rgs).push_back(run.seconds);
        }
    }
    Bench::PrintTime(name, Bench::Median(ours), "grep -F -i -m 1", Bench::Median(greps));
    Bench::PrintTime(name, Bench::Median(ours), "rg -F -i -m 1", Bench::Median(rgs));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_search_view [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("search view", argc == 2 ? argv[1] : "");
    // Peers compare bytes, as the engine does (see bench_find).
    ::setenv("LC_ALL", "C", 1);
    CWorkerThreadPool::Instance().Activate();
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({kDefaultSize})) {
        const std::string label = Bench::FormatSize(size);
        if (!filter.Wants("search view/F3 to a hit at 90 %/" + label))
            continue;
        Bench::TTraceFile file;
        std::string whyNot;
        if (!Bench::EnsureTraceFile(size, kSeed, {{kPlanted, 0.9}}, file, whyNot)) {
            Bench::PrintNote("search view/" + label, whyNot);
            ++failures;
            continue;
        }
        Bench::WarmPageCache(file.path);
        BenchF3(file, label);
    }
    CWorkerThreadPool::Instance().Shutdown();
    return failures == 0 ? 0 : 1;
}
