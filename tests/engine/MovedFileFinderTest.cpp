// Where a rotated trace file went: the backup pattern and the choice of the newest copy, with
// real folders and files.
#include "MovedFileFinder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using File::CMovedFileFinder;
using TestSupport::SetWriteTime;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

namespace fs = std::filesystem;

TEST(MovedFileFinderPattern, BackupFolderLowerCaseAndSequenceBeforeTheExtension)
{
    const struct {
        const wchar_t* path;
        const wchar_t* pattern;
    } cases[] = {
        {L"/D/Trace/Name[33].trc", L"/d/backup/trace/name[33].*.trc"},
        {L"/c/logs/app.log", L"/c/logs/app.*.log"},                  // no trace folder: same folder
        {L"/srv/trace/noext", L"/srv/backup/trace/noext.*"},         // no extension: at the end
        {L"/a.b/trace/file", L"/a.b/backup/trace/file.*"},           // a dot in a folder is no extension
        {L"/x/TRACE/trace/ÄÖ.Trc", L"/x/backup/trace/trace/ÄÖ.*.trc"},  // only A..Z fold; no overlap
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMovedFileFinder::Pattern(c.path), c.pattern) << c.path;
}

TEST(MovedFileFinderNewest, LatestWriteTimeWinsAcrossFoldersOfAnyCase)
{
    TestSupport::TempDir dir;
    fs::create_directories(dir / "Backup" / "Trace");
    const fs::path older = dir / "Backup" / "Trace" / "Name[33].15039.trc";
    const fs::path newer = dir / "Backup" / "Trace" / "NAME[33].15040.TRC";
    const fs::path unrelated = dir / "Backup" / "Trace" / "Name[34].15041.trc";
    const fs::path zero = dir / "Backup" / "Trace" / "Name[33].0.trc";
    for (const auto& p : {older, newer, unrelated, zero})
        WriteFile(p, "x\n");
    SetWriteTime(older, 1000);
    SetWriteTime(newer, 2000);
    SetWriteTime(unrelated, 3000);
    SetWriteTime(zero, 0);

    std::wstring found;
    ASSERT_TRUE(CMovedFileFinder::FindNewest(CMovedFileFinder::Pattern(Wide(dir / "Trace" / "Name[33].trc")), found));
    EXPECT_EQ(found, Wide(newer));

    SetWriteTime(newer, 0);  // a time of 0 never wins
    ASSERT_TRUE(CMovedFileFinder::FindNewest(CMovedFileFinder::Pattern(Wide(dir / "Trace" / "Name[33].trc")), found));
    EXPECT_EQ(found, Wide(older));

    EXPECT_FALSE(CMovedFileFinder::FindNewest(CMovedFileFinder::Pattern(Wide(dir / "Trace" / "Other.trc")), found));
    EXPECT_FALSE(CMovedFileFinder::FindNewest(L"/no/such/folder/x.*.trc", found));
}

TEST(MovedFileFinderNewest, AFolderThatCanBeEnteredButNotListedIsPassedThrough)
{
    // A home folder of mode 711: its owner's trace files are found by others by their spelling.
    TestSupport::TempDir dir;
    const fs::path home = dir / "home";
    fs::create_directories(home / "backup" / "trace");
    const fs::path moved = home / "backup" / "trace" / "name[1].15040.trc";
    WriteFile(moved, "x\n");
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(home.c_str(), 0711);
    const bool asRoot = ::geteuid() == 0;  // root lists any folder: look as an ordinary user
    if (asRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    std::wstring found;
    const bool kept = CMovedFileFinder::FindNewest(CMovedFileFinder::Pattern(Wide(home / "trace" / "Name[1].trc")), found);
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(home.c_str(), 0755);
    ASSERT_TRUE(kept);
    EXPECT_EQ(found, Wide(moved));
}

}  // namespace
