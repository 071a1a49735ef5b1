// Every compressed format through OpenByteSource, against the text its own tool compressed: reads
// at any position forward and backward, several parts (members, streams, frames) as one text, an
// empty file, a table of damaged and cut files each giving the text before the fault and a
// sentence, the pass with progress and Cancel, two threads, and a format told by its first bytes,
// never its name. The sizes in the sentences are worded by SizeText.

#include "CompressedFiles.h"
#include "DecodedCopySource.h"
#include "PlainFileSource.h"
#include "SizeText.h"
#include "TestFiles.h"
#include "XzDecode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace TestSupport;
using File::TPosition;

struct TFormat {
    const char* name;
    const char* tool;    // with its options, writing to stdout with -c
    const char* suffix;
    std::size_t headerCut;  // a cut inside the header, after the first bytes that tell the format
};

const TFormat kFormats[] = {
    {"gzip", "gzip", ".gz", 5},
    {"xz", "xz", ".xz", 8},
    {"zstd", "zstd -q", ".zst", 5},
};

namespace {

std::unique_ptr<File::IByteSource> Open(const std::filesystem::path& path)
{
    File::TOpenedSource opened = File::OpenByteSource(Wide(path));
    EXPECT_TRUE(opened.source && opened.source->Compressed()) << path;
    return std::move(opened.source);
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace

class CompressedSource : public ::testing::TestWithParam<TFormat> {
protected:
    void SetUp() override
    {
        // The copies of xz and zstd text go below the cache folder: the test's own.
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    }
    std::filesystem::path Compressed(const std::filesystem::path& path)
    {
        return Compress(path, GetParam().tool, GetParam().suffix);
    }
    TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Formats, CompressedSource, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CompressedSource, ReadsAtAnyPositionForwardAndBackward)
{
    const std::string text = MakeLogText(21, 2 * 1024 * 1024 + 333);
    WriteFile(dir / "log", text);
    auto source = Open(Compressed(dir / "log"));
    const auto size = static_cast<TPosition>(text.size());
    ASSERT_EQ(source->Size(), size);
    EXPECT_EQ(source->Compressed()->Damage(), L"");

    ExpectRandomReadsMatch(*source, text, 3, 200, 300000);
    EXPECT_TRUE(ReadBackwardInSteps(*source, size) == text);
}

TEST_P(CompressedSource, SeveralPartsReadAsOneText)
{
    const std::string first = MakeLogText(22, 700 * 1024);
    const std::string second = MakeLogText(23, 500 * 1024 + 3);
    WriteFile(dir / "a", first);
    WriteFile(dir / "b", second);
    WriteFile(dir / "empty", "");
    // tool -c a > f; tool -c empty >> f; tool -c b >> f
    WriteFile(dir / "joined", ReadWhole(Compressed(dir / "a")) + ReadWhole(Compressed(dir / "empty")) +
                                  ReadWhole(Compressed(dir / "b")));
    auto source = Open(dir / "joined");
    const std::string text = first + second;
    ASSERT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_EQ(source->Compressed()->Damage(), L"");
    ExpectRandomReadsMatch(*source, text, 9, 100, 70000);
    EXPECT_EQ(ReadAt(*source, static_cast<TPosition>(first.size()) - 100, 200), text.substr(first.size() - 100, 200));
}

TEST_P(CompressedSource, AnEmptyFileHasNoText)
{
    WriteFile(dir / "empty", "");
    auto source = Open(Compressed(dir / "empty"));
    EXPECT_EQ(source->Size(), 0);
    EXPECT_EQ(source->Compressed()->Damage(), L"");
    char byte = 0;
    const File::TReadResult read = source->ReadAt(0, &byte, 1);
    EXPECT_TRUE(read.Ok());
    EXPECT_EQ(read.bytes, 0u);
}

// A damaged or cut file: the text before the fault reads without an error, also backward from
// its end, and a sentence says why it ends there.
TEST_P(CompressedSource, DamagedAndCutFilesGiveTheTextBeforeTheFaultAndSaySo)
{
    const std::string text = MakeLogText(25, 1024 * 1024);
    WriteFile(dir / "log", text);
    const std::string packed = ReadWhole(Compressed(dir / "log"));
    const std::size_t middle = packed.size() / 2;
    std::string flipped = packed;
    flipped[middle] = static_cast<char>(flipped[middle] ^ 0x5a);

    struct TCase {
        const char* name;
        std::string bytes;
        const wchar_t* sentence;  // a part of it; null: no damage
        bool textIsAPrefix;       // the readable text is the start of the original
        bool wholeText;
    };
    const TCase cases[] = {
        {"cut in the header", packed.substr(0, GetParam().headerCut), L"ends early: only the first 0 bytes", true, false},
        {"cut in the middle", packed.substr(0, middle), L"ends early", true, false},
        {"cut in the last bytes", packed.substr(0, packed.size() - 3), L"ends early", true, false},
        {"a flipped byte in the middle", flipped, L"The compressed data", false, false},
        {"trailing zeros", packed + std::string(100000, '\0'), nullptr, true, true},
        {"trailing garbage", packed + "garbage", L"holds data of another kind after 1.0 MB", true, true},
        {"zeros then garbage", packed + std::string(5000, '\0') + "x", L"another kind", true, true},
        {"half a second part", packed + packed.substr(0, middle), L"ends early", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "damaged", c.bytes);
        auto source = Open(dir / "damaged");
        const TPosition size = source->Size();
        const std::wstring damage = source->Compressed()->Damage();
        if (c.sentence) {
            EXPECT_NE(damage.find(c.sentence), std::wstring::npos) << Narrow(damage);
        } else {
            EXPECT_EQ(damage, L"");
        }
        if (c.wholeText) {
            EXPECT_EQ(size, static_cast<TPosition>(text.size()));
        }
        const std::string readable = ReadAt(*source, 0, static_cast<std::size_t>(size) + 10);
        EXPECT_EQ(static_cast<TPosition>(readable.size()), size);
        if (c.textIsAPrefix) {
            EXPECT_TRUE(text.compare(0, readable.size(), readable) == 0);
        }
        EXPECT_TRUE(ReadBackwardInSteps(*source, size) == readable);
    }
}

TEST_P(CompressedSource, ThePassTellsProgressAndStopsWhenAsked)
{
    const std::string text = MakeLogText(27, 3 * 1024 * 1024);
    WriteFile(dir / "log", text);
    const auto packed = Compressed(dir / "log");
    auto source = Open(packed);
    File::ICompressedSource& pass = *source->Compressed();

    std::atomic<bool> stop{true};
    EXPECT_FALSE(pass.RunPass(nullptr, &stop));
    EXPECT_FALSE(pass.PassDone());

    stop = false;
    TPosition lastUsed = 0;
    TPosition lastTotal = 0;
    int told = 0;
    EXPECT_TRUE(pass.RunPass([&](TPosition used, TPosition total) { lastUsed = used, lastTotal = total, ++told; }, &stop));
    EXPECT_TRUE(pass.PassDone());
    EXPECT_GT(told, 0);
    EXPECT_EQ(lastTotal, static_cast<TPosition>(std::filesystem::file_size(packed)));
    EXPECT_LE(lastUsed, lastTotal);
    EXPECT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_TRUE(pass.RunPass(nullptr, nullptr));  // already made
}

TEST_P(CompressedSource, TwoThreadsReadAtOnce)
{
    const std::string text = MakeLogText(28, 1024 * 1024);
    WriteFile(dir / "log", text);
    const auto packed = Compressed(dir / "log");
    auto source = Open(packed);
    auto second = Open(packed);  // another source of the same file, as another reader opens
    // The first read of either runs the pass; the other waits for it.
    EXPECT_EQ(WrongReadsFromThreads({source.get(), second.get()}, text, 100), 0);
}

TEST_P(CompressedSource, TheFormatIsToldByItsFirstBytesNotItsName)
{
    const std::string text = MakeLogText(29, 100000);
    WriteFile(dir / "log", text);
    std::filesystem::rename(Compressed(dir / "log"), dir / "log.1");
    WriteFile(dir / (std::string("plain") + GetParam().suffix), text);
    const std::string packed = ReadWhole(dir / "log.1");
    WriteFile(dir / "almost", packed.substr(0, 1));  // the first byte of the magic only

    auto source = Open(dir / "log.1");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Size(), static_cast<TPosition>(text.size()));
    EXPECT_TRUE(File::SourceIsAt(*source, Wide(dir / "log.1")));
    EXPECT_GT(source->LastChange(), 0);

    for (const std::string& name : {std::string("plain") + GetParam().suffix, std::string("almost")}) {
        File::TOpenedSource plain = File::OpenByteSource(Wide(dir / name));
        ASSERT_TRUE(plain.source);
        EXPECT_EQ(plain.source->Compressed(), nullptr) << name;
        EXPECT_EQ(plain.source->Size(), static_cast<TPosition>(std::filesystem::file_size(dir / name)));
    }
}

TEST(DecodedCopySource, ACopyThatCannotBeKeptIsSaidAndReadsAsNoText)
{
    TempDir dir;
    WriteFile(dir / "log", MakeLogText(30, 10000));
    const auto packed = Compress(dir / "log", "xz", ".xz");
    WriteFile(dir / "file", "");
    File::CDecodedCopySource source(File::CPlainFileSource::Open(Wide(packed)).source, File::DecodeXz, -1,
                                    dir / "file" / "cache");  // below a file: no folder can be made
    EXPECT_EQ(source.Size(), 0);
    EXPECT_NE(source.Damage().find(L"could not be kept after 0 bytes"), std::wstring::npos) << Narrow(source.Damage());
    char byte = 0;
    EXPECT_EQ(source.ReadAt(0, &byte, 1).bytes, 0u);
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
