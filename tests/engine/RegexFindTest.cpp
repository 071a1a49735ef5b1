// The search task with a regular expression on real files: every hit, forward and backward from
// many positions, with wrap-around and across block boundaries, checked against Python's `re` on
// the same file; lines of several megabytes; a trace series; the ends of a search that cannot run.
#include "FindClient.h"
#include "RegexPattern.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using File::CRegexPattern;
using File::ETextEncoding;
using File::TPosition;
using TestSupport::CRecordingClient;
using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

// The tests place text around multiples of this length as block boundaries, so positions such as
// kBlock - 1, kBlock and 2 * kBlock probe reads that straddle them.
constexpr TPosition kBlock = 512000;

// Python's answer for each case and position: the match re.search finds from it (else the first
// of the file), and the last of the lines' successive matches (re.finditer's, line by line) that
// starts before it (else the last of the file; 0 means from the end). The file's lines are its
// longest runs without CR or LF.
const char* const kOracle = R"PY(
import re, sys
data = open(sys.argv[1], 'rb').read()
lines = [(m.start(), m.group()) for m in re.finditer(rb'[^\r\n]+', data)]
for spec in open(sys.argv[2]):
    hexpattern, caseless, ascii_classes, encoding, positions = spec.split()
    pattern = bytes.fromhex(hexpattern)
    flags = re.IGNORECASE if caseless == '1' else 0
    starts = []  # every start a search from some position finds
    successive = []  # each line's matches, each searched from the end of the one before
    if encoding == 'bytes':
        rx = re.compile(pattern, flags)
        units = [(base, line, list(range(len(line) + 1))) for base, line in lines]
    else:
        if ascii_classes == '1':
            flags |= re.ASCII
        rx = re.compile(pattern.decode(), flags)
        units = []
        for base, line in lines:
            text = line.decode()
            offsets = [0]
            for c in text:
                offsets.append(offsets[-1] + len(c.encode()))
            units.append((base, text, offsets))
    for base, text, offsets in units:
        for hits, step in ((starts, lambda m: m.start() + 1), (successive, lambda m: m.end())):
            at = 0
            while at < len(text):
                m = rx.search(text, at)
                if not m:
                    break
                hits.append((base + offsets[m.start()], offsets[m.end()] - offsets[m.start()]))
                at = step(m)
    answers = []
    for p in map(int, positions.split(',')):
        after = [h for h in starts if h[0] >= p]
        forward = after[0] if after else (starts[0] if starts else (-1, 0))
        before = [h for h in successive if h[0] < p] if p > 0 else []
        backward = before[-1] if before else (successive[-1] if successive else (-1, 0))
        answers.append('%d %d %d %d' % (forward + backward))
    print(';'.join(answers))
)PY";

// Decodes well-formed UTF-8 without checks, taking the length from the lead byte and one wchar_t
// per code point; for example C4 80 gives length 2, code 0xC4 & 0x1F = 0x04, then (0x04 << 6) |
// 0x00 = 0x100.
std::wstring FromUtf8(const std::string& bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        text.push_back(static_cast<wchar_t>(code));
        i += static_cast<std::size_t>(length);
    }
    return text;
}

// Lowercase hex, two digits per byte, so an expression with spaces such as "timeout after [0-9]+
// ms" stays one whitespace-separated field of the spec line and bytes.fromhex gets its exact bytes
// back.
std::string Hex(const std::string& bytes)
{
    std::string hex;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

// Runs the script through popen with each path in single quotes and collects all of its standard
// output; a failed popen yields an empty string, and a nonzero exit fails the test but still
// returns what was read.
std::string RunPython(const std::filesystem::path& script, const std::filesystem::path& file,
                      const std::filesystem::path& specs)
{
    const std::string command = "python3 '" + script.string() + "' '" + file.string() + "' '" + specs.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0) << "python3 failed: " << command;
    return output;
}

