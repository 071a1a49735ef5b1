// Going to a time by bisection, on generated files: continuation lines, a clock step back, one
// stamp only, stamps only at the start and the end, one huge line, no stamps, long unstamped
// stretches in the middle and at the end, every end of line, syslog stamps across a new year,
// steps back to the year 1, a file that grows or shrinks under the search; and the task on the
// pool: its one callback under the framework lock, and none after a stop. Every answer is checked
// against a plain reading of all lines.
#include "GoToTime.h"

#include "FrameworkLock.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace File {
void PrintTo(const TStampTime& stamp, std::ostream* out)
{
    const std::wstring text = FormatStamp(stamp);
    *out << std::string(text.begin(), text.end());
}
void PrintTo(EGoToTime outcome, std::ostream* out)
{
    const char* const names[] = {"eFound", "eNoStamps", "eEndsBefore", "eStartsAfter", "eUnreadable", "eBeforeYearOne"};
    *out << names[static_cast<int>(outcome)];
}
}  // namespace File

using File::EGoToTime;
using File::TGoToTimeResult;
using File::TPosition;
using File::TStampTime;
using TestSupport::TempDir;
using TestSupport::Wide;

namespace {

constexpr int64_t kBase = 1709251200000;  // 2024-03-01 00:00:00.000

std::string Stamp(int64_t millis)
{
    std::wstring wide = File::FormatStamp(File::StampFromMilliseconds(millis, true));
    return std::string(wide.begin(), wide.end());
}

TStampTime At(int64_t millis) { return File::StampFromMilliseconds(millis, true); }

File::TTimeQuery Absolute(int64_t millis)
{
    File::TTimeQuery query;
    query.kind = File::ETimeQuery::eAbsolute;
    query.time = At(millis);
    return query;
}

File::TTimeQuery Parsed(const std::wstring& text)
{
    File::TTimeQuery query;
    std::wstring why;
    EXPECT_TRUE(File::ParseTimeQuery(text, query, why)) << why;
    return query;
}

struct TStampedLine {
    TPosition start;
    int64_t millis;
};

// Every stamped line of the bytes, read line by line.
std::vector<TStampedLine> StampedLines(const std::string& bytes)
{
    std::vector<TStampedLine> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        TStampTime stamp;
        if (File::ReadTimeStamp(bytes.data() + start, std::min(length, File::kMaxStampBytes), stamp))
            lines.push_back({static_cast<TPosition>(start), File::StampMilliseconds(stamp, 2000)});
        start = end + 1;
    }
    return lines;
}

// The lines the contract allows for a time: stamped, at or after it, the previous stamped line
// before it.
std::vector<TPosition> Allowed(const std::vector<TStampedLine>& lines, int64_t target)
{
    std::vector<TPosition> allowed;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].millis >= target && (i == 0 || lines[i - 1].millis < target))
            allowed.push_back(lines[i].start);
    return allowed;
}

class GoToTime : public ::testing::Test {
protected:
    void SetUp() override { CWorkerThreadPool::Instance().Activate(); }

    // writeTime: the file's last modification, seconds since the epoch, which gives the stamps
    // without year theirs.
    TGoToTimeResult Find(const std::string& bytes, const File::TTimeQuery& query, TPosition reference = 0,
                         std::optional<time_t> writeTime = std::nullopt)
    {
        const auto path = dir_ / "trace.log";
        TestSupport::WriteFile(path, bytes);
        if (writeTime)
            TestSupport::SetWriteTime(path, *writeTime);
        const File::TOpenedSource opened = File::OpenByteSource(Wide(path));
        EXPECT_TRUE(opened.source);
        if (!opened.source)
            return {};
        return File::FindTimeInFile(*opened.source, static_cast<TPosition>(bytes.size()), query, reference, nullptr,
                                    encoding_);
    }

    // Checks the answer for a time against the plain reading: found where the contract allows,
    // or the right one of the ends.
    void Check(const std::string& bytes, int64_t target, TPosition maxBytesRead = -1)
    {
        Check(bytes, StampedLines(bytes), target, maxBytesRead);
    }

    // The same with the stamped lines known from the making of the file.
    void Check(const std::string& bytes, const std::vector<TStampedLine>& lines, int64_t target,
               TPosition maxBytesRead = -1)
    {
        const TGoToTimeResult result = Find(bytes, Absolute(target));
        SCOPED_TRACE("target " + Stamp(target));
        ASSERT_FALSE(lines.empty());
        if (lines.front().millis > target) {
            EXPECT_EQ(result.outcome, EGoToTime::eStartsAfter);
            EXPECT_EQ(result.lineStart, 0);
        } else if (std::max_element(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.millis < b.millis; })
                       ->millis < target) {
            EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
        } else {
            EXPECT_EQ(result.outcome, EGoToTime::eFound);
            const std::vector<TPosition> allowed = Allowed(lines, target);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), result.lineStart), allowed.end())
                << "line at " << result.lineStart << ", stamp " << Stamp(File::StampMilliseconds(result.lineStamp, 0));
            EXPECT_GE(File::StampMilliseconds(result.lineStamp, 0), target);
        }
        if (maxBytesRead >= 0) {
            EXPECT_LE(result.bytesRead, maxBytesRead);
        }
    }

    TempDir dir_;
    File::ETextEncoding encoding_ = File::ETextEncoding::eBytes;  // the decoding Find reads with
};

