// What a line is: extents and texts for every end-of-line form, at every window size, the raw
// peeks at the window wherever it stood, and the handle's behaviour on files that are not plain
// readable files.

#include "LineDecoder.h"
#include "LineFile.h"
#include "PathString.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

using File::CLineFile;
using File::TPosition;
using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

struct ExpectedLine {
    std::wstring text;
    TPosition start;
    TPosition end;
    bool operator==(const ExpectedLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ExpectedLine& line)
{
    std::string narrow;
    for (wchar_t c : line.text)
        narrow += c == 0xB7 ? '.' : static_cast<char>(c);
    return out << "{\"" << narrow << "\"," << line.start << "," << line.end << "}";
}

std::vector<ExpectedLine> ReadAll(const std::wstring& path, std::size_t windowCapacity)
{
    CLineFile file(windowCapacity);
    EXPECT_TRUE(file.Open(path));
    std::vector<ExpectedLine> lines;
    std::wstring text;
    for (TPosition start = file.Tell(); file.ReadLine(text); start = file.Tell())
        lines.push_back({text, start, file.Tell()});
    EXPECT_FALSE(file.ReadLine(text)) << "a finished file stays finished";
    return lines;
}

const std::wstring dot(1, 0xB7);

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<ExpectedLine> lines;
};

const std::vector<LineCase> kLineCases = {
    {"abc\\r\\ndef", "abc\r\ndef", {{L"abc", 0, 5}, {L"def", 5, 8}}},
    {"a\\r\\r\\nb", "a\r\r\nb", {{L"a", 0, 4}, {L"b", 4, 5}}},
    {"a\\r\\rb", "a\r\rb", {{L"a", 0, 2}, {L"", 2, 3}, {L"b", 3, 4}}},
    {"a\\n\\rb", "a\n\rb", {{L"a", 0, 2}, {L"", 2, 3}, {L"b", 3, 4}}},
    {"\\n", "\n", {{L"", 0, 1}}},
    {"last\\n", "last\n", {{L"last", 0, 5}}},
    {"empty file", "", {}},
    {"a\\r at the end", "a\r", {{L"a", 0, 2}}},
    {"a\\r\\r at the end", "a\r\r", {{L"a", 0, 2}, {L"", 2, 3}}},
    {"\\r\\r\\r\\n", "\r\r\r\n", {{L"", 0, 1}, {L"", 1, 4}}},
    {"\\n\\n", "\n\n", {{L"", 0, 1}, {L"", 1, 2}}},
    {"trailing blanks kept", "a  \nb", {{L"a  ", 0, 4}, {L"b", 4, 5}}},
    {"TAB NUL DEL e-acute", std::string("\t\0\x7f\xc3\xa9\n", 6), {{dot + dot + dot + dot + dot, 0, 6}}},
    {"UTF-16 AB", std::string("A\0B\0", 4), {{L"A" + dot + L"B" + dot, 0, 4}}},
};

class LineEnds : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LineEnds, EveryFormGivesTheSameLinesAtEveryWindowSize)
{
    TempDir dir;
    for (const LineCase& c : kLineCases) {
        const auto path = dir / "lines";
        WriteFile(path, c.bytes);
        EXPECT_EQ(ReadAll(Wide(path), GetParam()), c.lines) << c.name;
    }
}

// Every position: a line starts there exactly when a line of the reading ends there in an end of
// line, and the backward scan finds the same start as the reading, whatever the window cuts.
TEST_P(LineEnds, LineStartsAreWhereTheLinesOfTheReadingEnd)
{
    TempDir dir;
    for (const LineCase& c : kLineCases) {
        const auto path = dir / "lines";
        WriteFile(path, c.bytes);
        CLineFile file(GetParam());
        ASSERT_TRUE(file.Open(Wide(path)));
        for (TPosition p = 0; p <= static_cast<TPosition>(c.bytes.size()); ++p) {
            TPosition expectedStart = 0;
            for (const ExpectedLine& line : c.lines) {
                const char last = c.bytes[static_cast<std::size_t>(line.end - 1)];
                if (line.end <= p && (last == '\r' || last == '\n'))
                    expectedStart = line.end;
            }
            EXPECT_EQ(file.IsLineStart(p), expectedStart == p) << c.name << " at " << p;
            EXPECT_EQ(file.LineStartAtOrBefore(p), expectedStart) << c.name << " at " << p;
        }
    }
}

