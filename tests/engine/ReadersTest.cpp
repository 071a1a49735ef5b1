// The forward and backward readers against an independent splitter: the same lines with the same
// extents from any position in either direction, the start rules, and the cancel protocol.

#include "ReaderClients.h"
#include "ReadOnlyFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace TestSupport;
using File::TPosition;

namespace {

// The line rules written plainly over the whole file, as the reference for the readers.
std::vector<DeliveredLine> SplitReference(const std::string& bytes)
{
    std::vector<DeliveredLine> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t start = i;
        std::wstring text;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            const auto c = static_cast<unsigned char>(bytes[i++]);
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
            // Forward from p: the lines that start at p or later, once p is aligned to a line start
            // (the byte before p is LF) or moved past the line it lies in.
            std::vector<DeliveredLine> after;
            for (const auto& line : reference)
                if (line.start > p || (line.start == p && bytes[p - 1] == '\n'))
                    after.push_back(line);
            ForwardClient from;
            ASSERT_TRUE(from.Start(Wide(path), p, 0));
            ASSERT_TRUE(from.WaitForEnd());
            EXPECT_EQ(from.lines, after) << "forward from " << p;

            // Backward from p: the line that contains p or ends at it first, down to the start.
            std::vector<DeliveredLine> before;
            for (auto it = reference.rbegin(); it != reference.rend(); ++it)
                if (it->start < p)
                    before.push_back(*it);
            BackwardClient to;
            ASSERT_TRUE(to.Start(Wide(path), p, 0));
            ASSERT_TRUE(to.WaitForEnd());
            EXPECT_EQ(to.lines, before) << "backward from " << p;
        }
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
    EXPECT_EQ(client.handle, nullptr);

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
        EXPECT_EQ(forward.handle, nullptr);
        EXPECT_EQ(backward.handle, nullptr);
        EXPECT_EQ(File::WhyUnreadable(Wide(path)).reason, reason) << path;
    }
    EXPECT_EQ(File::WhyUnreadable(Wide(locked / "below")).error, ENOTDIR);
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::close(sock);
}

TEST_F(Readers, BackwardStartRulesAndContext)
{
    const auto path = dir / "ab";
    WriteFile(path, "a\nb");
    BackwardClient client;
    EXPECT_FALSE(client.Start(Wide(path), 0, 0)) << "the start of the file";
    EXPECT_FALSE(client.Start(Wide(path), 4, 0)) << "beyond the size";
    EXPECT_FALSE(client.Start(Wide(dir / "missing"), 0, 2));

    TPosition wanted = 3;
    BackwardClient fromEnd;
    ASSERT_TRUE(fromEnd.Start(Wide(path), 0, 2, &wanted));
    ASSERT_TRUE(fromEnd.WaitForEnd());
    EXPECT_EQ(fromEnd.lines, (std::vector<DeliveredLine>{{L"b", 2, 3}, {L"a", 0, 2}}));
    EXPECT_EQ(fromEnd.contexts, (std::vector<void*>{&wanted, &wanted, &wanted}));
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

TEST_F(Readers, CancelFromOutsideWhileReading)
{
    const auto path = dir / "many";
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "a line of some length to read " + std::to_string(i) + "\n";
    WriteFile(path, bytes);
    ForwardClient forward;
    ASSERT_TRUE(forward.Start(Wide(path), 0, 0));
    ASSERT_TRUE(forward.WaitForLines(10));
    std::size_t seen = 0;
    {
        CFrameworkLockGuard lock;
        File::ReadForward::Cancel(forward.handle);
        seen = forward.lines.size();
    }
    ASSERT_TRUE(WaitForIdlePool());
    CFrameworkLockGuard lock;
    EXPECT_EQ(forward.lines.size(), seen) << "no line after the cancel";
    EXPECT_EQ(forward.ends, 0);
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

}  // namespace