// Stamped lines every `step` ms from `from`, each followed by 0 to 4 continuation lines (a few
// of them long dumps), LF and CR LF mixed.
std::string TraceWithContinuations(std::size_t size, int64_t from, int64_t step, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes;
    int64_t millis = from;
    while (bytes.size() < size) {
        const char* eol = random() % 4 == 0 ? "\r\n" : "\n";
        bytes += Stamp(millis) + " [4711] INFO  CStorage::Flush: wrote block" + eol;
        millis += step;
        for (unsigned n = random() % 5; n > 0; --n) {
            if (random() % 50 == 0)
                bytes += "\tdump " + std::string(3000 + random() % 5000, 'x') + eol;
            else
                bytes += "\tat CStorage::Flush (cache.cpp:" + std::to_string(random() % 4000) + ")" + eol;
        }
    }
    return bytes;
}

TEST_F(GoToTime, ContinuationLinesAreStepped)
{
    const std::string bytes = TraceWithContinuations(8 << 20, kBase, 7, 1);
    const std::vector<TStampedLine> lines = StampedLines(bytes);
    const int64_t last = lines.back().millis;
    for (int64_t target : {kBase - 1, kBase, kBase + 1, kBase + 7 * 1000, kBase + 7 * 1000 + 3, (kBase + last) / 2,
                           last - 1, last, last + 1, kBase + 86400000}) {
        // A bisection: a few dozen small probes, not the 8 MiB of the file.
        Check(bytes, target, 512 * 1024);
    }
    // Exactly on a stamp: that line, not one of its continuations or a neighbour.
    const TGoToTimeResult result = Find(bytes, Absolute(lines[1000].millis));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, lines[1000].start);
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(result.lineStart), static_cast<std::size_t>(result.lineEnd - result.lineStart)),
              bytes.substr(static_cast<std::size_t>(lines[1000].start), bytes.find('\n', static_cast<std::size_t>(lines[1000].start)) + 1 - static_cast<std::size_t>(lines[1000].start)));
}

TEST_F(GoToTime, ManyTimesAgreeWithAPlainReading)
{
    const std::string bytes = TraceWithContinuations(1 << 20, kBase, 13, 2);
    const int64_t last = StampedLines(bytes).back().millis;
    std::mt19937 random(3);
    for (int i = 0; i < 60; ++i)
        Check(bytes, kBase - 50 + static_cast<int64_t>(random() % static_cast<uint64_t>(last - kBase + 100)));
}

TEST_F(GoToTime, ClockStepBack)
{
    // 10:00 to 10:30, then the clock steps back to 10:20 and runs to 10:50.
    const int64_t ten = kBase + 10 * 3600000;
    std::string bytes = TraceWithContinuations(2 << 20, ten, 100, 4);
    const int64_t firstEnd = StampedLines(bytes).back().millis;
    bytes += TraceWithContinuations(2 << 20, firstEnd - 10 * 60000, 100, 5);
    const int64_t last = StampedLines(bytes).back().millis;
    for (int64_t target = ten - 1000; target < last + 1000; target += 61 * 1000 + 17)
        Check(bytes, target, 1 << 20);
    Check(bytes, firstEnd - 10 * 60000);  // the very stamp the clock stepped back to
}

TEST_F(GoToTime, OneStampOnly)
{
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += "\tat frame " + std::to_string(i) + "\n";
    const auto stamped = static_cast<TPosition>(bytes.size());
    bytes += Stamp(kBase + 5000) + " the only stamped line\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "\tat frame " + std::to_string(i) + "\n";

    TGoToTimeResult result = Find(bytes, Absolute(kBase));
    EXPECT_EQ(result.outcome, EGoToTime::eStartsAfter);
    EXPECT_EQ(result.lineStart, 0);
    EXPECT_EQ(result.lineStamp, At(kBase + 5000));
    result = Find(bytes, Absolute(kBase + 5000));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, stamped);
    result = Find(bytes, Absolute(kBase + 5001));
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
    EXPECT_EQ(result.lineStart, static_cast<TPosition>(bytes.rfind('\n', bytes.size() - 2) + 1)) << "the file's last line";
    EXPECT_EQ(result.lineEnd, static_cast<TPosition>(bytes.size()));
}