// Pieces of any size join to the line's bytes, end where ReadLine ends, and decode, piece by
// piece, to its text.
TEST_P(LineEnds, PiecesJoinToTheLinesOfTheReading)
{
    TempDir dir;
    for (const LineCase& c : kLineCases) {
        const auto path = dir / "lines";
        WriteFile(path, c.bytes);
        for (std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
            CLineFile file(GetParam());
            ASSERT_TRUE(file.Open(Wide(path)));
            std::vector<ExpectedLine> lines;
            for (TPosition start = 0;; start = file.Tell()) {
                std::string bytes;
                std::wstring text;
                File::CLineDecoder decoder(File::ETextEncoding::eBytes, text, File::kWholeLineChars);
                bool ended = false;
                for (std::size_t size = 0; !ended && file.ReadLinePiece(bytes, pieceSize, ended); size = bytes.size())
                    decoder.Append(reinterpret_cast<const unsigned char*>(bytes.data()) + size, bytes.size() - size);
                decoder.Finish();
                if (bytes.empty() && file.Tell() == start)
                    break;
                EXPECT_EQ(bytes, c.bytes.substr(static_cast<std::size_t>(start), bytes.size())) << c.name;
                lines.push_back({text, start, file.Tell()});
            }
            EXPECT_EQ(lines, c.lines) << c.name << ", pieces of " << pieceSize;
        }
    }
}

// Capacities 1 to 4 put every byte, and every pair and triple of an end of line, on a window edge.
INSTANTIATE_TEST_SUITE_P(Windows, LineEnds, ::testing::Values(1, 2, 3, 4, 1000, CLineFile::kDefaultWindowCapacity));

TEST(LineFile, EndOfLineSplitAtTheThousandthByte)
{
    TempDir dir;
    const auto path = dir / "split";
    for (const char* eol : {"\r\n", "\r\r\n"}) {
        for (int shift = 0; shift < 3; ++shift) {
            const std::string head(999 - shift, 'x');
            WriteFile(path, head + eol + "next");
            const TPosition eolEnd = static_cast<TPosition>(head.size() + std::strlen(eol));
            const auto lines = ReadAll(Wide(path), 1000);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0].end, eolEnd);
            EXPECT_EQ(lines[1], (ExpectedLine{L"next", eolEnd, eolEnd + 4}));
        }
    }
}

TEST(LineFile, LongLinesHaveNoLimit)
{
    TempDir dir;
    const auto path = dir / "long";
    const std::string longLine(5000, 'q');
    WriteFile(path, longLine);
    const auto lines = ReadAll(Wide(path), 1000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::wstring(5000, L'q'));
    EXPECT_EQ(lines[0].end, 5000);
}

