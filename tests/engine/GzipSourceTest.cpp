// The gzip source against the text `gzip` itself compressed, with checkpoints and chunks made small:
// reads at any position and length across them, forward and backward in the backward reader's
// steps, from two threads, from a checkpoint inside one member into the next; the line file reading
// a .gz as the text it holds; one pass shared by the sources of one file. What every compressed
// format shares is in CompressedSourceTest.cpp.

#include "CompressedFiles.h"
#include "GzipSource.h"
#include "LineFile.h"
#include "PlainFileSource.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

using namespace TestSupport;
using File::TPosition;

namespace {

// Small enough that a file of a few MiB crosses dozens of checkpoints and hundreds of chunks.
const File::TGzipLayout kSmallLayout{64 * 1024, 16 * 1024, 4};

std::unique_ptr<File::CGzipSource> OpenGzip(const std::filesystem::path& path, const File::TGzipLayout& layout = kSmallLayout)
{
    File::TOpenedSource plain = File::CPlainFileSource::Open(Wide(path));
    EXPECT_TRUE(plain.source) << path;
    return std::make_unique<File::CGzipSource>(std::move(plain.source), layout);
}

}  // namespace

class GzipSource : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(GzipSource, ReadsAtAnyPositionAndLengthAcrossCheckpointsAndChunks)
{
    const std::string text = MakeLogText(1, 3 * 1024 * 1024 + 777);
    WriteFile(dir / "log", text);
    auto source = OpenGzip(Gzip(dir / "log"));
    ASSERT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_EQ(source->Damage(), L"");

    // Around every checkpoint and every chunk boundary nearby, in both orders.
    const File::TGzipIndex index = *File::IndexGzip(*File::CPlainFileSource::Open(Wide(dir / "log.gz")).source,
                                                    kSmallLayout.checkpointSpacing, nullptr, nullptr);
    ASSERT_GT(index.checkpoints.size(), 10u);  // deflate blocks here hold about 200 KB of text
    for (auto it = index.checkpoints.rbegin(); it != index.checkpoints.rend(); ++it) {
        const TPosition at = std::max<TPosition>(it->text - 5, 0);
        EXPECT_EQ(ReadAt(*source, at, 10), text.substr(at, 10)) << "checkpoint at " << it->text;
        const TPosition chunk = it->text / 16384 * 16384;
        EXPECT_EQ(ReadAt(*source, std::max<TPosition>(chunk - 3, 0), 6), text.substr(std::max<TPosition>(chunk - 3, 0), 6));
    }

    ExpectRandomReadsMatch(*source, text, 7, 400, 200000);
}

// The last screen, the one shown most, inflates little: a checkpoint lies near the end of the
// text even when the regular ones are far apart.
TEST_F(GzipSource, ACheckpointLiesNearTheEndOfTheText)
{
    const std::string text = MakeLogText(3, 5 * 1024 * 1024 + 11);
    WriteFile(dir / "log", text);
    const auto gz = Gzip(dir / "log");
    const File::TGzipIndex index =
        *File::IndexGzip(*File::CPlainFileSource::Open(Wide(gz)).source, File::TGzipLayout().checkpointSpacing, nullptr, nullptr);
    ASSERT_EQ(index.length, static_cast<TPosition>(text.size()));
    ASSERT_EQ(index.checkpoints.size(), 2u);
    // Before the last two chunks of 1 MiB, and not much farther back.
    const TPosition block = 512 * 1024;  // more than a deflate block holds here
    EXPECT_LE(index.checkpoints.back().text, index.length - 2 * 1024 * 1024);
    EXPECT_GT(index.checkpoints.back().text, index.length - 3 * 1024 * 1024 - block);
    auto source = OpenGzip(gz, File::TGzipLayout());
    const TPosition size = source->Size();
    EXPECT_EQ(ReadAt(*source, size - 100, 100), text.substr(text.size() - 100));
    EXPECT_TRUE(ReadBackwardInSteps(*source, size) == text);
}

