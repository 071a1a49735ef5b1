// How long the framework lock is held at a stretch while the view works on files of very long
// lines: through the view logic and the harness window (60 rows, painted whenever the view asks),
// with the real readers, monitor and search, on generated files whose lines are all 1 MiB or all
// 100 MiB long. Each operation runs until its reads and search are over; the longest outermost
// hold of the lock by any thread during it is its figure, and the longest of all is printed with
// the operation it came from. Every hold is a stretch in which the window cannot answer, so the
// goal is under 10 ms whatever the lines. There is no peer for this figure.
//   bench_lock_hold_view [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "../tests/support/ViewHarness.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"
#include "ViewHighlight.h"
#include "ViewInput.h"
#include "ViewFindBox.h"
#include "ViewSearch.h"
#include "WorkerThreadPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRows = 60;
constexpr TSize kClient{1000, kRows * 13};
constexpr std::chrono::minutes kTimeout{5};
constexpr double kGoalMs = 10;
constexpr int kRounds = 5;
constexpr size_t kFollowPieces = 4;
const char* const kNeedle = "needle of the lock benchmark";

struct TLineFile {
    uint64_t lineBytes;
    int lines;
    std::string label;
};

// The bytes of one line (without its LF): time-stamped trace text, with the needle in its middle
// when asked.
std::string MakeLine(uint64_t bytes, int number, bool needle)
{
    std::string line;
    line.reserve(bytes);
    char head[64];
    std::snprintf(head, sizeof head, "2026-12-12 12:00:%02d.000 line %d:", number % 60, number);
    line += head;
    const std::string payload = " trace payload of a very long line, 0123456789 ABCDEFGHIJ";
    while (line.size() < bytes)
        line += payload;
    line.resize(bytes);
    if (needle)
        line.replace(bytes / 2, std::char_traits<char>::length(kNeedle), kNeedle);
    return line;
}

// The lines of the file; the needle in the second line and the second to last, so that F3 from
// the top and Shift+F3 from the end each have a hit to go to.
bool NeedleIn(int number, int lines) { return number == 1 || number == lines - 2; }

bool EnsureLineFile(const TLineFile& spec, std::string& path)
{
    path = Bench::BenchFolder() + "/long-lines-" + std::to_string(spec.lineBytes) + "x" +
           std::to_string(spec.lines) + ".log";
    struct stat st {};
    const uint64_t size = (spec.lineBytes + 1) * uint64_t(spec.lines);
    if (::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) == size)
        return true;
    std::fprintf(stderr, "writing %s\n", path.c_str());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (int i = 0; i < spec.lines && ok; ++i) {
        const std::string line = MakeLine(spec.lineBytes, i, NeedleIn(i, spec.lines)) + "\n";
        ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    }
    ::close(fd);
    return ok;
}

// Fifty highlight expressions of the kinds users keep: words, numbers, classes, alternations;
// some match in every row of these lines, some nowhere.
std::vector<std::wstring> HighlightExpressions()
{
    const wchar_t* const forms[] = {L"\\bline %d\\b",      L"payload[ ,]%d?",     L"[0-9]{%d}",
                                    L"(trace|very)\\s+\\w{%d}", L"12:00:%02d",       L"[A-J]{%d}",
                                    L"\\bfd=%d[0-9]*",        L"long (line|lines%d)", L"of a [a-z]+\\s*%d?",
                                    L"\\w+%d?"};
    std::vector<std::wstring> expressions;
    for (int i = 0; i < 50; ++i) {
        wchar_t expression[64];
        std::swprintf(expression, std::size(expression), forms[i % std::size(forms)], i / int(std::size(forms)) + 1);
        expressions.push_back(expression);
    }
    return expressions;
}

// F3 searches for the find box's text.
class CNeedleBox : public IFindBox {
public:
    std::wstring GetText() override { return text; }
    bool HasFocus() override { return false; }
    void AddToFindHistory(const std::wstring& added, bool) override { text = added; }
    std::wstring text;
};

// Draws nothing; the view's paint does all of its own work.
class CNullDrawing : public IDrawing {
public:
    void SelectFont(const TFont&) override {}
    TColor SystemColor(ESysColor) override { return 0; }
    void FillRect(const TRect&, TColor) override {}
    void FillRoundRect(const TRect&, int, int, TColor) override {}
    void SetTextColor(TColor) override {}
    void DrawText(const std::wstring&, const TRect&) override {}
    TSize MeasureText(const std::wstring& text) override { return TestSupport::HarnessMeasure(-11, text); }
    void SetClip(const TRect&) override {}
    void ClearClip() override {}
};

