// The copy task on real files: the text of a range by the line rules, lines the test rejects left
// out, progress, failures of the file under the task's feet, a refused range too large for memory,
// and stopping at any moment with no callback after it.

#include "CopyToClipBoard.h"
#include "FrameworkLock.h"
#include "TestFiles.h"
#include "TestHooks.h"
#include "Utf16Bytes.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <unistd.h>

using File::TPosition;
using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

// Records the callbacks (which come under the framework lock) and lets the test wait for the end.
class CopyClient : public File::ICopyToClipBoard {
public:
    // When set, the client stops the copy itself on the first progress report at or above it.
    int stopAtPerMille = -1;

    void Start(const std::filesystem::path& path, TPosition start, TPosition end, File::TLineAccept accept = {},
               File::ETextEncoding encoding = File::ETextEncoding::eBytes)
    {
        CFrameworkLockGuard lock;
        copy = File::StartCopyToClipBoard(Wide(path), start, end, *this, std::move(accept), encoding);
    }
    void Stop()
    {
        CFrameworkLockGuard lock;
        stopped = true;
        copy.Reset();
    }

    void OnCopyDone(File::CCopyText text) override
    {
        Note();
        this->text = text.ToString();
        End();
    }
    void OnCopyFailed(std::wstring message, const File::TEnd& end) override
    {
        Note();
        failure = std::move(message);
        endReason = end.reason;
        End();
    }
    void OnCopyProgress(int perMille) override
    {
        Note();
        progress.push_back(perMille);
        if (stopAtPerMille >= 0 && perMille >= stopAtPerMille) {
            stopped = true;
            copy.Reset();
        }
    }

    // Waits until the task has returned, so every callback it makes has come (the lock taken
    // after it orders them before what the test reads).
    bool WaitForTaskEnd()
    {
        CWorkerThreadPool& pool = CWorkerThreadPool::Instance();
        const bool ended = TestSupport::PollUntil([&] { return pool.IdleCount() == pool.ThreadCount(); });
        CFrameworkLockGuard lock;
        return ended;
    }

    File::CCopyHandle copy;
    bool stopped = false;
    int callbacksAfterStop = 0;
    int ends = 0;
    File::EEndReason endReason = File::EEndReason::eEndReached;  // of OnCopyFailed
    std::vector<int> progress;
    std::optional<std::string> text;
    std::optional<std::wstring> failure;

private:
    void Note()
    {
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
        if (stopped || ends > 0)
            ++callbacksAfterStop;
    }
    void End()
    {
        ++ends;
        copy.Reset();
    }
};

class Copy : public ::testing::Test {
protected:
    void SetUp() override { CWorkerThreadPool::Instance().Activate(); }
    TempDir dir;
};

bool Keep(const std::wstring& line) { return line.find(L"keep") != std::wstring::npos; }

struct TextCase {
    const char* name;
    std::string bytes;
    TPosition start;
    TPosition end;
    bool filtered;
    std::string text;
};

const std::string kKeepAndDrop = "keep one\ndrop two\nkeep three\ndrop four\nkeep five\n";

