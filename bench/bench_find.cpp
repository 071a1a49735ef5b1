// The find engine's benchmarks on a generated trace file in the page cache, each beside
// `grep -F -i` and `rg -F -i` for the same needle in the same run, alternating, medians of
// several rounds: a whole forward pass for a needle that does not occur, the same backward from
// the end, and a forward search that hits once at 90 % of the file (the peers stop at their
// first match with -m 1), and whole forward passes for absent texts of 32, 33, 61 and 200 bytes,
// as a selected message is searched. In a UTF-8 file (the file's few non-ASCII bytes read as
// UTF-8), whole passes in both directions for an absent text with a non-ASCII letter in the
// other case and for an ASCII text of the same length, each beside `rg -F -i` (which folds
// Unicode), and the first's rate as a ratio to the second's. Figures in GB/s of file searched.
// Regular expressions (find/regex ...), ours in a UTF-8 reading: whole forward passes for
// expressions the file does not hold (a literal and a class, classes only, an alternation of five
// words), beside `rg -c` with the same expression (and, for one with a literal, beside our plain
// search for that literal), and the first hit of a dense caseless alternation beside
// `rg -i -m 1` (both stop there; times, not rates).
// Peers run with LC_ALL=C.
//   bench_find [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "Event.h"
#include "Find.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "RegexPattern.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 1;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 5;
constexpr std::chrono::minutes kSearchTimeout{10};

// Words of the generator's vocabulary in an order it never writes: absent, yet its anchors are
// ordinary letters that occur everywhere.
const char* const kAbsent = "session refused by peer";
// Longer absent texts, all starting like kAbsent: a selected message of some length. The
// generator never writes "refused", so no prefix beyond "session refused" occurs.
const std::string kLongAbsent =
    "session refused by peer while the worker thread waited for the cache lock after a retry, "
    "so the queue length reached its limit and the reply code of the account balance update "
    "was failed for the user with status pending in the record table of the connection pool";

// Absent texts of kAbsent's length in UTF-8 bytes with a non-ASCII letter in capitals: inside
// ordinary words, and at the start as in the file's "Zürich", which the generator writes on a
// few lines (rg finds its bytes rare enough to skip to them).
struct TUtf8Text {
    const char* what;
    const char* bytes;
    const wchar_t* text;
};
const TUtf8Text kAbsentUtf8[] = {
    {"in a word", "SESSION REF\xC3\x9CSED BY PEE", L"SESSION REF\u00DCSED BY PEE"},
    {"at the start", "Z\xC3\x9CRICH SESSION REFUSED", L"Z\u00DCRICH SESSION REFUSED"},
};

// Planted once; searched in another case.
const char* const kPlanted = "Connection Refused By Peer";
const char* const kPlantedSearched = "connection refused by PEER";

// Waits for one search's end. Callbacks come under the framework lock; the waiting thread reads
// the result after the event.
class CFindWaiter final : public File::IFind {
public:
    bool Run(bool forward, const std::wstring& path, const std::wstring& text, File::ETextEncoding encoding)
    {
        done_.ResetEvent();
        found_ = false;
        {
            CFrameworkLockGuard lock;
            if (forward)
                handle_ = File::FindForward(path, text, 0, false, encoding, *this);
            else
                handle_ = File::FindBackward(path, text, 0, false, encoding, *this);
        }
        if (!done_.Wait(kSearchTimeout)) {
            std::fprintf(stderr, "bench_find: a search did not end within 10 minutes\n");
            std::_Exit(1);
        }
        return found_;
    }
    bool Run(const std::wstring& path, std::shared_ptr<const File::CRegexPattern> regex)
    {
        done_.ResetEvent();
        found_ = false;
        {
            CFrameworkLockGuard lock;
            handle_ = File::FindForward(path, std::move(regex), 0, false, *this);
        }
        if (!done_.Wait(kSearchTimeout)) {
            std::fprintf(stderr, "bench_find: a search did not end within 10 minutes\n");
            std::_Exit(1);
        }
        return found_;
    }
    Clock::time_point DoneAt() const { return doneAt_; }
    File::TPosition MatchStart() const { return matchStart_; }