TEST_F(GoToTime, StampsOnlyAtTheStartAndTheEnd)
{
    // Far more unstamped bytes between them than a probe looks at.
    std::string bytes = Stamp(kBase) + " start\n" + Stamp(kBase + 1000) + " start\n";
    const std::string filler = "\tat CStorage::Flush (cache.cpp:412) while the cache was flushed\n";
    while (bytes.size() < 3 * static_cast<std::size_t>(File::kProbeBound) + (1 << 20))
        bytes += filler;
    const auto endStart = static_cast<TPosition>(bytes.size());
    bytes += Stamp(kBase + 60000) + " end\n" + Stamp(kBase + 61000) + " end\n\tat tail\n";
    for (int64_t target : {kBase, kBase + 500, kBase + 1000, kBase + 1001, kBase + 60000, kBase + 60001, kBase + 61000, kBase + 61001})
        Check(bytes, target);
    const TGoToTimeResult result = Find(bytes, Absolute(kBase + 30000));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, endStart);
}

TEST_F(GoToTime, OneHugeLine)
{
    // One line of 32 MiB without end of line: the file's first, last and only line.
    std::string bytes = Stamp(kBase) + " payload=" + std::string(32 << 20, 'A');
    TGoToTimeResult result = Find(bytes, Absolute(kBase));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, 0);
    EXPECT_EQ(result.lineEnd, -1) << "too long to measure";
    result = Find(bytes, Absolute(kBase + 1));
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
    EXPECT_EQ(result.lineStart, -1) << "its start lies too far back for a probe";
    EXPECT_EQ(result.lineEnd, static_cast<TPosition>(bytes.size()));
    // Whether a stamp hides in the line is known only by reading it back to its start; once.
    EXPECT_LE(result.bytesRead, static_cast<TPosition>(bytes.size()) + 4 * File::kProbeBound);
    result = Find(bytes, Absolute(kBase - 1));
    EXPECT_EQ(result.outcome, EGoToTime::eStartsAfter);

    // Long lines between stamped ones, each shorter than a probe looks.
    std::string mixed;
    for (int i = 0; i < 12; ++i)
        mixed += Stamp(kBase + i * 1000) + " dump " + std::string(200 * 1024, 'x') + "\n";
    for (int i = 0; i < 13; ++i)
        Check(mixed, kBase + i * 1000 - 1);

    // Lines longer than a probe looks hide no stamp, the last one neither: a time on it goes to
    // it, though its end is too far to measure here; a time after it goes to the last line.
    std::string longTail;
    for (int i = 0; i < 6; ++i)
        longTail += Stamp(kBase + i * 1000) + " dump " + std::string(600 * 1024, 'x') + "\n";
    for (int i = 0; i < 7; ++i)
        Check(longTail, kBase + i * 1000 - 1);
    result = Find(longTail, Absolute(kBase + 4999));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, static_cast<TPosition>(5 * longTail.size() / 6));
    EXPECT_EQ(result.lineEnd, -1) << "too long to measure";
    result = Find(longTail, Absolute(kBase + 5001));
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
    EXPECT_EQ(result.lineStart, -1) << "its start is for the view's backward reader to find";
    EXPECT_EQ(result.lineEnd, static_cast<TPosition>(longTail.size()));
}

TEST_F(GoToTime, NoStamps)
{
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "no stamp on line " + std::to_string(i) + "\n";
    EXPECT_EQ(Find(bytes, Absolute(kBase)).outcome, EGoToTime::eNoStamps);
    EXPECT_EQ(Find("", Absolute(kBase)).outcome, EGoToTime::eNoStamps);
    EXPECT_EQ(Find("\n\n\r\n", Absolute(kBase)).outcome, EGoToTime::eNoStamps);
    // A date that does not exist is no stamp.
    EXPECT_EQ(Find("2024-02-30 10:00:00.000 x\n", Absolute(kBase)).outcome, EGoToTime::eNoStamps);
}

TEST_F(GoToTime, TimeOfDayAndStepsStartAtTheScreensTop)
{
    // From 23:50 on March 1st past midnight to 00:10 on March 2nd.
    const int64_t start = kBase + (23 * 60 + 50) * 60000;
    const std::string bytes = TraceWithContinuations(1 << 20, start, 400, 6);
    const std::vector<TStampedLine> lines = StampedLines(bytes);
    ASSERT_GT(lines.back().millis, kBase + 86400000 + 5 * 60000);
    const TStampedLine afterMidnight =
        *std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.millis >= kBase + 86400000 + 60000; });

    // The screen's top after midnight: 00:05 of March 2nd.
    TGoToTimeResult result = Find(bytes, Parsed(L"00:05"), afterMidnight.start + 3);
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.target, At(kBase + 86400000 + 5 * 60000));
    // At the file's start the date is March 1st, before the file begins.
    result = Find(bytes, Parsed(L"00:05"), 0);
    EXPECT_EQ(result.outcome, EGoToTime::eStartsAfter);
    EXPECT_EQ(result.target, At(kBase + 5 * 60000));
    // A step from the stamp at the screen's top.
    result = Find(bytes, Parsed(L"-2m"), afterMidnight.start);
    EXPECT_EQ(result.target, At(afterMidnight.millis - 2 * 60000));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_LT(File::StampMilliseconds(result.lineStamp, 0) - (afterMidnight.millis - 2 * 60000), 400);
}

