// A compressed log in the view once its pass is done, through the view logic and the harness
// window (60 rows), on the generated 2 GiB trace file compressed by gzip and by zstd (made by
// bench_compressed, or here when missing):
//  - the last screen: End from the top until the file's last line is on the full screen;
//  - the thumb to the middle until the screen is full;
//  - F3 from the top to the file's last line (a text found once, at the very end, so that the
//    whole text is read), the first search after the pass and the second;
// beside `zcat FILE | tail -n 60` and `zgrep -c -i -F TEXT FILE` (for zstd: `zstd -dc FILE |` the
// same), whole processes, in the same run. Goals: the last screen under 50 ms, the middle under
// 100 ms, a search at least 0.8 times as fast as the peer's.
//   bench_compressed_view [FILTER]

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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
constexpr std::chrono::minutes kTimeout{5};
constexpr int kRows = 60;
constexpr TSize kClient{1000, kRows * 13};
constexpr uint64_t kSize = 2048ull * 1024 * 1024;

struct TFormat {
    const char* name;
    const char* suffix;
    const char* compress;
    const char* cat;  // writes the text to stdout
};

const TFormat kFormats[] = {
    {"gzip", ".gz", "gzip -6 -c", "zcat"},
    {"zstd", ".zst", "zstd -q -3 -T1 -c", "zstd -q -dc"},
};

class CTextBox : public IFindBox {
public:
    std::wstring GetText() override { return text; }
    bool HasFocus() override { return false; }
    void AddToFindHistory(const std::wstring& added, bool) override { text = added; }
    std::wstring text;
};

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The file's last line, without its end of line, and where it starts.
bool LastLine(const std::string& path, std::string& line, File::TPosition& start)
{
    std::ifstream in(path, std::ios::binary);
    const std::streamoff size = std::streamoff(std::filesystem::file_size(path));
    const std::streamoff tail = std::min<std::streamoff>(size, 4096);
    std::string bytes(size_t(tail), '\0');
    in.seekg(size - tail);
    in.read(bytes.data(), tail);
    if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    const size_t feed = bytes.rfind('\n');
    if (feed == std::string::npos)
        return false;
    line = bytes.substr(feed + 1);
    start = File::TPosition(size - tail) + File::TPosition(feed + 1);
    return !line.empty();
}

bool ScreenIsFull(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    return view.Document().Lines().GetCount() >= kRows - 1 && !view.Document().IsReadingBackward() &&
           !view.Document().IsReadingForward();
}

bool ShowsLastLine(CUlkaView& view, const std::wstring& last)
{
    CFrameworkLockGuard lock;
    const auto& lines = view.Document().Lines();
    return ScreenIsFull(view) && lines[lines.GetCount() - 1]->text == last;
}

