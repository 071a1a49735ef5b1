// What a look at a path or an open file reports, with real files, folders and links.
#include "FileStatus.h"
#include "ReadOnlyFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using File::EFileKind;
using File::StatusOf;
using TestSupport::Wide;

namespace {

namespace fs = std::filesystem;

TEST(FileStatus, KindSizeAndTimeOfWhatThePathNames)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "file.log", "12345");
    TestSupport::SetWriteTime(dir / "file.log", 1000);
    // The link is made after the write time is set, so the loop below can check that both names
    // report the target's size of 5 and time of 1000.
    fs::create_symlink(dir / "file.log", dir / "link.log");

    for (const char* name : {"file.log", "link.log"}) {  // a link is what it points to
        const File::TFileStatus file = StatusOf(Wide(dir / name));
        ASSERT_TRUE(file.Exists()) << name;
        EXPECT_EQ(file.kind, EFileKind::eRegular) << name;
        EXPECT_EQ(file.size, 5) << name;
        EXPECT_EQ(file.modified, 1000) << name;
    }
    EXPECT_EQ(StatusOf(Wide(dir.Path())).kind, EFileKind::eFolder);
    EXPECT_EQ(StatusOf(L"/dev/null").kind, EFileKind::eDevice);
    // A missing path gives no exception; its status carries the errno value in error.
    EXPECT_EQ(StatusOf(Wide(dir / "missing.log")).error, ENOENT);
}

TEST(FileStatus, ALinkToNothingIsAnEntryButNoFile)
{
    TestSupport::TempDir dir;
    // gone.log is never created, so the link points to nothing.
    fs::create_symlink(dir / "gone.log", dir / "dangling.log");
    EXPECT_FALSE(StatusOf(Wide(dir / "dangling.log")).Exists());
    // EntryExists checks the link entry itself, while StatusOf follows the link to its missing
    // target.
    EXPECT_TRUE(File::EntryExists(Wide(dir / "dangling.log")));
    EXPECT_FALSE(File::EntryExists(Wide(dir / "gone.log")));
}

TEST(FileStatus, AnOpenFileWhoseNameWasRemovedIsUnlinked)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "file.log", "abc");
    const int fd = File::OpenRegularFileForReading(Wide(dir / "file.log"));
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(File::StatusOfOpenFile(fd).unlinked);
    // Removing the name while fd stays open leaves the data reachable through fd, so the status
    // still reports the 3 bytes of "abc" and now sets unlinked.
    fs::remove(dir / "file.log");
    const File::TFileStatus status = File::StatusOfOpenFile(fd);
    EXPECT_TRUE(status.Exists());
    EXPECT_TRUE(status.unlinked);
    EXPECT_EQ(status.size, 3);
    ::close(fd);
}

}  // namespace