TEST_F(GoToTime, SyslogWithoutYear)
{
    std::string bytes;
    for (int minute = 0; minute < 600; ++minute) {
        char line[64];
        std::snprintf(line, sizeof line, "Feb 29 %02d:%02d:00 host sshd[1]: line\n", minute / 60, minute % 60);
        bytes += line;
        bytes += " continued\n";
    }
    TGoToTimeResult result = Find(bytes, Parsed(L"07:08"));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStamp, (TStampTime{0, 2, 29, 7, 8, 0, 0}));
    EXPECT_EQ(File::FormatStamp(result.target), L"Feb 29 07:08:00.000");
    // The stamps take the year of the file's last change. In a year without February 29th, they
    // count as March 1st.
    const time_t june2023 = 1685620800;  // 2023-06-01 12:00:00
    result = Find(bytes, Parsed(L"2023-03-01 09:59"), 0, june2023);
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStamp, (TStampTime{0, 2, 29, 9, 59, 0, 0}));
    result = Find(bytes, Parsed(L"2023-03-01 12:00"), 0, june2023);
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
    const time_t june2024 = 1717243200;  // 2024-06-01 12:00:00
    result = Find(bytes, Parsed(L"2024-02-29 09:59"), 0, june2024);
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStamp, (TStampTime{0, 2, 29, 9, 59, 0, 0}));
    EXPECT_EQ(Find(bytes, Parsed(L"2023-03-01 09:59"), 0, june2024).outcome, EGoToTime::eStartsAfter);
    EXPECT_EQ(Find(bytes, Parsed(L"2024-03-01 00:00"), 0, june2024).outcome, EGoToTime::eEndsBefore);
}

TEST_F(GoToTime, GrowingFileIsSearchedAsItWasWhenTheSearchStarted)
{
    const auto path = dir_ / "growing.log";
    const std::string bytes = TraceWithContinuations(1 << 20, kBase, 10, 7);
    TestSupport::WriteFile(path, bytes);
    const File::TOpenedSource opened = File::OpenByteSource(Wide(path));
    ASSERT_TRUE(opened.source);
    const auto size = static_cast<TPosition>(bytes.size());
    const int64_t later = StampedLines(bytes).back().millis + 60000;
    TestSupport::AppendFile(path, TraceWithContinuations(1 << 20, later, 10, 8));

    TGoToTimeResult result = File::FindTimeInFile(*opened.source, size, Absolute(later), 0);
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
    EXPECT_LT(result.lineStart, size);
    EXPECT_LE(result.lineEnd, size);

    // Truncated (a rotation that empties it): ends as for a vanished file, not with a wrong line.
    ASSERT_EQ(::truncate(path.c_str(), size / 3), 0);
    result = File::FindTimeInFile(*opened.source, size, Absolute(kBase + 10 * 30000), 0);
    EXPECT_EQ(result.outcome, EGoToTime::eUnreadable);
    EXPECT_EQ(result.lineStart, -1);
}

// A stack trace of many lines at the end, far longer than a probe looks: the stamp before it is
// still the file's last, for a time on it, before it or after it.
TEST_F(GoToTime, ALongUnstampedTailHidesNoStamp)
{
    std::string bytes = TraceWithContinuations(1 << 20, kBase, 10, 12);
    const std::vector<TStampedLine> lines = StampedLines(bytes);
    for (int i = 0; bytes.size() < (1 << 20) + 3 * static_cast<std::size_t>(File::kProbeBound); ++i)
        bytes += "\tat com.example.Worker.run(Worker.java:" + std::to_string(i) + ")\n";
    const auto lastLine = static_cast<TPosition>(bytes.rfind('\n', bytes.size() - 2) + 1);
    const int64_t last = lines.back().millis;
    for (int64_t target : {kBase + 5, (kBase + last) / 2, last - 10, last - 1, last, last + 1})
        Check(bytes, target);

    TGoToTimeResult result = Find(bytes, Absolute(last));
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, lines.back().start);
    result = Find(bytes, Absolute(last + 1));
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
    EXPECT_EQ(result.lineStamp, At(last)) << "the last stamp seen is the file's last";
    EXPECT_EQ(result.lineStart, lastLine);
    EXPECT_LE(result.bytesRead, static_cast<TPosition>(bytes.size() - lines.back().start) + 2 * File::kProbeBound)
        << "the tail is read once";
}