TEST_F(GzipSource, ReadsForwardAndBackwardInSmallStepsAsTheReadersDo)
{
    const std::string text = MakeLogText(2, 2 * 1024 * 1024 + 5);
    WriteFile(dir / "log", text);
    auto source = OpenGzip(Gzip(dir / "log"));
    const auto size = static_cast<TPosition>(text.size());
    ASSERT_EQ(source->Size(), size);

    std::string forward;
    for (TPosition pos = 0; pos < size; pos += 4096)
        forward += ReadAt(*source, pos, 4096);
    EXPECT_TRUE(forward == text);

    EXPECT_TRUE(ReadBackwardInSteps(*source, size) == text);
}

// A checkpoint inside a member is a bare deflate stream: reading on from it must step over the
// member's trailer into the next member's header.
TEST_F(GzipSource, ReadingOnFromACheckpointCrossesIntoTheNextMember)
{
    const std::string first = MakeLogText(12, 900 * 1024);
    const std::string second = MakeLogText(13, 400 * 1024);
    WriteFile(dir / "a", first);
    WriteFile(dir / "b", second);
    WriteFile(dir / "joined.gz", ReadWhole(Gzip(dir / "a")) + ReadWhole(Gzip(dir / "b")));
    const std::string text = first + second;

    const File::TGzipIndex index = *File::IndexGzip(*File::CPlainFileSource::Open(Wide(dir / "joined.gz")).source,
                                                    kSmallLayout.checkpointSpacing, nullptr, nullptr);
    ASSERT_TRUE(std::any_of(index.checkpoints.begin(), index.checkpoints.end(), [&](const File::TGzipCheckpoint& c) {
        return c.text > 0 && c.text < static_cast<TPosition>(first.size()) && !c.memberStart;
    }));
    auto source = OpenGzip(dir / "joined.gz");
    ASSERT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_TRUE(ReadAt(*source, static_cast<TPosition>(first.size()) - 50000, 100000) ==
                text.substr(first.size() - 50000, 100000));
    EXPECT_TRUE(ReadBackwardInSteps(*source, source->Size()) == text);
}

TEST_F(GzipSource, TwoThreadsReadAtOnce)
{
    const std::string text = MakeLogText(6, 1536 * 1024);
    WriteFile(dir / "log", text);
    auto source = OpenGzip(Gzip(dir / "log"));
    EXPECT_EQ(WrongReadsFromThreads({source.get()}, text, 150), 0);  // the first read runs the pass
}

TEST_F(GzipSource, TheLineFileReadsAGzipFileAsTheTextItHolds)
{
    const std::string text = MakeLogText(9, 600 * 1024);
    WriteFile(dir / "log", text);
    const auto gz = Gzip(dir / "log");

    auto linesOf = [](const std::filesystem::path& path) {
        std::vector<std::pair<std::wstring, TPosition>> lines;
        File::CLineFile file;
        EXPECT_TRUE(file.Open(Wide(path)));
        std::wstring line;
        while (file.ReadLine(line))
            lines.emplace_back(line, file.Tell());
        return lines;
    };
    const auto plain = linesOf(dir / "log");
    ASSERT_GT(plain.size(), 1000u);
    EXPECT_TRUE(linesOf(gz) == plain);
}

// The readers, the monitor and find each open a source of their own: one pass must serve them all
// while the file is unchanged, and a changed file must get a new one.
TEST_F(GzipSource, SourcesOfOneFileShareOnePassUntilTheFileChanges)
{
    const std::string first = MakeLogText(10, 300 * 1024);
    const std::string second = MakeLogText(11, 200 * 1024);
    WriteFile(dir / "a", first);
    WriteFile(dir / "b", second);
    const auto gz = Gzip(dir / "a");
    const std::string more = ReadWhole(Gzip(dir / "b"));

    auto opened = OpenGzip(gz);
    ASSERT_TRUE(opened->RunPass(nullptr, nullptr));
    auto again = OpenGzip(gz);
    EXPECT_TRUE(again->PassDone());
    EXPECT_EQ(again->Size(), static_cast<TPosition>(first.size()));

    AppendFile(gz, more);  // as `gzip -c b >> a.gz` does
    auto grown = OpenGzip(gz);
    EXPECT_FALSE(grown->PassDone());
    EXPECT_EQ(grown->Size(), static_cast<TPosition>(first.size() + second.size()));
    EXPECT_EQ(ReadAt(*grown, static_cast<TPosition>(first.size()) - 10, 20), (first + second).substr(first.size() - 10, 20));
    EXPECT_EQ(opened->Size(), static_cast<TPosition>(first.size()));  // the size its pass found
}