class CRig {
public:
    CRig() { view.SetFindBox(&box); }

    // Runs the queued calls and paints whenever the view asked for it, as the window would,
    // until the condition holds (checked under the lock). False after the time-out.
    bool Settle(const std::function<bool()>& condition)
    {
        const Clock::time_point deadline = Clock::now() + kTimeout;
        for (;;) {
            window.Pump();
            if (window.invalidateAllCount != 0 || !window.invalidatedRects.empty() || !window.scrolls.empty()) {
                window.ClearRecords();
                CNullDrawing drawing;
                view.OnPaint(drawing);
            }
            {
                CFrameworkLockGuard lock;
                if (condition())
                    return true;
            }
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool SettleReads()
    {
        return Settle([this] { return !view.Document().IsReadingBackward() && !view.Document().IsReadingForward(); });
    }

    TestSupport::CFakeViewWindow window{kClient};
    TestSupport::CMapSettings settings;
    CNeedleBox box;
    CUlkaView view{window, settings};
};

struct TLongest {
    double ms = 0;
    double processorMs = 0;
    std::string operation;
};

std::string ProcessorPart(double processorMs)
{
    return "(on a processor " + Bench::FormatValue(processorMs) + " ms)";
}

// Runs one operation from a quiet lock to its end, kRounds times (prepare puts the view back
// where the operation starts), and prints the median of its longest holds: a holder that the
// scheduler happened to set aside once is not what the operation costs. Beside it, the median of
// the most processor time one hold took, which a busy machine does not inflate.
void Measure(const std::string& operation, const std::string& label, TLongest& longest,
             const std::function<bool()>& prepare, const std::function<bool()>& run)
{
    const std::string name = "lock hold/" + operation + "/" + label;
    std::vector<double> holds, processorHolds;
    for (int round = 0; round < kRounds; ++round) {
        if (!prepare())
            return Bench::PrintNote(name, "the view could not be brought to where it starts");
        FrameworkLock().ResetLongestHeldTime();
        if (!run())
            return Bench::PrintNote(name, "did not finish in time");
        holds.push_back(std::chrono::duration<double, std::milli>(FrameworkLock().LongestHeldTime()).count());
        processorHolds.push_back(
            std::chrono::duration<double, std::milli>(FrameworkLock().LongestHeldProcessorTime()).count());
    }
    const double ms = Bench::Median(holds);
    const double processorMs = Bench::Median(processorHolds);
    Bench::PrintFigure(name, ms, "ms " + ProcessorPart(processorMs));
    if (ms > longest.ms)
        longest = TLongest{ms, processorMs, operation};
}

void BenchFile(const TLineFile& spec, const std::string& path)
{
    const std::wstring widePath = Qel::Ng::PathFromBytes(path);
    const File::TPosition size = File::TPosition((spec.lineBytes + 1) * uint64_t(spec.lines));
    TLongest longest;
    CRig rig;
    CUlkaView& view = rig.view;
    auto nothing = [] { return true; };
    auto key = [&](CViewInput::EKey which, CViewInput::TArrowKeys held = {}) {
        return [&view, &rig, which, held] {
            view.Input().OnKeyDown(which, false, held);
            return rig.SettleReads();
        };
    };
    auto thumb = [&](int position) {
        return [&view, &rig, position] {
            view.Input().OnVScroll(CViewInput::EScrollAction::eThumbTrack, position);
            return rig.SettleReads();
        };
    };

    Measure("open", spec.label, longest, nothing, [&] {
        view.Document().OpenFile(widePath);
        return rig.Settle([&] {
            return !view.Document().IsReadingBackward() && view.Document().KnownFileSize() == size && !view.Document().Lines().IsEmpty();
        });
    });
    const int middle = CUlkaView::kScrollRange / 2;
    Measure("thumb to middle", spec.label, longest, key(CViewInput::EKey::eEnd), thumb(middle));
    Measure("line up", spec.label, longest, thumb(middle), key(CViewInput::EKey::eUp, {.up = true}));
    Measure("line down", spec.label, longest, thumb(middle), key(CViewInput::EKey::eDown, {.down = true}));
    Measure("page up", spec.label, longest, thumb(middle), key(CViewInput::EKey::ePageUp));
    Measure("page down", spec.label, longest, thumb(middle), key(CViewInput::EKey::ePageDown));
    Measure("home", spec.label, longest, thumb(middle), key(CViewInput::EKey::eHome));
    Measure("end", spec.label, longest, thumb(middle), key(CViewInput::EKey::eEnd));

    // The same screens again under fifty expression highlights, matched on every paint.
    for (const std::wstring& expression : HighlightExpressions())
        if (!view.Highlights().AddRegex(expression))
            Bench::PrintNote("lock hold/" + spec.label, "an expression highlight was refused");
    Measure("page up, 50 expression highlights", spec.label, longest, thumb(middle), key(CViewInput::EKey::ePageUp));
    Measure("thumb to middle, 50 expression highlights", spec.label, longest, key(CViewInput::EKey::eEnd),
            thumb(middle));
    view.Highlights().ClearAll();

    // F3 from the top finds the needle in the second line; Shift+F3 from the end the one in the
    // second to last line.
    const std::string needle = kNeedle;
    rig.box.text.assign(needle.begin(), needle.end());
    const File::TPosition firstHit = File::TPosition(spec.lineBytes + 1 + spec.lineBytes / 2);
    const File::TPosition lastHit =
        File::TPosition((spec.lineBytes + 1) * uint64_t(spec.lines - 2) + spec.lineBytes / 2);
    auto search = [&](int command, File::TPosition hit) {
        return [&view, &rig, command, hit] {
            view.Document().SetSelection(-1, -1, false);
            view.OnCommand(command);
            return rig.Settle([&view, hit] {
                return view.Document().Selection().from == hit && view.Document().FindLineIndex(hit) >= 0 && !view.Document().IsReadingBackward() &&
                       !view.Document().IsReadingForward();
            });
        };
    };
    Measure("F3 forward", spec.label, longest, key(CViewInput::EKey::eHome),
            search(CViewSearch::kCommandFindNext, firstHit));
    Measure("F3 backward", spec.label, longest, key(CViewInput::EKey::eEnd),
            search(CViewSearch::kCommandFindPrevious, lastHit));

    // Follow: the end is shown and followed while a writer appends one more long line in a few
    // pieces, each seen by the monitor.
    File::TPosition grown = size;
    Measure("follow", spec.label, longest, key(CViewInput::EKey::eEnd), [&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return false;
        const std::string line = MakeLine(spec.lineBytes, spec.lines, false) + "\n";
        bool ok = true;
        const size_t pieceSize = line.size() / kFollowPieces + 1;
        for (size_t at = 0; at < line.size() && ok; at += pieceSize) {
            const size_t piece = std::min(pieceSize, line.size() - at);
            ok = ::write(fd, line.data() + at, piece) == ssize_t(piece);
            // Long enough for the monitor to see each piece.
            rig.Settle([start = Clock::now()] { return Clock::now() - start > std::chrono::milliseconds(120); });
        }
        ::close(fd);
        grown += File::TPosition(line.size());
        // Until the view has taken in the whole growth (whether it shows the line whole is not
        // what is measured here).
        return ok && rig.Settle([&] { return view.Document().KnownFileSize() == grown && !view.Document().IsReadingForward(); });
    });
    view.StopAll();
    // Back to the generated size, for the next run.
    if (::truncate(path.c_str(), size) != 0)
        Bench::PrintNote("lock hold/" + spec.label, "cannot truncate " + path);

    Bench::PrintFigure("lock hold/longest/" + spec.label, longest.ms,
                       "ms (in " + longest.operation + "; goal under " + Bench::FormatValue(kGoalMs) + " ms) " +
                           ProcessorPart(longest.processorMs));
}

const TLineFile kFiles[] = {
    {1 * kMiB, 100, "1 MiB lines"},
    {100 * kMiB, 4, "100 MiB lines"},
};

int RunChild(size_t index)
{
    FrameworkLock().MeasureProcessorTime(true);
    if (index >= std::size(kFiles))
        return 2;
    const TLineFile& spec = kFiles[index];
    std::string path;
    if (!EnsureLineFile(spec, path))
        return Bench::PrintNote("lock hold/" + spec.label, "cannot write " + path), 1;
    Bench::WarmPageCache(path);
    CWorkerThreadPool::Instance().Activate();
    BenchFile(spec, path);
    Bench::PrintFigure("lock hold/memory/" + spec.label, double(Bench::PeakResidentBytes()) / 1e6, "MB");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child")
        return RunChild(std::strtoul(argv[2], nullptr, 10));
    const Bench::CBenchFilter filter("lock hold", argc == 2 ? argv[1] : "");
    int status = 0;
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        if (!filter.Wants("lock hold/" + kFiles[i].label))
            continue;
        // Each file in a process of its own, so that its memory figure is its own.
        if (Bench::RunSelf({"--child", std::to_string(i)}) != 0)
            status = 1;
    }
    return status;
}