// Lines just below, at and above the head's length, with every kind of end of line, read through
// windows far smaller than a head: the text is cut after exactly kLineHeadChars characters and
// marked, the extents stay exact, and the whole text is still there for who asks for it.
TEST(LineFile, LongLinesAreCutToTheirHeadAtEveryWindowSize)
{
    TempDir dir;
    const auto path = dir / "heads";
    constexpr std::size_t K = File::kLineHeadChars;
    std::string bytes;
    struct Expected {
        std::size_t length;
        TPosition start;
        TPosition end;
    };
    std::vector<Expected> expected;
    const char* ends[] = {"\r\n", "\r\r\n", "\r", "\n"};
    int n = 0;
    for (std::size_t length : {K - 1, K, K + 1, K + 2, 2 * K + 3, std::size_t{0}, std::size_t{5}}) {
        const TPosition start = static_cast<TPosition>(bytes.size());
        for (std::size_t i = 0; i < length; ++i)
            bytes += static_cast<char>('a' + (i + n) % 26);
        bytes += ends[n++ % 4];
        expected.push_back({length, start, static_cast<TPosition>(bytes.size())});
    }
    bytes += std::string(K + 1, '\t');  // a last line without end of line, one over the head
    expected.push_back({K + 1, static_cast<TPosition>(bytes.size() - K - 1), static_cast<TPosition>(bytes.size())});
    WriteFile(path, bytes);

    auto decoded = [&](const Expected& line, std::size_t maxChars) {
        std::wstring text;
        for (TPosition i = line.start; i < line.start + static_cast<TPosition>(std::min(line.length, maxChars)); ++i)
            text += bytes[i] == '\t' ? wchar_t{0xB7} : static_cast<wchar_t>(bytes[i]);
        if (line.length > maxChars)
            text += File::kLineGoesOnMark;
        return text;
    };
    for (std::size_t capacity : {std::size_t{3}, std::size_t{4096}, K - 1, K + 1, CLineFile::kDefaultWindowCapacity}) {
        CLineFile file(capacity);
        ASSERT_TRUE(file.Open(Wide(path)));
        std::wstring text;
        for (const Expected& line : expected) {
            ASSERT_EQ(file.Tell(), line.start);
            ASSERT_TRUE(file.ReadLine(text)) << capacity;
            EXPECT_EQ(text, decoded(line, K)) << capacity << " line at " << line.start;
            EXPECT_EQ(file.Tell(), line.end) << capacity;
            // The head alone, once the end is known; the whole text when asked for.
            file.Seek(line.start, 0);
            ASSERT_TRUE(file.ReadLineHead(text, line.end));
            EXPECT_EQ(text, decoded(line, K)) << capacity;
            EXPECT_EQ(file.Tell(), line.end);
            file.Seek(line.start, 0);
            ASSERT_TRUE(file.ReadLine(text, nullptr, File::kWholeLineChars));
            EXPECT_EQ(text, decoded(line, File::kWholeLineChars)) << capacity;
            // The line's start from its last byte, its middle and its start.
            for (TPosition p : {line.end - 1, (line.start + line.end) / 2, line.start})
                EXPECT_EQ(file.LineStartAtOrBefore(std::max(p, line.start)), line.start) << capacity << " from " << p;
            EXPECT_EQ(file.Tell(), line.end);
        }
        EXPECT_FALSE(file.ReadLine(text));
    }
    EXPECT_EQ(CLineFile::ReadLineFromFile(Wide(path), 0, File::ETextEncoding::eBytes), decoded(expected[0], K));
    EXPECT_EQ(CLineFile::ReadLineFromFile(Wide(path), expected[4].start, File::ETextEncoding::eBytes), decoded(expected[4], K));
    EXPECT_EQ(CLineFile::ReadLineFromFile(Wide(path), expected[4].start, File::ETextEncoding::eBytes, File::kWholeLineChars),
              decoded(expected[4], File::kWholeLineChars));
}

TEST(LineFile, SeekAndTellWithEveryOrigin)
{
    TempDir dir;
    const auto path = dir / "seek";
    WriteFile(path, "one\ntwo\nthree\n");
    CLineFile file(4);
    ASSERT_TRUE(file.Open(Wide(path)));
    std::wstring text;
    EXPECT_EQ(file.Seek(4, 0), 4);
    ASSERT_TRUE(file.ReadLine(text));
    EXPECT_EQ(text, L"two");
    EXPECT_EQ(file.Tell(), 8);
    EXPECT_EQ(file.Seek(-4, 1), 4);
    EXPECT_EQ(file.Seek(-6, 2), 8);
    ASSERT_TRUE(file.ReadLine(text));
    EXPECT_EQ(text, L"three");
    // A skipped line ends where a read one ends.
    file.Seek(0, 0);
    ASSERT_TRUE(file.SkipLine());
    EXPECT_EQ(file.Tell(), 4);
    try {
        file.Seek(0, 3);
        FAIL() << "an unknown origin must throw";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Ellende");
    }
}