    void OnNotFound(const File::TFind*, const File::TEnd&) override { End(); }
    void OnFound(const File::TFind*, const std::wstring&, File::TPosition start, File::TPosition) override
    {
        found_ = true;
        matchStart_ = start;
        End();
    }
    void OnProgress(const File::TFind*, const std::wstring&, int) override {}

private:
    void End()
    {
        handle_.Reset();
        doneAt_ = Clock::now();
        done_.Set();
    }

    File::CFindHandle handle_;
    bool found_ = false;
    File::TPosition matchStart_ = -1;
    Clock::time_point doneAt_;
    CEvent done_{CEvent::Reset::Manual};
};

struct TCase {
    std::string what;
    bool forward;
    std::string needle;
    bool expectFound;
};

void BenchCase(const TCase& c, const Bench::TTraceFile& file, const std::string& label)
{
    const std::string name = "find/" + c.what + "/" + label;
    const std::wstring widePath = Qel::Ng::PathFromBytes(file.path);
    const std::string& needle = c.needle;
    const std::wstring wideNeedle(needle.begin(), needle.end());
    // Searched bytes: the whole file, or up to the planted needle.
    const double bytes = c.expectFound ? static_cast<double>(file.needles.at(0).textPos) : static_cast<double>(file.size);
    std::vector<std::string> grep = {"grep", "-F", "-i", "-c", needle, file.path};
    std::vector<std::string> rg = {"rg", "-F", "-i", "-c", needle, file.path};
    if (c.expectFound) {
        grep.insert(grep.begin() + 1, {"-m", "1"});
        rg.insert(rg.begin() + 1, {"-m", "1"});
    }

    CFindWaiter waiter;
    std::vector<double> ours, greps, rgs;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point begin = Clock::now();
        const bool found = waiter.Run(c.forward, widePath, wideNeedle, File::ETextEncoding::eBytes);
        ours.push_back(std::chrono::duration<double>(waiter.DoneAt() - begin).count());
        if (found != c.expectFound ||
            (found && waiter.MatchStart() != static_cast<File::TPosition>(file.needles.at(0).textPos))) {
            Bench::PrintNote(name, found ? "found at " + std::to_string(waiter.MatchStart()) : "not found");
            return;
        }
        for (auto* peer : {&grep, &rg}) {
            const Bench::TPeerRun run = Bench::RunPeer(*peer);
            const uint64_t count = std::strtoull(run.head.c_str(), nullptr, 10);
            // grep and rg exit with 1 when they counted nothing; that is their answer here, not a failure.
            if (!run.ok && !(count == 0 && !c.expectFound)) {
                Bench::PrintNote(name, (*peer)[0] + " failed: " + run.error);
                return;
            }
            if (count != (c.expectFound ? 1u : 0u)) {
                Bench::PrintNote(name, (*peer)[0] + " counted " + std::to_string(count));
                return;
            }
            (peer == &grep ? greps : rgs).push_back(run.seconds);
        }
    }
    const double ourRate = bytes / 1e9 / Bench::Median(ours);
    Bench::PrintRate(name, ourRate, "grep -F -i", bytes / 1e9 / Bench::Median(greps), "GB/s");
    Bench::PrintRate(name, ourRate, "rg -F -i", bytes / 1e9 / Bench::Median(rgs), "GB/s");
}

double Seconds(CFindWaiter& waiter, bool forward, const std::wstring& path, const std::wstring& text,
               const std::string& name)
{
    const Clock::time_point begin = Clock::now();
    if (waiter.Run(forward, path, text, File::ETextEncoding::eUtf8)) {
        Bench::PrintNote(name, "found at " + std::to_string(waiter.MatchStart()));
        return -1;
    }
    return std::chrono::duration<double>(waiter.DoneAt() - begin).count();
}

