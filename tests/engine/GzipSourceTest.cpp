// The gzip source against the text `gzip` itself compressed: reads at any position and length,
// across checkpoints and chunks, forward and backward in the backward reader's steps, from two
// threads; several members as one text; damaged and cut files giving the text before the fault
// and a sentence; and the engine's readers seeing a .gz as the text it holds.

#include "GzipSource.h"
#include "LineFile.h"
#include "PlainFileSource.h"
#include "SizeText.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

using namespace TestSupport;
using File::TPosition;

namespace {

// Small enough that a file of a few MiB crosses dozens of checkpoints and hundreds of chunks.
const File::TGzipLayout kSmallLayout{64 * 1024, 16 * 1024, 4};

// Log lines with enough variety that deflate makes many blocks of every kind.
std::string MakeLogText(unsigned seed, std::size_t bytes)
{
    std::mt19937 random(seed);
    static const char* const kWords[] = {"connect", "timeout", "user", "ERROR", "request", "done", "retry", "cache"};
    std::string text;
    while (text.size() < bytes) {
        text += "2026-12-13 10:" + std::to_string(random() % 60) + ":" + std::to_string(random() % 60) + " [" +
                std::to_string(random() % 9999) + "]";
        for (unsigned words = random() % 12; words > 0; --words)
            text += std::string(" ") + kWords[random() % 8] + std::to_string(random() % 1000);
        text += random() % 50 == 0 ? "\r\n" : "\n";
    }
    text.resize(bytes);
    return text;
}

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file compressed by the real gzip, as path.gz.
std::filesystem::path Gzip(const std::filesystem::path& path, const std::string& options = "")
{
    const std::filesystem::path gz = path.string() + ".gz";
    const std::string command = "gzip -c " + options + " '" + path.string() + "' > '" + gz.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return gz;
}

std::unique_ptr<File::CGzipSource> OpenGzip(const std::filesystem::path& path, const File::TGzipLayout& layout = kSmallLayout)
{
    File::TOpenedSource plain = File::CPlainFileSource::Open(Wide(path));
    EXPECT_TRUE(plain.source) << path;
    return std::make_unique<File::CGzipSource>(std::move(plain.source), layout);
}

std::string ReadAt(File::IByteSource& source, TPosition pos, std::size_t count)
{
    std::string bytes(count, '\0');
    const File::TReadResult read = source.ReadAt(pos, bytes.data(), count);
    EXPECT_TRUE(read.Ok()) << "at " << pos << ": " << read.error;
    bytes.resize(read.bytes);
    return bytes;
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

    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        const TPosition pos = random() % (text.size() + 100);
        const std::size_t count = random() % 3 == 0 ? random() % 200000 : random() % 9000;
        const std::string expected = pos < static_cast<TPosition>(text.size()) ? text.substr(pos, count) : "";
        ASSERT_EQ(ReadAt(*source, pos, count), expected) << "pos " << pos << " count " << count;
    }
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

    std::string backward;
    for (TPosition end = size; end > 0; end -= std::min<TPosition>(end, 8000)) {
        const TPosition start = std::max<TPosition>(end - 8000, 0);
        backward.insert(0, ReadAt(*source, start, static_cast<std::size_t>(end - start)));
    }
    EXPECT_TRUE(backward == text);
}

TEST_F(GzipSource, SeveralMembersReadAsOneText)
{
    const std::string first = MakeLogText(3, 700 * 1024);
    const std::string second = MakeLogText(4, 500 * 1024 + 3);
    WriteFile(dir / "a", first);
    WriteFile(dir / "b", second);
    WriteFile(dir / "empty", "");
    // gzip -c a > f.gz; gzip -c empty >> f.gz; gzip -c b >> f.gz
    const std::string joined = ReadWhole(Gzip(dir / "a")) + ReadWhole(Gzip(dir / "empty")) + ReadWhole(Gzip(dir / "b"));
    WriteFile(dir / "joined.gz", joined);

    auto source = OpenGzip(dir / "joined.gz");
    const std::string text = first + second;
    ASSERT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_EQ(source->Damage(), L"");
    std::mt19937 random(9);
    for (int i = 0; i < 200; ++i) {
        const TPosition pos = random() % text.size();
        const std::size_t count = random() % 70000;
        ASSERT_EQ(ReadAt(*source, pos, count), text.substr(pos, count)) << "pos " << pos;
    }
    // Across the seam, coming from a checkpoint in the first member.
    EXPECT_EQ(ReadAt(*source, static_cast<TPosition>(first.size()) - 100, 200), text.substr(first.size() - 100, 200));
}

TEST_F(GzipSource, AnEmptyGzipFileHasNoText)
{
    WriteFile(dir / "empty", "");
    auto source = OpenGzip(Gzip(dir / "empty"));
    EXPECT_EQ(source->Size(), 0);
    EXPECT_EQ(source->Damage(), L"");
    char byte = 0;
    const File::TReadResult read = source->ReadAt(0, &byte, 1);
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.bytes, 0u);
}

