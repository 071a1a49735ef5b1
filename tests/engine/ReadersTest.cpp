// The forward and backward readers against an independent splitter: the same lines with the same
// extents from any position in either direction, the start rules, and the cancel protocol.

#include "ReaderClients.h"
#include "ReadOnlyFile.h"
#include "Utf16Bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace TestSupport;
using File::TPosition;

namespace {

// The line rules written plainly over the whole file, as the reference for the readers; a text
// is cut after File::kLineHeadChars characters and then ends in the mark.
// The lines as one line file reads them from the start, in the encoding.
std::vector<DeliveredLine> LinesOfALineFile(const std::filesystem::path& path, File::ETextEncoding encoding)
{
    std::vector<DeliveredLine> lines;
    File::CLineFile file;
    if (!file.Open(Wide(path)))
        return lines;
    file.SetEncoding(encoding);
    std::wstring text;
    for (TPosition start = 0; file.ReadLine(text); start = file.Tell())
        lines.push_back({text, start, file.Tell()});
    return lines;
}

bool HasALineLongerThanTheHead(const std::vector<DeliveredLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const DeliveredLine& line) {
        return !line.text.empty() && line.text.back() == File::kLineGoesOnMark;
    });
}

std::vector<DeliveredLine> SplitReference(const std::string& bytes)
{
    std::vector<DeliveredLine> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t start = i;
        std::wstring text;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            const auto c = static_cast<unsigned char>(bytes[i++]);
            if (text.size() == File::kLineHeadChars)
                text += File::kLineGoesOnMark;
            if (text.size() < File::kLineHeadChars)
                text += (c >= 0x20 && c <= 0x7E) ? static_cast<wchar_t>(c) : wchar_t{0xB7};
        }
        if (i < bytes.size()) {
            if (bytes.compare(i, 3, "\r\r\n") == 0)
                i += 3;
            else if (bytes.compare(i, 2, "\r\n") == 0)
                i += 2;
            else
                i += 1;
        }
        lines.push_back({text, static_cast<TPosition>(start), static_cast<TPosition>(i)});
    }
    return lines;
}

// Random lines of every kind: empty, short, longer than a backward block, all four line ends,
// non-ASCII bytes, and sometimes no end of line at the end of the file.
std::string MakeMixedFile(unsigned seed, std::size_t lineCount)
{
    std::mt19937 random(seed);
    const char* ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
    std::string bytes;
    for (std::size_t n = 0; n < lineCount; ++n) {
        const unsigned kind = random() % 100;
        std::size_t length = kind < 10 ? 0 : kind < 97 ? random() % 300 : 8000 + random() % 25000;
        for (std::size_t k = 0; k < length; ++k) {
            const unsigned r = random() % 64;
            bytes += r == 0 ? '\t' : r == 1 ? static_cast<char>(0xC3) : r == 2 ? '\0' : static_cast<char>('a' + r % 26);
        }
        if (n + 1 < lineCount || random() % 2)
            bytes += ends[random() % 4];
    }
    return bytes;
}

class Readers : public ::testing::Test {
protected:
    void SetUp() override { CWorkerThreadPool::Instance().Activate(); }

    // Forward from p: the lines that start at p or later. Backward from p: the line that holds p
    // or ends at it first, down to the start of the file.
    static void ExpectBothDirectionsFrom(const std::filesystem::path& path,
                                         const std::vector<DeliveredLine>& reference, TPosition p,
                                         File::ETextEncoding encoding = File::ETextEncoding::eBytes)
    {
        const std::string name = path.filename().string() + " from " + std::to_string(p);
        std::vector<DeliveredLine> after;
        for (const auto& line : reference)
            if (line.start >= p)
                after.push_back(line);
        ForwardClient from;
        from.encoding = encoding;
        if (after.empty() && !reference.empty() && p >= reference.back().end) {
            EXPECT_FALSE(from.Start(Wide(path), p, 0)) << name;
        } else {
            ASSERT_TRUE(from.Start(Wide(path), p, 0)) << name;
            ASSERT_TRUE(from.WaitForEnd()) << name;
            EXPECT_EQ(from.lines, after) << "forward " << name;
        }

        std::vector<DeliveredLine> before;
        for (auto it = reference.rbegin(); it != reference.rend(); ++it)
            if (it->start < p)
                before.push_back(*it);
        BackwardClient to;
        to.encoding = encoding;
        ASSERT_TRUE(to.Start(Wide(path), p, 0)) << name;
        ASSERT_TRUE(to.WaitForEnd()) << name;
        EXPECT_EQ(to.lines, before) << "backward " << name;
    }