// A log of about 2.6 blocks: short lines with every kind of line end, non-ASCII words, dates,
// time-outs and identifiers, and one line of 700000 bytes that crosses the first block boundary
// with rare marks inside it, one of them across the boundary itself.
std::string OracleLog()
{
    // A fixed seed makes the log the same bytes on every run, so any disagreement can be
    // reproduced.
    std::mt19937 random(7);
    // "\r\r\n" leaves an empty run between the two CRs, which the oracle skips because its lines
    // are nonempty runs.
    const char* const ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
    const char* const words[] = {"ok",       "ERROR",      "Fatal",        "denied",     "timeout after",
                                 "ms",       "id=",        "stra\xc3\x9f" "e", "STRASSE",  "\xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1",
                                 "\xd0\x93\xd0\xa0\xd0\x95\xd0\xa6\xd0\x98\xd0\xaf", "r\xc3\xa9" "sum\xc3\xa9", "x=", "panicked",
                                 "refused",  "word"};
    std::string log;
    int line = 0;
    // Stopping past 1330000 bytes gives about 2.6 blocks (1330000 / 512000), so the third block is
    // only partly filled.
    while (log.size() < 1330000) {
        // A short line adds at most a few hundred bytes, so one line starts inside this window;
        // after it the log is past 1100000 bytes and the branch is never taken again.
        if (log.size() > 400000 && log.size() < 420000) {
            // The long line: 700000 bytes, marks at its start, across the boundary and late.
            std::string longLine = "MARK1 ";
            // Ten-byte steps stop at the first length at or beyond kBlock - 3, so MARK22 and the x
            // run after it begin within a few bytes of the first block boundary.
            while (log.size() + longLine.size() < static_cast<std::size_t>(kBlock) - 3)
                longLine += "abcdefghi ";
            longLine += "MARK22 xxxxxxxxxxxxxxxxxxxx ";
            while (longLine.size() < 700000)
                longLine += "jklmnopqr ";
            longLine += "MARK333 2024-01-02T03 end";
            log += longLine + "\n";
            // Skips the random line for this pass; the loop goes on with short lines after the
            // long one.
            continue;
        }
        std::ostringstream text;
        // About one line in three gets a timestamp-shaped prefix, giving the date-like and \d+$
        // expressions hits at line starts and inside lines.
        if (random() % 3 == 0)
            text << "2024-0" << 1 + random() % 9 << "-1" << random() % 10 << "T0" << random() % 10 << ":00 ";
        // One to eight words, each followed by a number 0-999 half the time, then a space.
        const int count = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            text << words[random() % std::size(words)];
            if (random() % 2)
                text << random() % 1000;
            text << ' ';
        }
        if (random() % 4 == 0)
            text << "id=" << random() % 100000;
        // Only every 5000th short line gets a MARK number, so MARK[0-9]+ has few hits, spread
        // between the long line's three.
        if (++line % 5000 == 0)
            text << " MARK" << line;
        log += text.str() + ends[random() % std::size(ends)];
    }
    return log;
}