// A damaged or cut file: the text before the fault reads without an error, and a sentence says why
// it ends there.
TEST_F(GzipSource, DamagedAndCutFilesGiveTheTextBeforeTheFaultAndSaySo)
{
    const std::string text = MakeLogText(5, 1024 * 1024);
    WriteFile(dir / "log", text);
    const std::string gz = ReadWhole(Gzip(dir / "log"));
    const std::size_t middle = gz.size() / 2;

    struct TCase {
        const char* name;
        std::string bytes;
        const wchar_t* sentence;  // a part of it; null: no damage
        bool textIsAPrefix;       // the readable text is the start of the original
        bool wholeText;
    };
    std::string flipped = gz;
    flipped[middle] = static_cast<char>(flipped[middle] ^ 0x5a);
    const TCase cases[] = {
        {"cut in the header", gz.substr(0, 5), L"ends early: only the first 0 bytes", true, false},
        {"cut after the header", gz.substr(0, 10), L"ends early", true, false},
        {"cut in the middle", gz.substr(0, middle), L"ends early", true, false},
        {"cut in the trailer", gz.substr(0, gz.size() - 3), L"ends early: only the first 1.0 MB", true, true},
        {"a flipped byte in the middle", flipped, L"The compressed data", false, false},
        {"trailing zeros", gz + std::string(100000, '\0'), nullptr, true, true},
        {"trailing garbage", gz + "garbage", L"holds data of another kind after 1.0 MB", true, true},
        {"zeros then garbage", gz + std::string(5000, '\0') + "x", L"another kind", true, true},
        {"half a second member", gz + gz.substr(0, middle), L"ends early", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "damaged.gz", c.bytes);
        auto source = OpenGzip(dir / "damaged.gz");
        const TPosition size = source->Size();
        const std::wstring damage = source->Damage();
        if (c.sentence) {
            EXPECT_NE(damage.find(c.sentence), std::wstring::npos) << std::string(damage.begin(), damage.end());
        } else {
            EXPECT_EQ(damage, L"");
        }
        if (c.wholeText) {
            EXPECT_EQ(size, static_cast<TPosition>(text.size()));
        }
        const std::string readable = ReadAt(*source, 0, static_cast<std::size_t>(size) + 10);
        EXPECT_EQ(static_cast<TPosition>(readable.size()), size);
        if (c.textIsAPrefix) {
            EXPECT_TRUE(text.compare(0, readable.size(), readable) == 0 ||
                        (c.bytes.size() > gz.size() && readable.size() > text.size()));
        }
        // Backward in steps, as after a jump to the end.
        for (TPosition end = size; end > 0; end -= std::min<TPosition>(end, 8000)) {
            const TPosition start = std::max<TPosition>(end - 8000, 0);
            ASSERT_EQ(ReadAt(*source, start, static_cast<std::size_t>(end - start)), readable.substr(start, end - start));
        }
    }
}

TEST_F(GzipSource, TwoThreadsReadAtOnce)
{
    const std::string text = MakeLogText(6, 1536 * 1024);
    WriteFile(dir / "log", text);
    auto source = OpenGzip(Gzip(dir / "log"));
    std::atomic<int> wrong{0};
    auto reader = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 150; ++i) {
            const TPosition pos = random() % text.size();
            const std::size_t count = random() % 40000;
            std::string bytes(count, '\0');
            const File::TReadResult read = source->ReadAt(pos, bytes.data(), count);
            bytes.resize(read.bytes);
            if (!read.Ok() || bytes != text.substr(pos, count))
                ++wrong;
        }
    };
    std::thread other(reader, 11);  // the first read of either runs the pass
    reader(12);
    other.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(GzipSource, ThePassTellsProgressAndStopsWhenAsked)
{
    const std::string text = MakeLogText(7, 3 * 1024 * 1024);
    WriteFile(dir / "log", text);
    const auto gz = Gzip(dir / "log", "-1");
    auto source = OpenGzip(gz);

    std::atomic<bool> stop{true};
    EXPECT_FALSE(source->RunPass(nullptr, &stop));
    EXPECT_FALSE(source->PassDone());

    stop = false;
    TPosition lastUsed = 0;
    TPosition lastTotal = 0;
    int told = 0;
    EXPECT_TRUE(source->RunPass([&](TPosition used, TPosition total) { lastUsed = used, lastTotal = total, ++told; }, &stop));
    EXPECT_TRUE(source->PassDone());
    EXPECT_GT(told, 0);
    EXPECT_EQ(lastTotal, static_cast<TPosition>(std::filesystem::file_size(gz)));
    EXPECT_LE(lastUsed, lastTotal);
    EXPECT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_TRUE(source->RunPass(nullptr, nullptr));  // already made
}

TEST_F(GzipSource, OpenByteSourceTellsGzipByItsFirstBytesNotItsName)
{
    const std::string text = MakeLogText(8, 100000);
    WriteFile(dir / "log", text);
    std::filesystem::rename(Gzip(dir / "log"), dir / "log.1");  // a gzip file by another name
    WriteFile(dir / "plain.gz", text);                          // text named .gz
    WriteFile(dir / "almost", "\x1f");                          // one byte of the magic

    File::TOpenedSource gzip = File::OpenByteSource(Wide(dir / "log.1"));
    ASSERT_TRUE(gzip.source && gzip.source->Compressed());
    EXPECT_EQ(gzip.source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_TRUE(File::SourceIsAt(*gzip.source, Wide(dir / "log.1")));
    EXPECT_GT(gzip.source->LastChange(), 0);

    for (const char* name : {"plain.gz", "almost"}) {
        File::TOpenedSource plain = File::OpenByteSource(Wide(dir / name));
        ASSERT_TRUE(plain.source);
        EXPECT_EQ(plain.source->Compressed(), nullptr) << name;
        EXPECT_EQ(plain.source->Size(), static_cast<TPosition>(std::filesystem::file_size(dir / name)));
    }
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

TEST(SizeText, WordsSizesAsTheStatusBarDoes)
{
    const std::pair<TPosition, const wchar_t*> cases[] = {
        {0, L"0 bytes"},          {1023, L"1023 bytes"},       {1024, L"1.0 KB"},
        {1048571, L"1.0 MB"},     {1288490189, L"1.2 GB"},     {5LL << 40, L"5.0 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(File::SizeText(bytes), text) << bytes;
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