void BenchFormat(const TFormat& format, const Bench::TTraceFile& file, const Bench::CBenchFilter& filter)
{
    const std::string prefix = std::string("compressed view/") + format.name + " ";
    const std::string label = "/" + Bench::FormatSize(kSize);
    const std::string packed = file.path + format.suffix;
    if (!std::filesystem::exists(packed)) {
        std::fprintf(stderr, "bench_compressed_view: %s of %s (once)\n", format.compress, file.path.c_str());
        const std::string command = std::string(format.compress) + " " + Quoted(file.path) + " > " + Quoted(packed + ".part") +
                                    " && mv " + Quoted(packed + ".part") + " " + Quoted(packed);
        if (std::system(command.c_str()) != 0)
            return Bench::PrintNote(prefix + "view" + label, std::string(format.compress) + " failed");
    }
    std::string last;
    File::TPosition lastStart = 0;
    if (!LastLine(file.path, last, lastStart))
        return Bench::PrintNote(prefix + "view" + label, "the text has no last line");
    const std::wstring wideLast = Qel::Ng::PathFromBytes(last);
    Bench::WarmPageCache(packed);

    TestSupport::CFakeViewWindow window{kClient};
    TestSupport::CMapSettings settings;
    CTextBox box;
    CUlkaView view{window, settings};
    view.SetFindBox(&box);
    const Clock::time_point opened = Clock::now();
    view.Document().OpenFile(Qel::Ng::PathFromBytes(packed));
    if (!window.WaitUntil([&] { return !view.Document().IsDecompressing() && ShowsLastLine(view, wideLast); }, kTimeout))
        return Bench::PrintNote(prefix + "view" + label, "the end of the text was not shown");
    Bench::PrintFigure(prefix + "open until the last screen, with the pass" + label, Since(opened), "s");

    const std::string peerTail = std::string(format.cat) + " " + Quoted(packed) + " | tail -n 60";
    const std::string peerGrep = std::string(format.cat) + " " + Quoted(packed) + " | grep -c -i -F " + Quoted(last);
    std::vector<double> ends, middles, tails, searches, greps;
    for (int round = 0; round < kRounds; ++round) {
        view.Document().GoToTop();
        if (!window.WaitUntil([&] { return ScreenIsFull(view); }, kTimeout))
            return Bench::PrintNote(prefix + "view" + label, "Home did not fill the screen");
        Clock::time_point start = Clock::now();
        view.Document().GoToEnd();
        if (!window.WaitUntil([&] { return ShowsLastLine(view, wideLast); }, kTimeout))
            return Bench::PrintNote(prefix + "view" + label, "End did not show the last line");
        ends.push_back(Since(start));

        start = Clock::now();
        view.Document().GoToFraction(0.5);
        if (!window.WaitUntil([&] { return ScreenIsFull(view); }, kTimeout))
            return Bench::PrintNote(prefix + "view" + label, "the thumb did not fill the screen");
        middles.push_back(Since(start));

        const Bench::TPeerRun tail = Bench::RunPeer({"sh", "-c", peerTail});
        if (!tail.ok || tail.lines != 60)
            return Bench::PrintNote(prefix + "view" + label, peerTail + " failed: " + tail.error);
        tails.push_back(tail.seconds);

        // The first search reads a text that no search has read yet; the first round searches
        // twice, so that a later search is seen in it too.
        for (int search = 0; search < (round == 0 ? 2 : 1); ++search) {
            view.Document().GoToTop();
            if (!window.WaitUntil([&] { return ScreenIsFull(view); }, kTimeout))
                return Bench::PrintNote(prefix + "view" + label, "Home did not fill the screen");
            view.Document().Select(-1, -1, false);
            box.text = std::wstring(wideLast);
            start = Clock::now();
            view.OnCommand(CViewSearch::kCommandFindNext);
            if (!window.WaitUntil([&] { CFrameworkLockGuard lock; return view.Document().Selection().from == lastStart; },
                                  kTimeout))
                return Bench::PrintNote(prefix + "search" + label, "the last line was not found");
            searches.push_back(Since(start));
        }
        const Bench::TPeerRun grep = Bench::RunPeer({"sh", "-c", peerGrep});
        if (!grep.ok || std::strtoull(grep.head.c_str(), nullptr, 10) != 1)
            return Bench::PrintNote(prefix + "search" + label, peerGrep + " failed: " + grep.error + grep.head);
        greps.push_back(grep.seconds);
    }
    view.StopAll();
    const std::string cat = format.cat;
    if (filter.Wants(prefix + "last screen after the pass" + label))
        Bench::PrintTime(prefix + "last screen after the pass" + label, Bench::Median(ends), cat + " | tail -n 60",
                         Bench::Median(tails));
    if (filter.Wants(prefix + "thumb to the middle after the pass" + label))
        Bench::PrintTime(prefix + "thumb to the middle after the pass" + label, Bench::Median(middles),
                         cat + " | tail -n 60", Bench::Median(tails));
    if (filter.Wants(prefix + "search to the last line" + label)) {
        Bench::PrintTime(prefix + "search to the last line, first" + label, searches.front(), cat + " | grep -c -i -F",
                         Bench::Median(greps), "s");
        const std::vector<double> later(searches.begin() + 1, searches.end());
        Bench::PrintTime(prefix + "search to the last line, later" + label, Bench::Median(later),
                         cat + " | grep -c -i -F", Bench::Median(greps), "s");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_compressed_view [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("compressed view", argc == 2 ? argv[1] : "");
    ::setenv("LC_ALL", "C", 1);
    CWorkerThreadPool::Instance().Activate();
    Bench::TTraceFile file;
    std::string whyNot;
    if (!Bench::EnsureTraceFile(kSize, 1, {}, file, whyNot)) {
        Bench::PrintNote("compressed view", whyNot);
    } else {
        for (const TFormat& format : kFormats)
            if (filter.Wants(std::string("compressed view/") + format.name))
                BenchFormat(format, file, filter);
    }
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}