TEST(RegexFind, EveryHitAgreesWithPythonInBothDirectionsAcrossBlocks)
{
    TempDir dir;
    const std::string log = OracleLog();
    const auto file = dir / "oracle.log";
    WriteFile(file, log);
    WriteFile(dir / "oracle.py", kOracle);

    const TPosition size = static_cast<TPosition>(log.size());
    // Both file ends, both sides of each block boundary and size itself, from which a backward
    // search has nothing after it and a forward one must wrap.
    std::vector<TPosition> positions = {0,          1,          kBlock - 5,   kBlock - 1,  kBlock,
                                        kBlock + 3, 2 * kBlock, 2 * kBlock + 1, size / 3,    size - 1,
                                        size};
    // Seed 11 keeps the five extra positions, each in [0, size), the same from run to run.
    std::mt19937 random(11);
    for (int i = 0; i < 5; ++i)
        positions.push_back(static_cast<TPosition>(random() % static_cast<unsigned>(size)));

    struct TCase {
        std::string expression;  // UTF-8
        bool caseless;
        bool asciiClasses;  // Python's \w, \d, \s and \b as PCRE2's (re.ASCII, which also limits case)
        bool bytesToo;      // also searched with the file read as bytes
    } cases[] = {
        {"timeout after [0-9]+ ms", false, true, true},
        {"error|fatal|panic|denied|refused", true, true, true},
        {"[0-9]{4}-[0-9]{2}-[0-9]{2}T", false, true, true},
        {"^\\w+=", false, true, true},
        {"\\d+$", false, true, true},
        {"\\bid=\\d+\\b", false, true, true},
        {"MARK[0-9]+", false, true, true},
        {"x{5,}", false, true, true},
        {"[^ -~]+", false, true, true},
        {"r.sum", false, true, true},
        {"stra(\xc3\x9f|ss)e|\xcf\x83\xce\xbf\xcf\x86|\xd0\xb3\xd1\x80\xd0\xb5", true, false, false},
        {"(?:\xc3\xa9|\xce\xa3)\\S*", false, true, false},
    };
    // One spec line per run: hex expression, caseless and ASCII flags (a bool streams as 0 or 1,
    // which the script compares with '1'), the encoding word and the comma-joined positions.
    std::ostringstream specs;
    std::string positionList;
    for (TPosition p : positions)
        positionList += (positionList.empty() ? "" : ",") + std::to_string(p);
    // Runs are pushed in the same order as spec lines, so the nth answer line from Python belongs
    // to the nth run.
    struct TRun {
        const TCase* c;
        ETextEncoding encoding;
    };
    std::vector<TRun> runs;
    for (const TCase& c : cases) {
        // UTF-8 comes first, then bytes only for cases with bytesToo; the last two cases are
        // searched as UTF-8 only.
        for (ETextEncoding encoding : {ETextEncoding::eUtf8, ETextEncoding::eBytes}) {
            if (encoding == ETextEncoding::eBytes && !c.bytesToo)
                continue;
            runs.push_back({&c, encoding});
            specs << Hex(c.expression) << ' ' << c.caseless << ' ' << c.asciiClasses << ' '
                  << (encoding == ETextEncoding::eBytes ? "bytes" : "utf8") << ' ' << positionList << '\n';
        }
    }
    WriteFile(dir / "specs.txt", specs.str());
    std::istringstream answers(RunPython(dir / "oracle.py", file, dir / "specs.txt"));

    for (const TRun& run : runs) {
        std::string answerLine;
        // Each run takes exactly one answer line; if Python printed fewer, the test stops here.
        ASSERT_TRUE(std::getline(answers, answerLine)) << "Python gave no answer";
        const File::TRegexCompileResult compiled =
            CRegexPattern::Compile(FromUtf8(run.c->expression), run.c->caseless, run.encoding);
        ASSERT_TRUE(compiled.Ok()) << run.c->expression;
        std::istringstream expected(answerLine);
        for (TPosition position : positions) {
            TPosition forwardStart = 0, forwardLength = 0, backwardStart = 0, backwardLength = 0;
            char separator = 0;
            // Each position's answer is four numbers then ';'; after the last group there is no
            // ';', so only that final separator read fails, once all numbers are in.
            expected >> forwardStart >> forwardLength >> backwardStart >> backwardLength >> separator;
            for (bool forward : {true, false}) {
                SCOPED_TRACE(run.c->expression + (run.encoding == ETextEncoding::eBytes ? " (bytes)" : " (UTF-8)") +
                             (forward ? " forward" : " backward") + " from " + std::to_string(position));
                CRecordingClient client;
                client.Search(forward, file, compiled.pattern, position);
                ASSERT_TRUE(client.WaitForEnd());
                EXPECT_FALSE(client.afterEnd);
                // Both directions share one answer group: forward takes the first start at or
                // after the position from every overlapping start, backward the last
                // non-overlapping match before it.
                const TPosition start = forward ? forwardStart : backwardStart;
                const TPosition length = forward ? forwardLength : backwardLength;
                // Python answers -1 when the file has no match, so found must be false then and
                // the client's start must also be -1.
                EXPECT_EQ(client.found, start >= 0);
                EXPECT_EQ(client.start, start);
                // Without a hit the reported range must be empty, whatever length Python printed.
                EXPECT_EQ(client.end - client.start, start >= 0 ? length : 0);
            }
        }
    }
}