    TempDir dir;
};

TEST_F(Readers, ForwardAndBackwardDeliverTheReferenceLinesFromAnyPosition)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string bytes = MakeMixedFile(seed, 400);
        const auto path = dir / ("mixed" + std::to_string(seed));
        WriteFile(path, bytes);
        const auto reference = SplitReference(bytes);
        const TPosition size = static_cast<TPosition>(bytes.size());

        ForwardClient forward;
        ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
        ASSERT_TRUE(forward.WaitForEnd());
        EXPECT_EQ(forward.lines, reference) << "seed " << seed;

        BackwardClient backward;
        ASSERT_TRUE(backward.Start(Wide(path), 0, 2));
        ASSERT_TRUE(backward.WaitForEnd());
        EXPECT_EQ(backward.lines, std::vector<DeliveredLine>(reference.rbegin(), reference.rend()));

        std::mt19937_64 random(seed);
        for (int k = 0; k < 25; ++k) {
            const TPosition p = 1 + static_cast<TPosition>(random() % static_cast<uint64_t>(size - 1));
            ExpectBothDirectionsFrom(path, reference, p);
        }
    }
}

// Small files of every kind of end of line, from every position: a position right after any end
// of line (a lone CR too) starts a line, one inside an end of line does not.
TEST_F(Readers, EveryEndOfLineStartsALineFromEveryPosition)
{
    const char* const fixtures[] = {"a\r\rb", "a\n\rb", "a\r\nb", "a\r\r\nb", "\r\r\r\nx", "x\ry\rz\r",
                                    "a\r\r\r\nb\n\nc", "\r\n\r\n", "\n\r\n\r", "\r\r\n\r\rq\r\n"};
    for (const std::string bytes : fixtures) {
        const auto path = dir / "ends";
        WriteFile(path, bytes);
        const auto reference = SplitReference(bytes);
        for (TPosition p = 1; p <= static_cast<TPosition>(bytes.size()); ++p)
            ExpectBothDirectionsFrom(path, reference, p);
    }
}

// In UTF-8, from each byte of multi-byte characters (inside them too) and from where the
// backward blocks cut long lines, both readers give the lines a line file reads from the start:
// the same characters, nothing cut into dots, heads of lines longer than kLineHeadChars included.
TEST_F(Readers, Utf8LinesAreTheSameFromEveryByteOfACharacterEitherWay)
{
    const char* const words[] = {"Gr\xC3\xBC\xC3\x9F" "e", "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0",
                                 "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\x98\x80", "\t", "ok",
                                 "\xE6\x97"};  // the last one a cut sequence
    const char* const ends[] = {"\n", "\r\n", "\r", "\r\r\n"};
    std::mt19937 random(7);
    std::string bytes;
    for (int n = 0; n < 200; ++n) {
        // Some lines longer than a backward block, a few longer than the head.
        const unsigned kind = random() % 100;
        const std::size_t wordCount = kind < 2 ? 12000 + random() % 4000 : kind < 6 ? 1500 + random() % 4000 : random() % 20;
        for (std::size_t k = 0; k < wordCount; ++k)
            bytes += std::string(words[random() % 7]) + " ";
        bytes += ends[random() % 4];
    }
    const auto path = dir / "utf8";
    WriteFile(path, bytes);
    const std::vector<DeliveredLine> reference = LinesOfALineFile(path, File::ETextEncoding::eUtf8);
    ASSERT_TRUE(HasALineLongerThanTheHead(reference));
    std::vector<TPosition> positions;
    for (std::size_t i = 0; i < bytes.size() && positions.size() < 48; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0xC0 && i % 97 < 4 && i > 0)
            for (std::size_t k = 0; k < 4; ++k)
                positions.push_back(static_cast<TPosition>(i + k));
    for (int n = 0; n < 16; ++n)
        positions.push_back(static_cast<TPosition>(1 + random() % (bytes.size() - 1)));
    for (TPosition p : positions)
        ExpectBothDirectionsFrom(path, reference, p, File::ETextEncoding::eUtf8);
}