// A stretch without stamps, longer than a probe looks, where the bisection's first probe lands:
// the answer is neither wrong nor found by reading all that follows the stretch. Once with a long
// unstamped tail as well, so that the last stamp lies far from the file's end.
TEST_F(GoToTime, AStretchWithoutStampsInTheMiddle)
{
    std::string stretch;
    for (int i = 0; stretch.size() < 700 * 1024; ++i)
        stretch += "\tat com.example.Cache.flush(Cache.java:" + std::to_string(i) + ")\n";
    for (bool withTail : {false, true}) {
        SCOPED_TRACE(withTail ? "with a long tail" : "without a tail");
        std::string bytes = TraceWithContinuations(3 << 20, kBase, 10, 13);
        const int64_t firstEnd = StampedLines(bytes).back().millis;
        bytes += stretch;
        bytes += TraceWithContinuations(3 << 20, firstEnd + 10, 10, 14);
        const int64_t last = StampedLines(bytes).back().millis;
        if (withTail)
            bytes += stretch;
        const auto bound = static_cast<TPosition>(3 * stretch.size()) + (withTail ? static_cast<TPosition>(stretch.size()) : 0);
        for (int64_t target = kBase - 5; target <= last + 5; target += (last - kBase) / 13 + 1)
            Check(bytes, target, bound);
        for (int64_t target : {firstEnd, firstEnd + 1, firstEnd + 10, last - 10, last})
            Check(bytes, target, bound);
    }
}

// Every end of line starts a line: a stamp after a lone CR, a CR LF, a CR CR LF or an LF.
TEST_F(GoToTime, EveryEndOfLineStartsALine)
{
    const char* const ends[] = {"\r", "\n", "\r\n", "\r\r\n"};
    for (int only : {0, -1}) {  // lone CRs only; then every end, mixed
        SCOPED_TRACE(only == 0 ? "lone CR" : "mixed");
        std::mt19937 random(15);
        std::string bytes;
        std::vector<TStampedLine> lines;
        for (int64_t millis = kBase; bytes.size() < (1 << 20); millis += 10) {
            const char* eol = only >= 0 ? ends[only] : ends[random() % 4];
            lines.push_back({static_cast<TPosition>(bytes.size()), millis});
            bytes += Stamp(millis) + " [4711] INFO  step" + eol;
            if (random() % 3 == 0)
                bytes += std::string("\tat frame") + (only >= 0 ? ends[only] : ends[random() % 4]);
        }
        const int64_t last = lines.back().millis;
        for (int64_t target = kBase - 5; target <= last + 5; target += (last - kBase) / 29 + 3)
            Check(bytes, lines, target, 256 * 1024);
        for (std::size_t i : {std::size_t{1}, lines.size() / 3, lines.size() - 1}) {
            const TGoToTimeResult result = Find(bytes, Absolute(lines[i].millis));
            EXPECT_EQ(result.outcome, EGoToTime::eFound);
            EXPECT_EQ(result.lineStart, lines[i].start);
        }
    }
}

// Stamps without year take theirs from the file's last change, a year less at each turn of the
// months going back: a syslog file from December into January is one time line, for a date, a time
// of day and a step alike.
TEST_F(GoToTime, SyslogAcrossANewYear)
{
    const int64_t dec31 = 1735686000000;  // 2024-12-31 23:00:00
    const time_t january3 = 1735905600;   // 2025-01-03 12:00:00, the file's last change
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string bytes;
    std::vector<TStampedLine> lines;
    for (int64_t millis = dec31; millis < dec31 + 2 * 3600000; millis += 2000) {
        const TStampTime t = At(millis);
        char line[96];
        std::snprintf(line, sizeof line, "%s %2d %02d:%02d:%02d host cron[42]: job ran\n", months[t.month - 1], t.day,
                      t.hour, t.minute, t.second);
        lines.push_back({static_cast<TPosition>(bytes.size()), millis});
        bytes += line;
    }
    auto lineAt = [&](int64_t millis) {
        return std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.millis >= millis; })->start;
    };
    auto yearless = [](int64_t millis) { return File::StampFromMilliseconds(millis, false); };
    const int64_t jan1 = dec31 + 3600000;
    struct TRow {
        const wchar_t* query;
        int64_t top;  // the stamp of the line at the screen's top; 0: the file's start
        EGoToTime outcome;
        int64_t stamp;  // of the line found, or the first or last stamp
        const wchar_t* target;
    };
    const TRow rows[] = {
        {L"2025-01-01 00:30", 0, EGoToTime::eFound, jan1 + 30 * 60000, L"2025-01-01 00:30:00.000"},
        {L"2024-12-31 23:30", 0, EGoToTime::eFound, dec31 + 30 * 60000, L"2024-12-31 23:30:00.000"},
        {L"2024-12-31 23:59:59", 0, EGoToTime::eFound, jan1, L"2024-12-31 23:59:59.000"},
        {L"2024-12-31 22:00", 0, EGoToTime::eStartsAfter, dec31, L"2024-12-31 22:00:00.000"},
        {L"2023-12-31 23:30", 0, EGoToTime::eStartsAfter, dec31, L"2023-12-31 23:30:00.000"},
        {L"2025-01-01 01:00", 0, EGoToTime::eEndsBefore, jan1 + 3600000 - 2000, L"2025-01-01 01:00:00.000"},
        {L"00:30", jan1 + 10 * 60000, EGoToTime::eFound, jan1 + 30 * 60000, L"Jan 01 00:30:00.000"},
        {L"23:45", dec31 + 10 * 60000, EGoToTime::eFound, dec31 + 45 * 60000, L"Dec 31 23:45:00.000"},
        {L"-20m", jan1 + 10 * 60000, EGoToTime::eFound, dec31 + 50 * 60000, L"Dec 31 23:50:00.000"},
        {L"+1h", dec31 + 10 * 60000, EGoToTime::eFound, jan1 + 10 * 60000, L"Jan 01 00:10:00.000"},
        {L"-1d", jan1 + 10 * 60000, EGoToTime::eStartsAfter, dec31, L"Dec 31 00:10:00.000"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.query, row.query + std::wcslen(row.query)));
        const TGoToTimeResult result = Find(bytes, Parsed(row.query), row.top ? lineAt(row.top) : 0, january3);
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.lineStamp, yearless(row.stamp));
        if (row.outcome == EGoToTime::eFound) {
            EXPECT_EQ(result.lineStart, lineAt(row.stamp));
        }
        EXPECT_EQ(File::FormatStamp(result.target), row.target);
    }

    // A file last changed in January whose stamps end in December: those are of the year before.
    const std::string december = "Dec 30 10:00:00 host a: b\nDec 31 10:00:00 host a: b\n";
    TGoToTimeResult result = Find(december, Parsed(L"2024-12-31 09:00"), 0, january3);
    EXPECT_EQ(result.outcome, EGoToTime::eFound);
    EXPECT_EQ(result.lineStart, 26);
    result = Find(december, Parsed(L"2025-12-31 09:00"), 0, january3);
    EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
}