TEST(LineFile, WholeLineIsTheLineAroundTheStart)
{
    TempDir dir;
    const auto path = dir / "whole";
    WriteFile(path, "first line\r\nsecond\nthird");
    struct Case {
        TPosition from;
        std::wstring text;
        std::wstring whole;
    };
    const Case cases[] = {
        {3, L"st line", L"first line"},  // the first line includes the file's first byte
        {0, L"first line", L"first line"},
        {12, L"second", L"second"},      // a line start: the whole line is the text
        {11, L"", L"first line"},        // between CR and LF: the CR LF ends the line before
        {15, L"ond", L"second"},
        {22, L"rd", L"third"},
    };
    for (std::size_t capacity : {std::size_t{2}, CLineFile::kDefaultWindowCapacity}) {
        CLineFile file(capacity);
        ASSERT_TRUE(file.Open(Wide(path)));
        for (const Case& c : cases) {
            file.Seek(c.from, 0);
            std::wstring text, whole;
            ASSERT_TRUE(file.ReadLine(text, &whole)) << c.from;
            EXPECT_EQ(text, c.text) << c.from;
            EXPECT_EQ(whole, c.whole) << c.from;
        }
        // The position after the call is after the line read, not after the whole line.
        file.Seek(15, 0);
        std::wstring text, whole;
        file.ReadLine(text, &whole);
        EXPECT_EQ(file.Tell(), 19);
    }
}