// In UTF-16, from every byte (odd ones inside a unit, those inside pairs, those of units that
// hold a 0x0A or 0x0D byte) and from where the backward blocks cut long lines, both readers give
// the lines a line file reads from the start, in either byte order.
TEST_F(Readers, Utf16LinesAreTheSameFromEveryByteEitherWay)
{
    const char16_t* const words[] = {u"M\u00FCnchen", u"\u0416\u0430\u0440", u"\u65E5\u672C", u"\xD83D\xDE00",
                                     u"\t", u"\u0A0D\u010A", u"\xD83D", u"\xDE00", u"ok"};
    const char16_t* const ends[] = {u"\n", u"\r\n", u"\r", u"\r\r\n"};
    std::mt19937 random(11);
    std::u16string units = u"\xFEFF";
    for (int n = 0; n < 120; ++n) {
        const unsigned kind = random() % 100;
        const std::size_t wordCount = kind < 5 ? 9000 + random() % 4000 : kind < 10 ? 1000 + random() % 1000 : random() % 12;
        for (std::size_t k = 0; k < wordCount; ++k)
            units += std::u16string(words[random() % 9]) + u" ";
        units += ends[random() % 4];
    }
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        const std::string bytes = Utf16Bytes(units, order);
        const auto path = dir / (order == File::ETextEncoding::eUtf16Be ? "be" : "le");
        WriteFile(path, bytes);
        const std::vector<DeliveredLine> reference = LinesOfALineFile(path, order);
        ASSERT_TRUE(HasALineLongerThanTheHead(reference));
        ForwardClient all;
        all.encoding = order;
        ASSERT_TRUE(all.Start(Wide(path), 0, 0));
        ASSERT_TRUE(all.WaitForEnd());
        EXPECT_EQ(all.lines, reference);

        std::vector<TPosition> positions;
        for (TPosition p = 1; p < 64; ++p)
            positions.push_back(p);
        for (const DeliveredLine& line : reference)
            if (line.start > 0 && random() % 8 == 0)
                for (TPosition k = -3; k <= 3; ++k)
                    positions.push_back(line.start + k);
        for (int n = 0; n < 24; ++n)
            positions.push_back(static_cast<TPosition>(1 + random() % (bytes.size() - 1)));
        for (TPosition p : positions)
            ExpectBothDirectionsFrom(path, reference, p, order);
    }
}

TEST_F(Readers, ForwardStartRules)
{
    const auto path = dir / "abc";
    WriteFile(path, "ab\nc");
    ForwardClient client;
    EXPECT_FALSE(client.Start(Wide(path), 0, 2)) << "origin 2 with position 0";
    EXPECT_FALSE(client.Start(Wide(path), 4, 0)) << "at the file size";
    EXPECT_FALSE(client.Start(Wide(path), 5, 2)) << "beyond the size from the end";
    EXPECT_FALSE(client.Start(Wide(dir / "missing"), 0, 0));
    EXPECT_FALSE(client.Start(Wide(dir.Path()), 0, 0));
    WriteFile(dir / "empty", "");
    EXPECT_FALSE(client.Start(Wide(dir / "empty"), 0, 0));
    EXPECT_FALSE(client.handle);

    // At size - 1 after a LF: the one-byte last line.
    ForwardClient last;
    ASSERT_TRUE(last.Start(Wide(path), 3, 0));
    ASSERT_TRUE(last.WaitForEnd());
    EXPECT_EQ(last.lines, (std::vector<DeliveredLine>{{L"c", 3, 4}}));

    // Inside a line: that partial line is skipped.
    ForwardClient inside;
    ASSERT_TRUE(inside.Start(Wide(path), 1, 0));
    ASSERT_TRUE(inside.WaitForEnd());
    EXPECT_EQ(inside.lines, (std::vector<DeliveredLine>{{L"c", 3, 4}}));
    WriteFile(path, "ab\ncd");
    ForwardClient partial;
    ASSERT_TRUE(partial.Start(Wide(path), 4, 0));
    ASSERT_TRUE(partial.WaitForEnd());
    EXPECT_TRUE(partial.lines.empty());
    EXPECT_EQ(partial.ends, 1);
}