// A line of several megabytes spans many blocks; a match anywhere in it is found whole, with
// ^ and $ decided by the whole line.
TEST(RegexFind, LinesOfSeveralMegabytesInBothDirections)
{
    TempDir dir;
    // Three mebibytes, about six blocks, in one line with no line end inside.
    const std::size_t lineLength = 3 * 1024 * 1024;
    std::string line(lineLength, 'z');
    line.replace(0, 5, "start");
    // The 8-byte "before\r\n" shifts the needle to file offset kBlock - 4, so its 9 bytes run from
    // kBlock - 4 to kBlock + 5.
    line.replace(kBlock - 8 - 4, 9, "NEEDLE123");  // across the first block boundary
    line.replace(lineLength - 3, 3, "end");
    // CRLF after the long line puts "after" at lineStart + lineLength + 2, the start the ^after$
    // case expects.
    const std::string log = "before\r\n" + line + "\r\nafter\n";
    WriteFile(dir / "long.log", log);
    const TPosition lineStart = 8;
    struct TCase {
        const wchar_t* expression;
        bool forward;
        TPosition position;
        TPosition start;
        // Backward from 0 searches from the end; ^start forward from 100 and z{100}end backward
        // from lineStart + 10 have no hit on their side and must wrap to the only match.
        TPosition length;
    } cases[] = {
        {L"NEEDLE[0-9]+", true, 0, kBlock - 4, 9},
        {L"NEEDLE[0-9]+", false, 0, kBlock - 4, 9},
        {L"^start", true, 100, lineStart, 5},
        {L"end$", false, 0, lineStart + static_cast<TPosition>(lineLength) - 3, 3},
        {L"end$", true, lineStart + 1, lineStart + static_cast<TPosition>(lineLength) - 3, 3},
        {L"^after$", true, 0, lineStart + static_cast<TPosition>(lineLength) + 2, 5},
        {L"z{100}end", false, lineStart + 10, lineStart + static_cast<TPosition>(lineLength) - 103, 103},
    };
    for (const TCase& c : cases) {
        // The expressions are ASCII, so copying each wchar_t into a char keeps the trace readable.
        SCOPED_TRACE(std::string(c.expression, c.expression + wcslen(c.expression)) + (c.forward ? " forward" : " backward"));
        const File::TRegexCompileResult compiled = CRegexPattern::Compile(c.expression, false, ETextEncoding::eUtf8);
        ASSERT_TRUE(compiled.Ok());
        CRecordingClient client;
        client.Search(c.forward, dir / "long.log", compiled.pattern, c.position);
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_TRUE(client.found);
        EXPECT_EQ(client.start, c.start);
        EXPECT_EQ(client.end - client.start, c.length);
    }
}

TEST(RegexFind, SeriesSearchedAcrossFilesInBothDirections)
{
    TempDir dir;
    // In .14, "alpha\r\n" is 7 bytes and "request 17 " 11, so the hit starts at 18 and "took 250
    // ms" is 11 long.
    WriteFile(dir / "Server[2].14.trc", "alpha\r\nrequest 17 took 250 ms\r\n" + std::string(kBlock, '.') + "\n");
    // The middle file has no match; the search starts here, forward at kBlock inside its dash run.
    WriteFile(dir / "Server[2].15.trc", std::string(kBlock + 900, '-') + "\nno time here\n");
    // In .16, "first\n" is 6 bytes and "request 18 " 11, so the hit starts at 17 and "took 4 ms"
    // is 9 long.
    WriteFile(dir / "Server[2].16.trc", "first\nrequest 18 took 4 ms\nlast\n");
    const File::TRegexCompileResult compiled =
        CRegexPattern::Compile(L"took \\d+ MS", true, ETextEncoding::eUtf8);
    ASSERT_TRUE(compiled.Ok());
    struct TCase {
        bool forward;
        const char* foundIn;
        TPosition start;
    } cases[] = {
        {true, "Server[2].16.trc", 17},
        {false, "Server[2].14.trc", 18},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.forward ? "forward" : "backward");
        CRecordingClient client;
        // With the trailing true the search leaves the start file: forward it must reach .16,
        // backward .14.
        client.Search(c.forward, dir / "Server[2].15.trc", compiled.pattern, c.forward ? kBlock : 0, true);
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_TRUE(client.found);
        EXPECT_EQ(client.foundPath, Wide(dir / c.foundIn));
        EXPECT_EQ(client.start, c.start);
        EXPECT_EQ(client.end - client.start, c.forward ? 9 : 11);
    }
}

TEST(RegexFind, NoMatchAndMissingFileEndAsNotFoundWithTheirReason)
{
    TempDir dir;
    // Only a, b and line ends over two blocks, so c+ has no match anywhere.
    WriteFile(dir / "f.log", std::string(2 * kBlock, 'a') + "\nb\n");
    const File::TRegexCompileResult compiled = CRegexPattern::Compile(L"c+", false, ETextEncoding::eBytes);
    ASSERT_TRUE(compiled.Ok());
    for (bool forward : {true, false}) {
        CRecordingClient client;
        client.Search(forward, dir / "f.log", compiled.pattern, 5);
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_FALSE(client.found);
        EXPECT_EQ(client.endReason, File::EEndReason::eEndReached);
        // A full pass over two blocks without a hit must still have reported progress.
        EXPECT_FALSE(client.progress.empty());

        CRecordingClient missing;
        missing.Search(forward, dir / "missing.log", compiled.pattern, 0);
        ASSERT_TRUE(missing.WaitForEnd());
        EXPECT_FALSE(missing.found);
        EXPECT_EQ(missing.endReason, File::EEndReason::eCannotOpen);
    }
}

}  // namespace