// Only a line that starts inside another looks back for that line's start: a line after a line
// end costs no reading at all, however long the line before it.
TEST(LineFile, WholeLineOfALineAfterALineEndReadsNothingBack)
{
    TempDir dir;
    const auto path = dir / "after-long";
    std::string bytes(1 << 20, 'x');
    bytes += '\n';
    for (int i = 0; i < 2000; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    WriteFile(path, bytes);
    // The bytes this thread has read through read and pread so far.
    const auto bytesRead = [] {
        std::ifstream io("/proc/thread-self/io");
        std::string key;
        long long value = 0;
        while (io >> key >> value)
            if (key == "rchar:")
                return value;
        return -1LL;
    };
    if (bytesRead() < 0)
        GTEST_SKIP() << "no /proc/thread-self/io";
    CLineFile file;
    ASSERT_TRUE(file.Open(Wide(path)));
    file.Seek(1 << 20, 0);
    std::wstring text, whole;
    ASSERT_TRUE(file.ReadLine(text));
    const long long before = bytesRead();
    int lines = 0;
    while (file.ReadLine(text, &whole)) {
        ASSERT_EQ(text, whole);
        ++lines;
    }
    EXPECT_EQ(lines, 2000);
    // The lines themselves are some 20 KB; a look back of a block per line would be 2000 of them.
    EXPECT_LT(bytesRead() - before, 1 << 20);
}

// A peek gives every byte it is asked for up to the window's capacity, wherever the calls before
// left the window: fewer only where the file ends.
TEST(LineFile, PeekBytesFallsShortOnlyAtTheEndOfTheFile)
{
    TempDir dir;
    const auto path = dir / "peek";
    const std::string bytes = "ab\ncd\r\nefg\rh\r\r\n";  // 15 bytes, every end of line
    WriteFile(path, bytes);
    const auto size = static_cast<TPosition>(bytes.size());
    auto check = [&](CLineFile& file, std::size_t capacity, TPosition pos, std::size_t wanted) {
        const std::string_view got = file.PeekBytes(pos, wanted);
        const std::size_t count = pos >= size ? 0 : std::min({wanted, capacity, static_cast<std::size_t>(size - pos)});
        return std::string(got) == bytes.substr(static_cast<std::size_t>(std::min(pos, size)), count);
    };

    // Calls that move the window first, then peeks; the first row is the one users ran into.
    enum class EStep { ePeek, eFillBefore, eReadLine };
    struct TStep {
        EStep kind;
        TPosition pos;
        std::size_t count;
    };
    struct TSequence {
        const char* name;
        std::vector<TStep> steps;
    };
    const std::vector<TSequence> sequences = {
        {"a peek just before the window", {{EStep::ePeek, 1, 0}, {EStep::ePeek, 0, 96}}},
        {"a peek back by a line", {{EStep::eReadLine, 3, 0}, {EStep::ePeek, 0, 8}}},
        {"a peek after a fill before", {{EStep::eFillBefore, 7, 3}, {EStep::ePeek, 4, 10}}},
        {"peeks stepping back", {{EStep::ePeek, 12, 3}, {EStep::ePeek, 10, 3}, {EStep::ePeek, 8, 5}, {EStep::ePeek, 5, 9}}},
        {"a peek at the window's start after a short read", {{EStep::ePeek, 14, 1}, {EStep::ePeek, 13, 1}, {EStep::ePeek, 13, 4}}},
    };
    for (std::size_t capacity : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
                                 std::size_t{8}, std::size_t{64}}) {
        for (const TSequence& sequence : sequences) {
            CLineFile file(capacity);
            ASSERT_TRUE(file.Open(Wide(path)));
            for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
                const TStep& step = sequence.steps[i];
                std::wstring text;
                switch (step.kind) {
                case EStep::ePeek:
                    EXPECT_TRUE(check(file, capacity, step.pos, step.count))
                        << sequence.name << ", capacity " << capacity << ", step " << i;
                    break;
                case EStep::eFillBefore:
                    file.FillWindowBefore(step.pos, step.count);
                    break;
                case EStep::eReadLine:
                    file.Seek(step.pos, 0);
                    file.ReadLine(text);
                    break;
                }
            }
        }
    }

    // Every pair of peeks on a fresh handle at small capacities.
    const std::size_t wants[] = {0, 1, 2, 3, 5, 8, 96};
    for (std::size_t capacity = 1; capacity <= 6; ++capacity) {
        int failures = 0;
        for (TPosition first = 0; first <= size; ++first)
            for (std::size_t firstWanted : wants)
                for (TPosition second = 0; second <= size; ++second)
                    for (std::size_t secondWanted : wants) {
                        CLineFile file(capacity);
                        ASSERT_TRUE(file.Open(Wide(path)));
                        if (!check(file, capacity, first, firstWanted) || !check(file, capacity, second, secondWanted)) {
                            if (++failures <= 3)
                                ADD_FAILURE() << "capacity " << capacity << ": PeekBytes(" << first << ", " << firstWanted
                                              << ") then PeekBytes(" << second << ", " << secondWanted << ")";
                        }
                    }
        EXPECT_EQ(failures, 0) << "capacity " << capacity;
    }
}

TEST(LineFile, ReadRangeDecodesWindows1252AndStopsAtNul)
{
    TempDir dir;
    const auto path = dir / "range";
    WriteFile(path, std::string("a\x80\xe9\r\nb\0c", 8));
    CLineFile file;
    ASSERT_TRUE(file.Open(Wide(path)));
    EXPECT_EQ(file.ReadRange(0, 5), std::wstring(L"a\u20ac\u00e9\r\n"));
    EXPECT_EQ(file.ReadRange(5, 8), L"b");
    EXPECT_EQ(file.ReadRange(5, 9), L"") << "fewer bytes than asked for give nothing";
    EXPECT_EQ(CLineFile::ReadRangeFromFile(Wide(path), 0, 1), L"a");
    EXPECT_EQ(CLineFile::ReadLineFromFile(Wide(path), 1, File::ETextEncoding::eBytes), dot + dot);
    EXPECT_EQ(CLineFile::ReadLineFromFile(Wide(dir / "missing"), 0, File::ETextEncoding::eBytes), L"");
    EXPECT_EQ(CLineFile::ReadRangeFromFile(Wide(dir / "missing"), 0, 1), L"");
}