// Whatever is not a readable plain file refuses both readers at once, and a FIFO never blocks;
// WhyUnreadable names the reason the same looks found.
TEST_F(Readers, NeitherReaderStartsOnWhatIsNotAReadablePlainFile)
{
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto socketPath = dir / "socket";
    const int sock = TestSupport::BindSocketFile(socketPath);
    const auto locked = dir / "locked";
    WriteFile(locked, "secret\n");
    ::chmod(locked.c_str(), 0);
    ::chmod(dir.Path().c_str(), 0755);

    // Root reads anything: the unreadable file is tried as an ordinary user (nobody).
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    using File::EUnreadable;
    const std::pair<std::filesystem::path, EUnreadable> cases[] = {
        {dir / "missing", EUnreadable::eMissing},
        {dir.Path(), EUnreadable::eFolder},
        {fifo, EUnreadable::eFifo},
        {socketPath, EUnreadable::eSocket},
        {std::filesystem::path("/dev/zero"), EUnreadable::eDevice},
        {locked, EUnreadable::eDenied},
        {locked / "below", EUnreadable::eError},  // ENOTDIR
    };
    for (const auto& [path, reason] : cases) {
        ForwardClient forward;
        BackwardClient backward;
        EXPECT_FALSE(forward.Start(Wide(path), 0, 0)) << path;
        EXPECT_FALSE(backward.Start(Wide(path), 0, 2)) << path;
        EXPECT_FALSE(forward.handle);
        EXPECT_FALSE(backward.handle);
        EXPECT_EQ(File::WhyUnreadable(Wide(path)).reason, reason) << path;
    }
    EXPECT_EQ(File::WhyUnreadable(Wide(locked / "below")).error, ENOTDIR);
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::close(sock);
}

TEST_F(Readers, BackwardStartRules)
{
    const auto path = dir / "ab";
    WriteFile(path, "a\nb");
    BackwardClient client;
    EXPECT_FALSE(client.Start(Wide(path), 0, 0)) << "the start of the file";
    EXPECT_FALSE(client.Start(Wide(path), 4, 0)) << "beyond the size";
    EXPECT_FALSE(client.Start(Wide(dir / "missing"), 0, 2));

    BackwardClient fromEnd;
    ASSERT_TRUE(fromEnd.Start(Wide(path), 0, 2));
    ASSERT_TRUE(fromEnd.WaitForEnd());
    EXPECT_EQ(fromEnd.lines, (std::vector<DeliveredLine>{{L"b", 2, 3}, {L"a", 0, 2}}));
}

TEST_F(Readers, BackwardDeliversALongLineWholeFromInsideIt)
{
    const auto path = dir / "long";
    const std::string longLine(20000, 'L');
    WriteFile(path, "head\n" + longLine + "\ntail\n");
    for (TPosition from : {TPosition{5 + 20001}, TPosition{5 + 12345}}) {
        BackwardClient client;
        ASSERT_TRUE(client.Start(Wide(path), from, 0));
        ASSERT_TRUE(client.WaitForEnd());
        ASSERT_EQ(client.lines.size(), 2u);
        EXPECT_EQ(client.lines[0], (DeliveredLine{std::wstring(20000, L'L'), 5, 20006}));
        EXPECT_EQ(client.lines[1], (DeliveredLine{L"head", 0, 5}));
    }
}

TEST_F(Readers, CancelInsideOnLineStopsEverything)
{
    const auto path = dir / "many";
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    WriteFile(path, bytes);

    ForwardClient forward(1);
    ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
    BackwardClient backward(3);
    ASSERT_TRUE(backward.Start(Wide(path), 0, 2));
    ASSERT_TRUE(forward.WaitForLines(1));
    ASSERT_TRUE(backward.WaitForLines(3));
    ASSERT_TRUE(WaitForIdlePool());  // both tasks have ended and freed their requests
    CFrameworkLockGuard lock;
    EXPECT_EQ(forward.lines.size(), 1u);
    EXPECT_EQ(forward.ends, 0);
    EXPECT_EQ(backward.lines.size(), 3u);
    EXPECT_EQ(backward.ends, 0);
    EXPECT_EQ(backward.lines[2].text, L"line 4997");
}

