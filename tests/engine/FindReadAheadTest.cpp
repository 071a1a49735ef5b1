// The search's read-ahead: whatever was planned, Read hands out exactly the bytes asked for, from
// the right file, and reports a file that no longer has them.
#include "FindReadAhead.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr std::size_t kReadAheadBlock = 4096;

std::string Pattern(std::size_t size, int salt)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251 + static_cast<std::size_t>(salt)) % 256);
    return bytes;
}

void ExpectBlock(File::CFindReadAhead& reader, const std::string& bytes, File::TPosition pos, std::size_t count)
{
    const unsigned char* block = reader.Read(pos, count);
    ASSERT_NE(block, nullptr) << "at " << pos;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), count), bytes.substr(static_cast<std::size_t>(pos), count))
        << "at " << pos;
}

TEST(FindReadAhead, ReadGivesTheAskedBytesWhateverThePlan)
{
    TestSupport::TempDir dir;
    const std::string first = Pattern(40 * kReadAheadBlock, 1), second = Pattern(20 * kReadAheadBlock, 2);
    TestSupport::WriteFile(dir / "a.log", first);
    TestSupport::WriteFile(dir / "b.log", second);
    File::CFindReadAhead reader(kReadAheadBlock, 64, L"WorkerThreadForward");
    ASSERT_TRUE(reader.Open(TestSupport::Wide(dir / "a.log")));

    // Forward as planned, with overlap, then off the plan, then backward as planned.
    ExpectBlock(reader, first, 0, kReadAheadBlock);
    reader.Plan(kReadAheadBlock - 10, kReadAheadBlock - 10, kReadAheadBlock, 30);
    for (int j = 0; j < 12; ++j)
        ExpectBlock(reader, first, static_cast<File::TPosition>(j * (kReadAheadBlock - 10) + kReadAheadBlock - 10), kReadAheadBlock);
    ExpectBlock(reader, first, 5, 100);  // not planned: the plan is dropped
    ExpectBlock(reader, first, 12345, kReadAheadBlock);
    const File::TPosition top = 30 * kReadAheadBlock;
    reader.Plan(top, -static_cast<File::TPosition>(kReadAheadBlock - 3), kReadAheadBlock, 20);
    for (int j = 0; j < 20; ++j)
        ExpectBlock(reader, first, top - j * static_cast<File::TPosition>(kReadAheadBlock - 3), kReadAheadBlock);

    // A plan on the first file does not serve the second.
    reader.Plan(kReadAheadBlock, kReadAheadBlock, kReadAheadBlock, 10);
    ASSERT_TRUE(reader.Open(TestSupport::Wide(dir / "b.log")));
    ExpectBlock(reader, second, kReadAheadBlock, kReadAheadBlock);

    // Blocks planned beyond a file that shrank come back as failures, not stale bytes.
    reader.Plan(2 * kReadAheadBlock, kReadAheadBlock, kReadAheadBlock, 15);
    std::filesystem::resize_file(dir / "b.log", 8 * kReadAheadBlock);
    for (int j = 2; j < 8; ++j)
        ExpectBlock(reader, second, j * static_cast<File::TPosition>(kReadAheadBlock), kReadAheadBlock);
    EXPECT_EQ(reader.Read(8 * kReadAheadBlock, kReadAheadBlock), nullptr);
    EXPECT_EQ(reader.Read(17 * kReadAheadBlock, kReadAheadBlock), nullptr);
}

TEST(FindReadAhead, ReadsWithoutAPlanKeepToOneBuffer)
{
    // A search text longer than half a block reads without a plan, in blocks twice its length:
    // those must not take a buffer each from the ring.
    TestSupport::TempDir dir;
    const std::string bytes = Pattern(10 * kReadAheadBlock, 3);
    TestSupport::WriteFile(dir / "a.log", bytes);
    File::CFindReadAhead reader(kReadAheadBlock, 64, L"WorkerThreadForward");
    ASSERT_TRUE(reader.Open(TestSupport::Wide(dir / "a.log")));
    const unsigned char* first = reader.Read(0, kReadAheadBlock);
    ASSERT_NE(first, nullptr);
    for (File::TPosition pos : {100, 5000, 9000, 20000, 3}) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(reader.Read(pos, kReadAheadBlock), first);
        ExpectBlock(reader, bytes, pos, kReadAheadBlock);
    }
}

}  // namespace