// The calendar starts at the year 1: a step back from there is refused with a sentence for the
// user, not taken as a time without year.
TEST_F(GoToTime, NoTimeBeforeTheYearOne)
{
    const std::string bytes = "0001-01-01 00:00:00 the first day\n0001-01-02 00:00:00 the second day\n";
    struct TRow {
        const wchar_t* query;
        TPosition top;
        EGoToTime outcome;
        TPosition lineStart;
    };
    const TRow rows[] = {
        {L"-1d", 0, EGoToTime::eBeforeYearOne, -1},
        {L"-1s", 0, EGoToTime::eBeforeYearOne, -1},
        {L"-2d", 34, EGoToTime::eBeforeYearOne, -1},
        {L"-1d", 34, EGoToTime::eFound, 0},
        {L"+1d", 0, EGoToTime::eFound, 34},
        {L"0001-01-01 00:00", 0, EGoToTime::eFound, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.query, row.query + std::wcslen(row.query)) + " from " + std::to_string(row.top));
        const TGoToTimeResult result = Find(bytes, Parsed(row.query), row.top);
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.lineStart, row.lineStart);
        EXPECT_EQ(result.why.empty(), row.outcome != EGoToTime::eBeforeYearOne) << std::string(result.why.begin(), result.why.end());
    }
}

// The task on the pool: one callback, under the framework lock, none after a stop.
class CGoToTimeClient final : public File::IGoToTime {
public:
    void OnGoToTimeEnd(const File::TGoToTime* request, const TGoToTimeResult& result) override
    {
        std::lock_guard lock(mutex_);
        heldLock = FrameworkLock().IsHeldByCurrentThread();
        rightHandle = request == handle.Get();
        handle.Reset();
        results.push_back(result);
        cv_.notify_all();
    }
    bool WaitForEnd()
    {
        return TestSupport::WaitFor(mutex_, cv_, [&] { return !results.empty(); });
    }
    void Start(const std::filesystem::path& path, const File::TTimeQuery& query)
    {
        CFrameworkLockGuard lock;
        handle = File::GoToTime(Wide(path), query, 0, File::ETextEncoding::eBytes, *this);
    }

