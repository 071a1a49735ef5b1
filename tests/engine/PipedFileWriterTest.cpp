// The writer that a decoder hands its text to: every byte arrives in order, whatever the sizes of
// the pieces and of its buffers, and a failing file (the kernel's /dev/full) ends it with the
// error, saying how much was written.

#include "PipedFileWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

using namespace TestSupport;

TEST(PipedFileWriter, WritesEveryByteInOrder)
{
    TempDir dir;
    const auto path = dir / "copy";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    std::mt19937 random(5);
    {
        File::CPipedFileWriter writer(fd);
        // Pieces from a byte to more than a buffer, about 9 MiB in all.
        for (int i = 0; expected.size() < 9 * 1024 * 1024; ++i) {
            std::string piece(random() % (i % 7 == 0 ? 3 * 1024 * 1024 : 70000) + 1, char('a' + i % 26));
            ASSERT_TRUE(writer.Write(reinterpret_cast<const unsigned char*>(piece.data()), piece.size()));
            expected += piece;
        }
        EXPECT_EQ(writer.Finish(), 0);
        EXPECT_EQ(writer.Written(), expected.size());
    }
    ::close(fd);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(written == expected) << written.size() << " bytes of " << expected.size();
}

TEST(PipedFileWriter, AFailingFileEndsTheWritingWithItsError)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full";
    File::CPipedFileWriter writer(fd);
    const std::string piece(512 * 1024, 'x');
    // The failure is seen by the writer's thread; Write says so once it is known.
    bool refused = false;
    for (int i = 0; i < 1000 && !refused; ++i)
        refused = !writer.Write(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    EXPECT_EQ(writer.Finish(), ENOSPC);
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_TRUE(refused);
    ::close(fd);
}