const TextCase kTextCases[] = {
    {"inside one line: the raw bytes", "alpha beta\ngamma\n", 2, 8, false, "pha be"},
    {"across two lines: CR LF becomes LF", "first line\r\nsecond line\r\n", 6, 15, false, "line\nsec"},
    {"ending at a line start: every end of line in the range an LF", "a\r\nb\r\nc", 0, 6, false, "a\nb\n"},
    {"ending between CR and LF", "ab\r\ncd", 0, 3, false, "ab\r"},
    {"every end-of-line form between lines", "a\r\r\nb\rc\n", 0, 8, false, "a\nb\nc\n"},
    {"the file's last line without a line end", "a\nb", 0, 3, false, "a\nb"},
    {"the file's text: TAB, UTF-8 and NUL as they are, an invalid byte U+FFFD",
     std::string("x\ty\xC3\xA9\n\x80z\t\0q\n", 12), 0, 12, false,
     std::string("x\ty\xC3\xA9\n\xEF\xBF\xBDz\t\0q\n", 14)},
    {"characters cut by the range's start and end: U+FFFD for each of their bytes",
     "\xE6\x97\xA5\xE6\x9C\xAC", 1, 5, false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong forms, surrogates and bytes above U+10FFFF: U+FFFD each", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\n", 0, 10, false,
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\n"},
    {"filtered: first and last line judged whole", kKeepAndDrop, 5, 41, true, "one\nkeep three\nke"},
    {"filtered: rejected first and last lines left out", kKeepAndDrop, 12, 33, true, "keep three\n"},
    {"empty range", "abc\n", 2, 2, false, ""},
};

TEST_F(Copy, TextOfTheRangeByTheLineRules)
{
    for (const TextCase& c : kTextCases) {
        const auto path = dir / "text";
        WriteFile(path, c.bytes);
        CopyClient client;
        client.Start(path, c.start, c.end, c.filtered ? File::TLineAccept(Keep) : File::TLineAccept());
        ASSERT_TRUE(client.WaitForTaskEnd()) << c.name;
        ASSERT_TRUE(client.text.has_value()) << c.name;
        EXPECT_EQ(*client.text, c.text) << c.name;
        EXPECT_EQ(client.ends, 1) << c.name;
        EXPECT_EQ(client.callbacksAfterStop, 0) << c.name;
    }
}

// A whole file is its text with every end of line an LF, byte for byte, in either encoding of the
// line test: characters of every length, also where a long line's encoding steps cut them, TABs
// and control bytes.
TEST_F(Copy, AWholeFileIsItsTextWithEveryEndOfLineAnLf)
{
    const char* const words[] = {"M\xC3\xBCnchen", "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0", "\xE6\x97\xA5\xE6\x9C\xAC",
                                 "\xF0\x9F\x98\x80", "\t", "\x1b[0m", "greek=\xCE\xB1\xCE\xB2\xCE\xB3"};
    std::mt19937 random(11);
    std::string bytes;
    std::string expected;
    for (int n = 0; n < 400; ++n) {
        // Some lines far longer than an encoding step.
        const std::size_t wordCount = random() % 50 == 0 ? 20000 + random() % 20000 : random() % 12;
        std::string line;
        for (std::size_t k = 0; k < wordCount; ++k)
            line += std::string(words[random() % 7]) + " ";
        const bool crlf = random() % 2 == 0;
        bytes += line + (crlf ? "\r\n" : "\n");
        expected += line + "\n";
    }
    const auto path = dir / "whole";
    WriteFile(path, bytes);
    for (File::ETextEncoding encoding : {File::ETextEncoding::eBytes, File::ETextEncoding::eUtf8}) {
        for (bool filtered : {false, true}) {
            CopyClient client;
            client.Start(path, 0, static_cast<TPosition>(bytes.size()),
                         filtered ? File::TLineAccept([](const std::wstring&) { return true; }) : File::TLineAccept(),
                         encoding);
            ASSERT_TRUE(client.WaitForTaskEnd());
            ASSERT_TRUE(client.text.has_value());
            EXPECT_TRUE(*client.text == expected) << "encoding " << static_cast<int>(encoding) << ", filtered "
                                                  << filtered << ": " << client.text->size() << " bytes of "
                                                  << expected.size();
        }
    }
}

// A UTF-16 file's text comes out as UTF-8, in either byte order: without the mark, every end of
// line an LF, a pair as its character also where a long line's encoding steps cut it, an unpaired
// surrogate as U+FFFD; a range cut inside a line's end or a unit keeps the units it holds.
TEST_F(Copy, AUtf16FileIsItsTextInUtf8)
{
    struct TWord {
        std::u16string units;
        std::string utf8;
    };
    const TWord words[] = {{u"M\u00FCnchen", "M\xC3\xBCnchen"},        {u"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
                           {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},    {u"\t", "\t"},
                           {u"\u0A0D\u010A", "\xE0\xA8\x8D\xC4\x8A"}, {u"\xD83Dx", "\xEF\xBF\xBDx"},
                           {u"\xDE00", "\xEF\xBF\xBD"}};
    std::mt19937 random(5);
    std::u16string units = u"\xFEFF";
    std::string expected;
    for (int n = 0; n < 200; ++n) {
        const std::size_t wordCount = random() % 40 == 0 ? 20000 + random() % 20000 : random() % 12;
        for (std::size_t k = 0; k < wordCount; ++k) {
            const TWord& word = words[random() % 7];
            units += word.units + u" ";
            expected += word.utf8 + " ";
        }
        // No lone CR: before an empty line it would join its LF.
        const char16_t* const ends[] = {u"\n", u"\r\n", u"\r\r\n"};
        units += ends[random() % 3];
        expected += "\n";
    }
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        const std::string bytes = TestSupport::Utf16Bytes(units, order);
        const auto path = dir / "utf16";
        WriteFile(path, bytes);
        for (bool filtered : {false, true}) {
            CopyClient client;
            client.Start(path, 0, static_cast<TPosition>(bytes.size()),
                         filtered ? File::TLineAccept([](const std::wstring&) { return true; }) : File::TLineAccept(),
                         order);
            ASSERT_TRUE(client.WaitForTaskEnd());
            ASSERT_TRUE(client.text.has_value());
            const auto differ = std::mismatch(client.text->begin(), client.text->end(), expected.begin(), expected.end());
            EXPECT_TRUE(*client.text == expected) << "order " << static_cast<int>(order) << ", filtered " << filtered
                                                  << ", first difference at " << (differ.first - client.text->begin())
                                                  << ": " << client.text->size() << " bytes of " << expected.size();
        }
    }

    // Ranges: from a unit's second byte, and to the middle of a line's end.
    const std::string le = std::string("\xFF\xFE", 2) + std::string("a\0b\0\r\0\n\0c\0\xE9\0\r\0\n\0", 16);
    const auto path = dir / "ranges";
    WriteFile(path, le);
    struct TRange {
        TPosition start, end;
        std::string text;
    };
    for (const TRange& range : {TRange{0, 18, "ab\nc\xC3\xA9\n"}, TRange{3, 8, "ab\r"}, TRange{5, 10, "b\n"}, TRange{2, 12, "ab\nc"},
                                TRange{11, 18, "c\xC3\xA9\n"}, TRange{4, 6, "b"}}) {
        CopyClient client;
        client.Start(path, range.start, range.end, {}, File::ETextEncoding::eUtf16Le);
        ASSERT_TRUE(client.WaitForTaskEnd());
        ASSERT_TRUE(client.text.has_value()) << range.start << ".." << range.end;
        EXPECT_EQ(*client.text, range.text) << range.start << ".." << range.end;
    }
}

// The line test sees the text the view holds, in the view's encoding.
TEST_F(Copy, TheLineTestJudgesTheHeldTextInTheViewsEncoding)
{
    const auto path = dir / "names";
    const std::string bytes = "M\xC3\xBCller\nMuller\nM\xC3\xBCnchen\n";
    WriteFile(path, bytes);
    const auto hasUUmlaut = [](const std::wstring& line) { return line.find(wchar_t{0xFC}) != std::wstring::npos; };
    struct TEncodingCase {
        File::ETextEncoding encoding;
        std::string text;
    };
    for (const TEncodingCase& c : {TEncodingCase{File::ETextEncoding::eUtf8, "M\xC3\xBCller\nM\xC3\xBCnchen\n"},
                                   TEncodingCase{File::ETextEncoding::eBytes, ""}}) {
        CopyClient client;
        client.Start(path, 0, static_cast<TPosition>(bytes.size()), hasUUmlaut, c.encoding);
        ASSERT_TRUE(client.WaitForTaskEnd());
        ASSERT_TRUE(client.text.has_value());
        EXPECT_EQ(*client.text, c.text) << static_cast<int>(c.encoding);
    }
}

TEST_F(Copy, ALongLineIsCopiedWholeWhileTheProgressMoves)
{
    const auto path = dir / "long";
    const std::string longLine(8 << 20, 'x');
    WriteFile(path, "head\n" + longLine + "\ntail\n");
    const auto size = static_cast<TPosition>(std::filesystem::file_size(path));
    CopyClient client;
    client.Start(path, 0, size);
    ASSERT_TRUE(client.WaitForTaskEnd());
    ASSERT_TRUE(client.text.has_value());
    EXPECT_EQ(*client.text, "head\n" + longLine + "\ntail\n");
    // Each value once, rising, ending at the whole; many of them within the one long line (a
    // step per read-ahead window of it).
    ASSERT_FALSE(client.progress.empty());
    EXPECT_TRUE(std::is_sorted(client.progress.begin(), client.progress.end()));
    EXPECT_EQ(std::adjacent_find(client.progress.begin(), client.progress.end()), client.progress.end());
    EXPECT_EQ(client.progress.back(), 1000);
    EXPECT_GT(client.progress.size(), 20u);
}

// The file changes under the task: each change while the copy runs (made from the line test,
// which the task calls between lines) ends it with the read failure and no text at all.
TEST_F(Copy, AFileThatChangesWhileCopiedGivesAReadFailureAndNoText)
{
    std::string lines;
    for (int i = 0; lines.size() < (2u << 20); ++i)
        lines += "line " + std::to_string(i) + " of the copied file\n";
    const auto path = dir / "changing";
    const std::function<void()> changes[] = {
        [&] { std::filesystem::resize_file(path, lines.size() / 2); },  // truncated below the end
        [&] { std::filesystem::remove(path); },                           // deleted
        [&] {                                                             // replaced by a new file
            WriteFile(dir / "new", lines);
            std::filesystem::rename(dir / "new", path);
        },
    };
    int changeIndex = 0;
    for (const auto& change : changes) {
        WriteFile(path, lines);
        int judged = 0;
        CopyClient client;
        client.Start(path, 0, static_cast<TPosition>(lines.size()), [&](const std::wstring&) {
            if (++judged == 10)
                change();
            return true;
        });
        ASSERT_TRUE(client.WaitForTaskEnd()) << changeIndex;
        EXPECT_FALSE(client.text.has_value()) << changeIndex;
        EXPECT_EQ(client.failure, std::wstring(File::kCopyReadFailed)) << changeIndex;
        ++changeIndex;
    }
}

// Beside its message, a failed copy says why: a path it cannot open, a file truncated under it,
// memory refused to it, no thread to run it.
TEST_F(Copy, AFailedCopySaysWhy)
{
    const auto path = dir / "copied";
    std::string lines;
    for (int i = 0; lines.size() < (1u << 20); ++i)
        lines += "line " + std::to_string(i) + " of the copied file\n";
    enum class EFault { eFolder, eTruncated, eAllocationRefused, eNoThread };
    const std::pair<EFault, File::EEndReason> cases[] = {
        {EFault::eFolder, File::EEndReason::eCannotOpen},
        {EFault::eTruncated, File::EEndReason::eFileChanged},
        {EFault::eAllocationRefused, File::EEndReason::eOutOfMemory},
        {EFault::eNoThread, File::EEndReason::eNoThread},
    };
    for (const auto& [fault, reason] : cases) {
        SCOPED_TRACE(int(fault));
        WriteFile(path, lines);
        int judged = 0;
        const File::TLineAccept truncateOnce = [&](const std::wstring&) {
            if (++judged == 10)
                std::filesystem::resize_file(path, lines.size() / 2);
            return true;
        };
        if (fault == EFault::eAllocationRefused)
            File::TestHooks::RefuseNextAllocation();
        if (fault == EFault::eNoThread)
            CWorkerThreadPool::RefuseThreadsForTest(1);
        CopyClient client;
        client.Start(fault == EFault::eFolder ? dir.Path() : path, 0, static_cast<TPosition>(lines.size()),
                     fault == EFault::eTruncated ? truncateOnce : File::TLineAccept());
        ASSERT_TRUE(client.WaitForTaskEnd());
        EXPECT_FALSE(client.text.has_value());
        EXPECT_EQ(client.ends, 1);
        EXPECT_EQ(client.endReason, reason);
    }
    File::TestHooks::AllowAllocations();
}

// A task that cannot even start reading says so: the client never waits on a silent task.
TEST_F(Copy, AMissingOrShortFileGivesAReadFailure)
{
    WriteFile(dir / "short", "only a few bytes\n");
    const std::pair<const char*, TPosition> cases[] = {{"missing", 5}, {"short", 100}};
    for (const auto& [name, end] : cases) {
        CopyClient client;
        client.Start(dir / name, 0, end);
        ASSERT_TRUE(client.WaitForTaskEnd()) << name;
        EXPECT_EQ(client.failure, std::wstring(File::kCopyReadFailed)) << name;
        EXPECT_EQ(client.ends, 1) << name;
    }
}

TEST_F(Copy, ARangeTooLargeForMemoryIsRefusedBeforeReadingWithItsSize)
{
    EXPECT_EQ(File::CopyTooLargeMessage(1000, 2000), L"");
    EXPECT_NE(File::CopyTooLargeMessage(1000, 1999).find(L"1000 bytes"), std::wstring::npos);

    // A sparse file of a tebibyte of zero bytes: one line that no memory holds.
    const auto path = dir / "huge";
    const TPosition size = TPosition{1} << 40;
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        const bool grown = ::ftruncate(fd, size) == 0;
        ::close(fd);
        if (!grown)
            GTEST_SKIP() << "this file system has no sparse files of that size";
    }
    ASSERT_LT(File::AvailableMemory(), size);
    CopyClient client;
    client.Start(path, 0, size);
    ASSERT_TRUE(client.WaitForTaskEnd());
    ASSERT_TRUE(client.failure.has_value());
    EXPECT_NE(client.failure->find(L"The selection of 1.0 TiB is too large"), std::wstring::npos);
    EXPECT_TRUE(client.progress.empty()) << "refused before reading";
}