    File::CGoToTimeHandle handle;
    std::vector<TGoToTimeResult> results;
    bool heldLock = false;
    bool rightHandle = false;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

TEST_F(GoToTime, TaskCallsBackOnceUnderTheFrameworkLock)
{
    const auto path = dir_ / "task.log";
    const std::string bytes = TraceWithContinuations(1 << 20, kBase, 10, 9);
    TestSupport::WriteFile(path, bytes);
    CGoToTimeClient client;
    client.Start(path, Absolute(kBase + 10000));
    ASSERT_TRUE(client.WaitForEnd());
    CFrameworkLockGuard lock;
    EXPECT_TRUE(client.heldLock);
    EXPECT_TRUE(client.rightHandle);
    ASSERT_EQ(client.results.size(), 1u);
    EXPECT_EQ(client.results[0].outcome, EGoToTime::eFound);
    EXPECT_EQ(client.results[0].lineStamp, At(kBase + 10000));
}

TEST_F(GoToTime, MissingFileIsUnreadable)
{
    CGoToTimeClient client;
    client.Start(dir_ / "missing.log", Absolute(kBase));
    ASSERT_TRUE(client.WaitForEnd());
    CFrameworkLockGuard lock;
    EXPECT_EQ(client.results.at(0).outcome, EGoToTime::eUnreadable);
}

TEST_F(GoToTime, NothingAfterAStop)
{
    const auto path = dir_ / "stopped.log";
    TestSupport::WriteFile(path, TraceWithContinuations(256 << 10, kBase, 10, 10));
    CGoToTimeClient client;
    for (int i = 0; i < 20; ++i) {
        CFrameworkLockGuard lock;
        client.handle = File::GoToTime(Wide(path), Absolute(kBase + 1000 * i), 0, File::ETextEncoding::eBytes, client);
        client.handle.Reset();
        EXPECT_FALSE(client.handle);
    }
    // One that is heard after the stopped ones shows that they ended, silently.
    client.Start(path, Absolute(kBase));
    ASSERT_TRUE(client.WaitForEnd());
    ASSERT_TRUE(TestSupport::PollUntil([] { return CWorkerThreadPool::Instance().IdleCount() == CWorkerThreadPool::Instance().ThreadCount(); }));
    CFrameworkLockGuard lock;
    EXPECT_EQ(client.results.size(), 1u);
    EXPECT_TRUE(client.rightHandle);
}

TEST_F(GoToTime, FileAppendedToDuringTheTask)
{
    const auto path = dir_ / "appended.log";
    const std::string bytes = TraceWithContinuations(2 << 20, kBase, 10, 11);
    TestSupport::WriteFile(path, bytes);
    const int64_t later = StampedLines(bytes).back().millis + 1;
    CGoToTimeClient client;
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int64_t millis = later; writing; millis += 10)
            TestSupport::AppendFile(path, Stamp(millis) + " appended\n\tat continuation\n");
    });
    for (int round = 0; round < 10; ++round) {
        client.Start(path, Absolute(kBase + 20000 + round * 1000));
        ASSERT_TRUE(client.WaitForEnd());
        CFrameworkLockGuard lock;
        const TGoToTimeResult result = client.results.back();
        client.results.clear();
        EXPECT_EQ(result.outcome, EGoToTime::eFound);
        EXPECT_EQ(result.lineStamp, At(kBase + 20000 + round * 1000));
    }
    writing = false;
    writer.join();
}

// Random files of every shape at once, stamps in order and out of it: every end of line, short
// continuations, unstamped stretches and stamped lines longer than a probe looks. The answers are
// checked against the lines as the line file reads them.
TEST_F(GoToTime, FilesOfRandomShapesAgreeWithTheLineFile)
{
    const char* const ends[] = {"\r", "\n", "\r\n", "\r\r\n"};
    for (unsigned seed = 100; seed < 124; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const bool inOrder = seed % 2 == 0;
        std::string bytes;
        int64_t millis = kBase;
        for (const std::size_t size = 1 + random() % (3 << 20); bytes.size() < size;) {
            const unsigned kind = random() % 100;
            const char* eol = ends[random() % 4];
            if (kind < 80) {
                bytes += Stamp(millis) + " x" + eol;
                const bool back = !inOrder && random() % 10 == 0;
                millis += back ? -static_cast<int64_t>(random() % 50) : static_cast<int64_t>(random() % 20);
            } else if (kind < 97) {
                bytes += std::string("\tat y") + eol;
            } else if (kind < 99) {
                for (const std::size_t end = bytes.size() + random() % (900 * 1024); bytes.size() < end;)
                    bytes += std::string("\tframe") + ends[random() % 4];
            } else {
                bytes += Stamp(millis) + " " + std::string(random() % (700 * 1024), 'z') + eol;
            }
        }
        const auto path = dir_ / "shapes.log";
        TestSupport::WriteFile(path, bytes);
        std::vector<TStampedLine> lines;
        File::CLineFile file;
        ASSERT_TRUE(file.Open(Wide(path)));
        std::wstring text;
        for (TPosition start = 0; file.ReadLine(text, nullptr, File::kMaxStampBytes); start = file.Tell()) {
            const std::string head(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), File::kMaxStampBytes)));
            TStampTime stamp;
            if (File::ReadTimeStamp(head.data(), head.size(), stamp))
                lines.push_back({start, File::StampMilliseconds(stamp, 0)});
        }
        ASSERT_FALSE(lines.empty());
        for (int i = 0; i < 6; ++i) {
            const int64_t target = kBase - 20 + static_cast<int64_t>(random() % static_cast<uint64_t>(millis - kBase + 60));
            SCOPED_TRACE("target " + Stamp(target));
            const TGoToTimeResult result = Find(bytes, Absolute(target));
            if (lines.front().millis >= target) {
                const bool on = lines.front().millis == target;
                EXPECT_EQ(result.outcome, on ? EGoToTime::eFound : EGoToTime::eStartsAfter);
                EXPECT_EQ(result.lineStart, on ? lines.front().start : 0);
            } else if (lines.back().millis < target) {
                // Out of order, the last stamp tells, not the greatest.
                EXPECT_EQ(result.outcome, EGoToTime::eEndsBefore);
                EXPECT_EQ(File::StampMilliseconds(result.lineStamp, 0), lines.back().millis);
            } else {
                EXPECT_EQ(result.outcome, EGoToTime::eFound);
                const std::vector<TPosition> allowed = Allowed(lines, target);
                EXPECT_NE(std::find(allowed.begin(), allowed.end(), result.lineStart), allowed.end())
                    << "line at " << result.lineStart;
            }
        }
    }
}