// The non-ASCII text and the ASCII one, ours and rg's, alternating in every round.
void BenchUtf8(const TUtf8Text& utf8, bool forward, const Bench::TTraceFile& file, const std::string& label)
{
    const std::string way = forward ? "forward" : "backward";
    const std::string name = "find/utf8 non-ascii " + std::string(utf8.what) + " full pass " + way + "/" + label;
    const std::string asciiName = "find/utf8 ascii full pass " + way + "/" + label;
    const std::wstring widePath = Qel::Ng::PathFromBytes(file.path);
    const std::wstring asciiText(kAbsent, kAbsent + std::strlen(kAbsent));
    const double bytes = static_cast<double>(file.size);
    CFindWaiter waiter;
    std::vector<double> ours, oursAscii, rgs, rgsAscii;
    for (int round = 0; round < kRounds; ++round) {
        const double nonAscii = Seconds(waiter, forward, widePath, utf8.text, name);
        const double ascii = Seconds(waiter, forward, widePath, asciiText, asciiName);
        if (nonAscii < 0 || ascii < 0)
            return;
        ours.push_back(nonAscii);
        oursAscii.push_back(ascii);
        for (const char* needle : {utf8.bytes, kAbsent}) {
            const Bench::TPeerRun run = Bench::RunPeer({"rg", "-F", "-i", "-c", needle, file.path});
            if (!run.head.empty() && std::strtoull(run.head.c_str(), nullptr, 10) != 0) {
                Bench::PrintNote(name, "rg counted " + run.head);
                return;
            }
            (needle == kAbsent ? rgsAscii : rgs).push_back(run.seconds);
        }
    }
    const double rate = bytes / 1e9 / Bench::Median(ours);
    const double asciiRate = bytes / 1e9 / Bench::Median(oursAscii);
    Bench::PrintRate(name, rate, "rg -F -i", bytes / 1e9 / Bench::Median(rgs), "GB/s");
    Bench::PrintRate(asciiName, asciiRate, "rg -F -i", bytes / 1e9 / Bench::Median(rgsAscii), "GB/s");
    Bench::PrintRate(name, rate, "our ascii text of its length", asciiRate, "GB/s");
}

struct TRegexCase {
    std::string what;
    std::string expression;
    bool caseless;
    std::string literal;  // our plain search for a text the expression matches (absent too), or none
    bool dense;           // hits on the first lines: the first hit is timed, not a whole pass
};

const TRegexCase kRegexCases[] = {
    // Caseless as the find box searches, beside rg -i.
    {"regex full pass literal and class", "timeout after [0-9]+ ms", true, "timeout after 5 ms", false},
    {"regex full pass classes only", "[0-9]{4}-[0-9]{2}-[0-9]{2}T", false, "", false},
    {"regex full pass caseless alternation", "segfault|deadlock|overflow|corrupted|unreachable", true, "", false},
    {"regex first hit caseless alternation", "error|fatal|panic|denied|refused", true, "", true},
};

std::string RegexName(const TRegexCase& c, const std::string& label)
{
    return "find/" + c.what + "/" + label;
}