// A file long enough that its reading is still under way when the test stops it.
void WriteLinesToOutlastATest(const std::filesystem::path& path)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "a line of some length to read " + std::to_string(i) + "\n";
    WriteFile(path, bytes);
}

TEST_F(Readers, CancelFromOutsideWhileReading)
{
    const auto path = dir / "many";
    WriteLinesToOutlastATest(path);
    ForwardClient forward;
    ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
    ASSERT_TRUE(forward.WaitForLines(10));
    std::size_t seen = 0;
    {
        CFrameworkLockGuard lock;
        forward.handle.Reset();
        seen = forward.lines.size();
    }
    ASSERT_TRUE(WaitForIdlePool());
    CFrameworkLockGuard lock;
    EXPECT_EQ(forward.lines.size(), seen) << "no line after the cancel";
    EXPECT_EQ(forward.ends, 0);
}

TEST_F(Readers, AHandleThatGoesOutOfScopeStopsItsReading)
{
    const auto path = dir / "many";
    WriteLinesToOutlastATest(path);
    ForwardClient forward;
    BackwardClient backward;
    ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
    ASSERT_TRUE(backward.Start(Wide(path), 0, 2));
    ASSERT_TRUE(forward.WaitForLines(10));
    ASSERT_TRUE(backward.WaitForLines(10));
    std::size_t forwardSeen = 0;
    std::size_t backwardSeen = 0;
    {
        CFrameworkLockGuard lock;
        // Moved out and dropped at the end of the block, as a client that forgets its handle.
        const File::ReadForward::CReadHandle forwardHeld = std::move(forward.handle);
        const File::ReadBackward::CReadHandle backwardHeld = std::move(backward.handle);
        EXPECT_FALSE(forward.handle) << "a moved-from handle is empty";
        forwardSeen = forward.lines.size();
        backwardSeen = backward.lines.size();
    }
    ASSERT_TRUE(WaitForIdlePool());
    CFrameworkLockGuard lock;
    EXPECT_EQ(forward.lines.size(), forwardSeen);
    EXPECT_EQ(backward.lines.size(), backwardSeen);
    EXPECT_EQ(forward.ends + backward.ends, 0);
}

TEST_F(Readers, AFileThatVanishesOrShrinksEndsTheReading)
{
    const auto path = dir / "vanishing";
    std::string bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "some text on line " + std::to_string(i) + "\n";
    WriteFile(path, bytes);

    // Deleted right after Start: the task reads through its handle or ends at once.
    ForwardClient deleted;
    {
        CFrameworkLockGuard lock;  // keeps the task from its first callback until the file is gone
        ASSERT_TRUE(deleted.Start(Wide(path), 0, 0));
        std::filesystem::remove(path);
    }
    ASSERT_TRUE(deleted.WaitForEnd());
    for (std::size_t i = 1; i < deleted.lines.size(); ++i)
        ASSERT_EQ(deleted.lines[i].start, deleted.lines[i - 1].end);

    // Truncated while reading backwards: the reading ends, nothing hangs.
    WriteFile(path, bytes);
    BackwardClient shrunk;
    ASSERT_TRUE(shrunk.Start(Wide(path), 0, 2));
    ASSERT_TRUE(shrunk.WaitForLines(5));
    std::filesystem::resize_file(path, 100);
    ASSERT_TRUE(shrunk.WaitForEnd());
}

// Kilobytes of the process's memory: resident now ("VmRSS") or at its peak ("VmHWM").
long MemoryKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field) + 1));
    return -1;
}