TEST(LineFile, OnlyPlainFilesOpenAndNothingBlocks)
{
    TempDir dir;
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto socketPath = dir / "socket";
    const int sock = TestSupport::BindSocketFile(socketPath);

    CLineFile file;
    EXPECT_FALSE(file.Open(Wide(dir / "missing")));
    EXPECT_FALSE(file.Open(Wide(dir.Path())));
    EXPECT_FALSE(file.Open(Wide(fifo)));  // would block forever without a writer if opened plainly
    EXPECT_FALSE(file.Open(Wide(socketPath)));
    EXPECT_FALSE(file.Open(L"/dev/null"));
    EXPECT_FALSE(file.IsOpen());
    ::close(sock);

    if (::geteuid() != 0) {  // root reads anything
        const auto locked = dir / "locked";
        WriteFile(locked, "secret\n");
        ::chmod(locked.c_str(), 0);
        EXPECT_FALSE(file.Open(Wide(locked)));
    }
}

TEST(LineFile, NamesThatAreNotUtf8StillOpen)
{
    TempDir dir;
    const std::string rawName = std::string("caf\xe9[1] x.trc");  // Latin-1 bytes, a blank, brackets
    const auto path = dir.Path() / rawName;
    WriteFile(path, "hello\n");
    std::wstring widePath = Qel::Ng::PathFromBytes(dir.Path().string() + "/" + rawName);
    CLineFile file;
    ASSERT_TRUE(file.Open(widePath));
    std::wstring text;
    ASSERT_TRUE(file.ReadLine(text));
    EXPECT_EQ(text, L"hello");
}

TEST(LineFile, PositionsBeyondFourGigabytes)
{
    TempDir dir;
    const auto path = dir / "sparse";
    const TPosition at = (TPosition{9} << 29) + 3;  // 4.5 GiB and a bit
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const char tail[] = "\nbeyond\nend";
        ASSERT_EQ(::pwrite(fd, tail, sizeof(tail) - 1, at), static_cast<ssize_t>(sizeof(tail) - 1));
        ::close(fd);
    }
    CLineFile file;
    ASSERT_TRUE(file.Open(Wide(path)));
    EXPECT_EQ(file.Size(), at + 11);
    EXPECT_EQ(file.Seek(at + 1, 0), at + 1);
    std::wstring text;
    ASSERT_TRUE(file.ReadLine(text));
    EXPECT_EQ(text, L"beyond");
    EXPECT_EQ(file.Tell(), at + 8);
    EXPECT_EQ(file.Seek(-3, 2), at + 8);
}

TEST(LineArray, TrimsTextButKeepsExtentsAndRejectsBadIndexes)
{
    File::CLineArray lines;
    EXPECT_THROW(lines.FirstLineStart(), std::invalid_argument);
    EXPECT_THROW(lines.LastLineEnd(), std::invalid_argument);
    lines.AddLine(L"b   ", 10, 20);
    lines.InsertLineAtTop(L"a", 0, 10);
    lines.AddLine(L"c", 20, 25);
    ASSERT_EQ(lines.GetCount(), 3);
    EXPECT_EQ(lines[1]->text, L"b");
    EXPECT_EQ(lines[1]->end, 20);
    EXPECT_TRUE(lines[1]->dirty);
    EXPECT_EQ(lines.FirstLineStart(), 0);
    EXPECT_EQ(lines.LastLineEnd(), 25);
    EXPECT_THROW(lines.GetAt(3), std::invalid_argument);
    EXPECT_THROW(lines.RemoveLine(-1), std::invalid_argument);
    EXPECT_THROW(lines.RemoveLines(2, 2), std::invalid_argument);
    lines.RemoveLines(0, 2);
    EXPECT_EQ(lines[0]->text, L"c");
    lines.RemoveAll();
    EXPECT_TRUE(lines.IsEmpty());
}

}  // namespace