// The text in UTF-16 of the byte order, with its mark: two bytes a unit, the text's unit i at
// byte 2 + 2i.
std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string bytes;
    for (const char16_t unit : u"\uFEFF" + text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::u16string Widened(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TPosition Utf16Position(std::size_t unit) { return 2 + 2 * static_cast<TPosition>(unit); }

// In UTF-16 the stamps are read from the units, and lines start after CR and LF units only: the
// first line's stamp stands after the mark, a unit with a CR or LF byte ends no line, and a unit
// whose low byte is a digit is no digit.
TEST_F(GoToTime, Utf16StampsAreReadFromTheUnits)
{
    const std::vector<std::u16string> lines = {
        Widened(Stamp(kBase + 1000)) + u" start \u00E9\n",
        u"\tcontinuation \u010A\u0A0D\u0D00\u0A00\r\n",
        Widened(Stamp(kBase + 2000)) + u" second\r\n",
        u"\u0132" + Widened(Stamp(kBase + 2600).substr(1)) + u" no stamp: its first unit is not a 2\n",
        Widened(Stamp(kBase + 3000)) + u" third\r\r\n",
        Widened(Stamp(kBase + 4000)) + u" last",
    };
    std::u16string text;
    std::vector<std::size_t> starts;
    for (const std::u16string& line : lines) {
        starts.push_back(text.size());
        text += line;
    }
    starts.push_back(text.size());
    struct TCase {
        int64_t target;
        EGoToTime outcome;
        std::size_t line;
    };
    const TCase cases[] = {
        {kBase, EGoToTime::eStartsAfter, 0},        // before the first stamp: the first line
        {kBase + 1000, EGoToTime::eFound, 0},       // the first line's stamp, after the mark
        {kBase + 1500, EGoToTime::eFound, 2},       // past a line of units with CR and LF bytes
        {kBase + 2500, EGoToTime::eFound, 4},       // past a line without a stamp
        {kBase + 3000, EGoToTime::eFound, 4},
        {kBase + 3500, EGoToTime::eFound, 5},       // the last line, without an end of line
        {kBase + 5000, EGoToTime::eEndsBefore, 5},  // after the last stamp: the last line
    };
    for (const bool bigEndian : {false, true}) {
        encoding_ = bigEndian ? File::ETextEncoding::eUtf16Be : File::ETextEncoding::eUtf16Le;
        const std::string bytes = Utf16(text, bigEndian);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(bigEndian ? "BE" : "LE") + " target " + Stamp(c.target));
            const TGoToTimeResult result = Find(bytes, Absolute(c.target));
            EXPECT_EQ(result.outcome, c.outcome);
            EXPECT_EQ(result.lineStart, c.line == 0 ? 0 : Utf16Position(starts[c.line]));
            EXPECT_EQ(result.lineEnd, Utf16Position(starts[c.line + 1]));
        }
    }
}

// Bisection in UTF-16: a trace of continuations and long dumps finds the same lines as in bytes,
// at their UTF-16 positions, with a few small reads.
TEST_F(GoToTime, Utf16TraceAgreesWithItsBytes)
{
    const std::string ascii = TraceWithContinuations(1 << 20, kBase, 7, 3);
    std::vector<TStampedLine> lines = StampedLines(ascii);
    for (TStampedLine& line : lines)
        line.start = line.start == 0 ? 0 : Utf16Position(static_cast<std::size_t>(line.start));
    const int64_t last = lines.back().millis;
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "BE" : "LE");
        encoding_ = bigEndian ? File::ETextEncoding::eUtf16Be : File::ETextEncoding::eUtf16Le;
        const std::string bytes = Utf16(Widened(ascii), bigEndian);
        for (int64_t target : {kBase - 1, kBase, kBase + 7 * 1000 + 3, (kBase + last) / 2, last - 1, last, last + 1})
            Check(bytes, lines, target, 512 * 1024);
        const TGoToTimeResult result = Find(bytes, Absolute(lines[500].millis));
        EXPECT_EQ(result.outcome, EGoToTime::eFound);
        EXPECT_EQ(result.lineStart, lines[500].start);
    }
}

}  // namespace
