// The view under a filter: on a 2 GiB generated file where one line in 10,000 holds the AND
// text, the time from ApplyFilters(true) on a view that follows the file's end until its screen
// of 60 rows is full again, beside `grep -a -F -i TEXT FILE | tail -n 60` (the same 60 lines by the
// peer's means) in the same run; and the same for twenty expression rules (AND, OR and NOT) of
// which the first picks the same lines, beside `grep -a -E -i EXPR FILE | tail -n 60` with that
// first expression alone; and the process's peak memory. Each size runs in a child.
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
#include <functional>
#include <utility>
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
const char* const kNeedleExpression = "ulka#s[a-z]+n\\b";
const std::pair<const wchar_t*, int> kExpressionRules[] = {
    {L"ulka#s[a-z]+n\\b", CFilters::eAnd},     {L"^#", CFilters::eOr},
    {L"timeout=[0-9]{6,}", CFilters::eNot},    {L"\\bpanic\\b", CFilters::eNot},
    {L"zz[0-9]+q", CFilters::eOr},             {L"#{3}", CFilters::eNot},
    {L"^\\s+$", CFilters::eNot},                {L"[A-Z]{40}", CFilters::eNot},
    {L"user=[0-9]{9}", CFilters::eOr},         {L"\\bsegfault", CFilters::eNot},
    {L"0x[0-9a-f]{20}", CFilters::eNot},       {L"ulka#screen#", CFilters::eNot},
    {L"(abort|fatal)ed\\b", CFilters::eNot},   {L"core dumped$", CFilters::eNot},
    {L"q{5}", CFilters::eOr},                  {L"\\bnull pointer", CFilters::eNot},
    {L"^\\d{4}-\\d\\d-\\d\\dZ", CFilters::eNot}, {L"stack overflow", CFilters::eNot},
    {L"[~]{3}", CFilters::eOr},                {L"deadlock", CFilters::eNot},
};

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
        // One case: rounds of adding the filters to the full screen, with the peer between them.
        auto measure = [&](const std::string& caseName, const std::function<void()>& addFilters,
                           const std::string& peerCommand, const std::string& peerName) -> bool {
            std::vector<double> ours, peers;
            bool allKept = true;
            for (int round = 0; round < kRounds && filter.Wants(caseName); ++round) {
                if (!screenFull())
                    return Bench::PrintNote(caseName, "the unfiltered screen was never full"), false;
                const Clock::time_point begin = Clock::now();
                {
                    CFrameworkLockGuard lock;
                    addFilters();
                    view.Document().ApplyFilters(true);
                }
                if (!screenFull())
                    return Bench::PrintNote(caseName, "the filtered screen was never full"), false;
                ours.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
                {
                    CFrameworkLockGuard lock;
                    for (int i = 0; i < view.Document().Lines().GetCount(); ++i)
                        allKept = allKept && view.Document().Lines()[i]->text.find(L"ulka#screen") != std::wstring::npos;
                    CFilters::Instance().RemoveAll();
                    view.Document().ApplyFilters(false);
                }
                const Bench::TPeerRun peer = Bench::RunPeer({"sh", "-c", peerCommand});
                if (!peer.ok)
                    return Bench::PrintNote(caseName, "peer failed: " + peer.error), false;
                peers.push_back(peer.seconds);
            }
            if (!ours.empty()) {
                if (!allKept)
                    Bench::PrintNote(caseName, "a line without the filter's text was on the filtered screen");
                Bench::PrintTime(caseName, Bench::Median(ours), peerName, Bench::Median(peers));
            }
            return true;
        };
        const std::string tail = " '" + path + "' | tail -n " + std::to_string(kRows);
        if (!measure(
                name,
                [] {
                    CFilters::Instance().Add(std::wstring(kNeedle, kNeedle + std::char_traits<char>::length(kNeedle)),
                                             CFilters::eAnd);
                },
                "grep -a -F -i '" + std::string(kNeedle) + "'" + tail, "grep -a -F -i | tail -n 60"))
            return 1;
        // Twenty expression rules, the needle's first: the ORs and NOTs after it never change
        // a needle line's outcome. The peer looks for the needle's expression alone. They are
        // compiled beforehand, as the filter commands compile them with the lock released; what
        // is measured is the screen.
        std::vector<CFilters::TRegexForms> forms;
        for (const auto& rule : kExpressionRules) {
            forms.push_back(File::CompileRegexForms(rule.first));
            if (!forms.back()[0] || !forms.back()[1]) {
                std::fprintf(stderr, "refused: %ls\n", rule.first);
                return 1;
            }
        }
        const CFilters::TRegexSets sets = File::CompileRegexSets(forms);
        if (!measure(
                CaseName("20 expressions from the end", label),
                [&] {
                    for (std::size_t i = 0; i < forms.size(); ++i)
                        CFilters::Instance().AddRegex(forms[i][0], kExpressionRules[i].second, forms[i], sets);
                },
                "grep -a -E -i '" + std::string(kNeedleExpression) + "'" + tail, "grep -a -E -i | tail -n 60"))
            return 1;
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
        const bool wanted = filter.Wants(CaseName("from the end", label)) ||
                            filter.Wants(CaseName("20 expressions from the end", label)) ||
                            filter.Wants(CaseName("memory", label));
        if (wanted && Bench::PrepareTraceFile("filtered screen/" + label, size, kSeed, Needles(size), file) &&
            Bench::RunSelf({"--child", file.path, std::to_string(size), filterText}) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