// Text, a run of zero bytes, text, another run, text: every line is reached in both directions
// with its exact extent, the huge ones as their head and the mark, and the memory of the process
// stays flat. Runs of 3 GiB are holes of a sparse file, so they take no disk (and the scans pass
// them unread); runs of 48 MiB are written out, so that the scans read every byte.
TEST_F(Readers, HugeLinesAreReachedBothWaysInBoundedMemory)
{
    for (const bool sparse : {true, false}) {
        const auto path = dir / (sparse ? "sparse" : "written");
        const TPosition huge = sparse ? TPosition{3} << 30 : TPosition{48} << 20;
        const std::string first = "first line\n", middle = "middle line\n", last = "last line\n";
        const TPosition zeros1 = static_cast<TPosition>(first.size());
        const TPosition middleStart = zeros1 + huge + 1;
        const TPosition zeros2 = middleStart + static_cast<TPosition>(middle.size());
        const TPosition lastStart = zeros2 + huge + 1;
        const TPosition size = lastStart + static_cast<TPosition>(last.size());
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, size), 0);
            auto put = [&](TPosition at, const std::string& bytes) {
                ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
            };
            if (!sparse) {
                const std::string zeros(1 << 20, '\0');
                for (TPosition at = 0; at < size; at += static_cast<TPosition>(zeros.size()))
                    put(at, zeros.substr(0, static_cast<std::size_t>(std::min<TPosition>(size - at, zeros.size()))));
            }
            put(0, first);
            put(middleStart - 1, "\n" + middle);
            put(lastStart - 1, "\n" + last);
            ::close(fd);
        }
        const std::wstring zeroHead = std::wstring(File::kLineHeadChars, wchar_t{0xB7}) + File::kLineGoesOnMark;
        const std::vector<DeliveredLine> lines = {{L"first line", 0, zeros1},
                                                  {zeroHead, zeros1, middleStart},
                                                  {L"middle line", middleStart, zeros2},
                                                  {zeroHead, zeros2, lastStart},
                                                  {L"last line", lastStart, size}};

        // The peak is measured from here on where the kernel can reset it.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long residentBefore = MemoryKb("VmRSS:");
        const long peakBefore = MemoryKb("VmHWM:");

        BackwardClient backward;
        ASSERT_TRUE(backward.Start(Wide(path), 0, 2));
        ASSERT_TRUE(backward.WaitForEnd());
        EXPECT_EQ(backward.lines, std::vector<DeliveredLine>(lines.rbegin(), lines.rend())) << path;

        ForwardClient forward;
        ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
        ASSERT_TRUE(forward.WaitForEnd());
        EXPECT_EQ(forward.lines, lines) << path;

        // From the middle of a huge line: forwards the next line, backwards that huge line first.
        ForwardClient jump;
        ASSERT_TRUE(jump.Start(Wide(path), zeros2 + huge / 2, 0));
        ASSERT_TRUE(jump.WaitForEnd());
        EXPECT_EQ(jump.lines, std::vector<DeliveredLine>(lines.begin() + 4, lines.end())) << path;
        BackwardClient up;
        ASSERT_TRUE(up.Start(Wide(path), zeros1 + huge / 2, 0));
        ASSERT_TRUE(up.WaitForEnd());
        EXPECT_EQ(up.lines, (std::vector<DeliveredLine>{lines[1], lines[0]})) << path;

        ASSERT_GT(residentBefore, 0);
        EXPECT_LT(MemoryKb("VmRSS:") - residentBefore, 64 * 1024) << "resident memory grew: " << path;
        EXPECT_LT(MemoryKb("VmHWM:") - peakBefore, 64 * 1024) << "the peak grew: " << path;
        std::filesystem::remove(path);
    }
}

// Clients whose line callback fails to allocate: the reading ends with OnEnd, as at the end of
// the file, and the process and the pool go on.
class AllocationFailingForward : public ForwardClient {
public:
    void OnLine(const std::wstring&, TPosition, TPosition) override { throw std::bad_alloc(); }
};
class AllocationFailingBackward : public BackwardClient {
public:
    void OnLineBefore(const std::wstring&, TPosition, TPosition) override { throw std::bad_alloc(); }
};

TEST_F(Readers, AReadingThatFailsToAllocateEndsAsAtTheEndOfTheFile)
{
    const auto path = dir / "few";
    WriteFile(path, "one\ntwo\nthree\n");
    AllocationFailingForward forward;
    ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
    ASSERT_TRUE(forward.WaitForEnd());
    AllocationFailingBackward backward;
    ASSERT_TRUE(backward.Start(Wide(path), 0, 2));
    ASSERT_TRUE(backward.WaitForEnd());
    ASSERT_TRUE(WaitForIdlePool());
    CFrameworkLockGuard lock;
    EXPECT_EQ(forward.ends, 1);
    EXPECT_FALSE(forward.handle);
    EXPECT_EQ(backward.ends, 1);
    EXPECT_FALSE(backward.handle);
}

}  // namespace