// Ours and the peers, alternating in every round.
void BenchRegex(const TRegexCase& c, const Bench::TTraceFile& file, const std::string& label)
{
    const std::string name = RegexName(c, label);
    const std::wstring widePath = Qel::Ng::PathFromBytes(file.path);
    const File::TRegexCompileResult compiled =
        File::CRegexPattern::Compile(std::wstring(c.expression.begin(), c.expression.end()), c.caseless,
                                     File::ETextEncoding::eUtf8);
    if (!compiled.Ok()) {
        Bench::PrintNote(name, "refused: " + std::string(compiled.reason.begin(), compiled.reason.end()));
        return;
    }
    std::vector<std::string> rg = {"rg", "-c", c.expression, file.path};
    if (c.caseless)
        rg.insert(rg.begin() + 1, "-i");
    if (c.dense)
        rg.insert(rg.begin() + 1, {"-m", "1"});
    const std::string rgName = c.dense ? (c.caseless ? "rg -i -m 1" : "rg -m 1") : (c.caseless ? "rg -i -c" : "rg -c");
    const std::wstring wideLiteral(c.literal.begin(), c.literal.end());
    CFindWaiter waiter;
    std::vector<double> ours, rgs, plains;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point begin = Clock::now();
        const bool found = waiter.Run(widePath, compiled.pattern);
        ours.push_back(std::chrono::duration<double>(waiter.DoneAt() - begin).count());
        if (found != c.dense) {
            Bench::PrintNote(name, found ? "found at " + std::to_string(waiter.MatchStart()) : "not found");
            return;
        }
        const Bench::TPeerRun run = Bench::RunPeer(rg);
        const uint64_t count = std::strtoull(run.head.c_str(), nullptr, 10);
        if (count != (c.dense ? 1u : 0u) || (!run.ok && c.dense)) {
            Bench::PrintNote(name, "rg counted " + std::to_string(count) + " " + run.error);
            return;
        }
        rgs.push_back(run.seconds);
        if (!c.literal.empty()) {
            const Clock::time_point plainBegin = Clock::now();
            if (waiter.Run(true, widePath, wideLiteral, File::ETextEncoding::eUtf8)) {
                Bench::PrintNote(name, "the literal was found");
                return;
            }
            plains.push_back(std::chrono::duration<double>(waiter.DoneAt() - plainBegin).count());
        }
    }
    if (c.dense) {
        Bench::PrintTime(name, Bench::Median(ours), rgName, Bench::Median(rgs));
        return;
    }
    const double bytes = static_cast<double>(file.size);
    const double rate = bytes / 1e9 / Bench::Median(ours);
    Bench::PrintRate(name, rate, rgName, bytes / 1e9 / Bench::Median(rgs), "GB/s");
    if (!plains.empty())
        Bench::PrintRate(name, rate, "our plain search for \"" + c.literal + "\"", bytes / 1e9 / Bench::Median(plains),
                         "GB/s");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_find [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("find", argc == 2 ? argv[1] : "");
    // Peers compare bytes, as we do: in a UTF-8 locale grep -i slows down on the file's non-UTF-8
    // bytes, which would flatter us.
    ::setenv("LC_ALL", "C", 1);
    std::vector<TCase> cases = {
        {"full pass forward", true, kAbsent, false},
        {"full pass backward", false, kAbsent, false},
        {"near hit forward", true, kPlantedSearched, true},
    };
    for (std::size_t length : {32, 33, 61, 200})
        cases.push_back({"full pass forward " + std::to_string(length) + " bytes", true, kLongAbsent.substr(0, length), false});
    CWorkerThreadPool::Instance().Activate();
    int failures = 0;
    for (uint64_t size : Bench::BenchSizes({2048 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        bool wanted = false;
        for (const TCase& c : cases)
            wanted = wanted || filter.Wants("find/" + c.what + "/" + label);
        auto utf8Name = [&](const TUtf8Text& utf8, bool forward) {
            return "find/utf8 non-ascii " + std::string(utf8.what) + " full pass " +
                   (forward ? "forward/" : "backward/") + label;
        };
        for (const TUtf8Text& utf8 : kAbsentUtf8)
            for (bool forward : {true, false})
                wanted = wanted || filter.Wants(utf8Name(utf8, forward));
        for (const TRegexCase& c : kRegexCases)
            wanted = wanted || filter.Wants(RegexName(c, label));
        if (!wanted)
            continue;
        Bench::TTraceFile file;
        std::string whyNot;
        if (!Bench::EnsureTraceFile(size, kSeed, {{kPlanted, 0.9}}, file, whyNot)) {
            Bench::PrintNote("find/" + label, whyNot);
            ++failures;
            continue;
        }
        Bench::WarmPageCache(file.path);
        const double cached = Bench::CachedFraction(file.path);
        if (cached < 0.99)
            Bench::PrintNote("find/" + label, "only " + Bench::FormatValue(cached * 100) + " % of the file is in the page cache");
        for (const TCase& c : cases) {
            if (filter.Wants("find/" + c.what + "/" + label))
                BenchCase(c, file, label);
        }
        for (const TUtf8Text& utf8 : kAbsentUtf8)
            for (bool forward : {true, false})
                if (filter.Wants(utf8Name(utf8, forward)))
                    BenchUtf8(utf8, forward, file, label);
        for (const TRegexCase& c : kRegexCases)
            if (filter.Wants(RegexName(c, label)))
                BenchRegex(c, file, label);
    }
    CWorkerThreadPool::Instance().Shutdown();
    return failures == 0 ? 0 : 1;
}