TEST_F(Copy, StoppedMidWayNothingMoreComes)
{
    std::string lines;
    for (int i = 0; lines.size() < (4u << 20); ++i)
        lines += "line " + std::to_string(i) + "\n";
    const auto path = dir / "stopped";
    WriteFile(path, lines);
    CopyClient client;
    client.stopAtPerMille = 300;
    client.Start(path, 0, static_cast<TPosition>(lines.size()));
    ASSERT_TRUE(client.WaitForTaskEnd());
    EXPECT_EQ(client.ends, 0);
    EXPECT_EQ(client.callbacksAfterStop, 0);
    ASSERT_FALSE(client.progress.empty());
    EXPECT_GE(client.progress.back(), 300);
    EXPECT_LT(client.progress.back(), 1000);
}

// Stops at random moments: before the task begins, while it reads, while it judges a line, just
// as it ends. Whatever the moment, no callback follows the stop and the task returns.
TEST_F(Copy, StopAtAnyMomentLeavesNoLateCallback)
{
    std::string lines;
    for (int i = 0; lines.size() < (256u << 10); ++i)
        lines += "keep line " + std::to_string(i) + "\n";
    const auto path = dir / "random";
    WriteFile(path, lines);
    std::mt19937 random(20261213);
    for (int round = 0; round < 60; ++round) {
        CopyClient client;
        const bool filtered = round % 2 == 1;
        client.Start(path, 3, static_cast<TPosition>(lines.size()) - 2,
                     filtered ? File::TLineAccept(Keep) : File::TLineAccept());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        client.Stop();
        ASSERT_TRUE(client.WaitForTaskEnd()) << round;
        CFrameworkLockGuard lock;
        EXPECT_EQ(client.callbacksAfterStop, 0) << round;
        EXPECT_LE(client.ends, 1) << round;
    }
}

}  // namespace
