// A log's rotated set in real folders: which files belong to it, in which order, and the
// neighbours a walk through it takes.
#include "RotatedSet.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

// Turns a wide path from the set functions into the narrow form std::filesystem works with, so it
// can be made relative to the temp folder and compared with a case's plain names.
std::string NarrowPath(const std::wstring& text)
{
    return std::filesystem::path(text).string();
}

// Creates the files (folders made as needed; "@DIR@" in the configuration stands for the temp
// folder) and returns the configuration's path, which need not exist.
std::wstring MakeFiles(const TempDir& dir, const std::vector<std::string>& files, const std::string& config)
{
    // Each file holds its own relative name and a newline, so every member is non-empty and
    // differs from the others.
    for (const std::string& file : files) {
        // Parent folders such as "old" or "sub" come first; for "app.log.2/inner" this makes a
        // folder named like a copy, which the set must not take.
        std::filesystem::create_directories((dir / file).parent_path());
        WriteFile(dir / file, file + "\n");
    }
    // The configuration path is returned even when no text is written, so an empty config gives
    // the set functions a path to a file that does not exist.
    const auto configPath = dir / "logrotate.conf";
    if (!config.empty()) {
        std::string text = config;
        // Every "@DIR@" is replaced (5 is its length), including one in a block's head and one in
        // an olddir line of the same configuration.
        for (std::size_t at; (at = text.find("@DIR@")) != std::string::npos;)
            text.replace(at, 5, dir.Path().string());
        WriteFile(configPath, text);
    }
    return Wide(configPath);
}

// Every member's neighbours are the members beside it in `order`.
void ExpectWalk(const TempDir& dir, const std::vector<std::string>& order, const std::wstring& config)
{
    // Every member in turn is the starting point, so the walk is checked from the newest, the
    // oldest and each one between.
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE("from " + order[i]);
        const std::wstring path = Wide(dir / order[i]);
        const File::TRotatedNeighbours neighbours = File::RotatedNeighboursOf(path, config);
        // A set of one counts as no set: a lone file reports inSet false.
        EXPECT_EQ(neighbours.inSet, order.size() > 1);
        // "-" stands for no neighbour, so the last member must have no older file and the first no
        // newer one; e.g. for three members, index 2 expects "-" as older.
        EXPECT_EQ(neighbours.older.value_or(L"-"), i + 1 < order.size() ? Wide(dir / order[i + 1]) : L"-");
        EXPECT_EQ(neighbours.newer.value_or(L"-"), i > 0 ? Wide(dir / order[i - 1]) : L"-");
        // Next means older and Previous means newer; both must agree with the neighbour pair
        // computed for the same path.
        EXPECT_EQ(File::NextRotatedFile(path, config), neighbours.older);
        EXPECT_EQ(File::PreviousRotatedFile(path, config), neighbours.newer);
    }
}

TEST(RotatedSet, MembersAreFoundAndOrderedFromTheNewest)
{
    // Each case names the files to make, an optional configuration, the member to start from, and
    // the set expected newest first.
    struct TCase {
        const char* name;
        std::vector<std::string> files;  // all made; those of the set in `order`
        std::string config;              // empty: none
        std::string from;                // any member
        std::vector<std::string> order;  // relative to the temp folder, newest first
    } cases[] = {
        {"numbered, delaycompress leaves the newest copy plain",
         {"app.log", "app.log.1", "app.log.2.gz", "app.log.3.gz", "app.log.10.gz"}, "", "app.log.2.gz",
         {"app.log", "app.log.1", "app.log.2.gz", "app.log.3.gz", "app.log.10.gz"}},
        {"dateext by the date in the name, not by the listing",
         {"app.log", "app.log-20261209.gz", "app.log-20261211", "app.log-20261130.gz"}, "", "app.log",
         {"app.log", "app.log-20261211", "app.log-20261209.gz", "app.log-20261130.gz"}},
        {"dateext shapes of several formats",
         {"app.log", "app.log-2026-12-11", "app.log-20261212-1734000000", "app.log-2026121023.gz",
          "app.log-20261212-1733990000.gz"},
         "", "app.log-2026-12-11",
         {"app.log", "app.log-20261212-1734000000", "app.log-20261212-1733990000.gz", "app.log-2026-12-11",
          "app.log-2026121023.gz"}},
        {"a mixed set: numbers before dates",
         {"app.log", "app.log.1", "app.log.2.gz", "app.log-20261210", "app.log-20261101.gz"}, "", "app.log.2.gz",
         {"app.log", "app.log.1", "app.log.2.gz", "app.log-20261210", "app.log-20261101.gz"}},
        {"gaps in the numbers are stepped over",
         {"app.log", "app.log.2.gz", "app.log.5.gz"}, "", "app.log",
         {"app.log", "app.log.2.gz", "app.log.5.gz"}},
        {"look-alikes are no members",
         {"app.log", "app.log.1", "app.log.bak", "app.logger", "app.logger.1", "app.log.1.tmp", "app.log.gz",
          "xapp.log.1", "app.log.2.gz", "sub/app.log.3"},
         "", "app.log",
         {"app.log", "app.log.1", "app.log.2.gz"}},
        {"a copy and its compressed twin, while compressing",
         {"app.log", "app.log.1", "app.log.2", "app.log.2.gz"}, "", "app.log.2.gz",
         {"app.log", "app.log.1", "app.log.2", "app.log.2.gz"}},
        {"names with spaces",
         {"my app.log", "my app.log.1", "my app.log-20261210.gz", "my app.log.1 copy"}, "", "my app.log.1",
         {"my app.log", "my app.log.1", "my app.log-20261210.gz"}},
        {"the live file gone: the copies still form the set",
         {"app.log.1", "app.log.2.gz"}, "", "app.log.1", {"app.log.1", "app.log.2.gz"}},
        {"a lone file is a set of one", {"app.log", "other.log.1"}, "", "app.log", {"app.log"}},
        {"a folder named like a copy is no member",
         {"app.log", "app.log.1", "app.log.2/inner"}, "", "app.log", {"app.log", "app.log.1"}},
        {"relative olddir from the configuration",
         {"app.log", "old/app.log.1", "old/app.log.2.gz", "app.log.9", "old/other.log.1"},
         "compress\n/ignored/*.log {\n  olddir /nowhere\n}\n@DIR@/*.log {\n  rotate 5\n  olddir old\n}\n", "app.log",
         {"app.log", "old/app.log.1", "old/app.log.2.gz", "app.log.9"}},
        {"absolute olddir, walked from a copy in it",
         {"live/app.log", "archive/app.log-20261211.gz", "archive/app.log-20261210.gz", "live/app.log-20261209"},
         "@DIR@/live/app.log {\n  dateext\n  olddir @DIR@/archive 0750 root adm\n}\n", "archive/app.log-20261210.gz",
         {"live/app.log", "archive/app.log-20261211.gz", "archive/app.log-20261210.gz", "live/app.log-20261209"}},
        {"relative olddir, walked from a copy in it",
         {"logs/app.log", "logs/old/app.log.1", "logs/old/app.log.2.gz"},
         "@DIR@/logs/*.log {\n  olddir old\n}\n", "logs/old/app.log.2.gz",
         {"logs/app.log", "logs/old/app.log.1", "logs/old/app.log.2.gz"}},
        {"a global olddir reaches the blocks after it",
         {"app.log", "old/app.log.1"}, "olddir old\n@DIR@/app.log {\n  daily\n}\n", "app.log",
         {"app.log", "old/app.log.1"}},
        {"noolddir in the block overrides the global one",
         {"app.log", "app.log.1", "old/app.log.2"}, "olddir old\n@DIR@/app.log {\n  noolddir\n}\n", "app.log",
         {"app.log", "app.log.1"}},
        {"an olddir that is the log's own folder lists it once",
         {"app.log", "app.log.1"}, "@DIR@/app.log {\n  olddir ./\n}\n", "app.log", {"app.log", "app.log.1"}},
        {"a log no block names takes the global olddir",
         {"app.log", "old/app.log.1"}, "/elsewhere/*.log {\n}\nolddir old\n", "app.log",
         {"app.log", "old/app.log.1"}},
    };
    // Each case gets a fresh temp folder, so no file of one case joins another case's set.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::wstring config = MakeFiles(dir, c.files, c.config);
        std::vector<std::string> got;
        // The set is asked for from `from`, which may be any member, such as a compressed copy or
        // one in an olddir, and must come out the same as from the live file.
        for (const std::wstring& path : File::RotatedSetOf(Wide(dir / c.from), config))
            got.push_back(std::filesystem::relative(std::filesystem::path(NarrowPath(path)), dir.Path()).string());
        EXPECT_EQ(got, c.order);
        // Beyond the listed order, each member's neighbours are checked by walking the same order.
        ExpectWalk(dir, c.order, config);
    }
}

// A file renamed away under the viewer keeps its place: its neighbours are those its name gives.
TEST(RotatedSet, AMissingFileHasTheNeighboursItsNameGives)
{
    TempDir dir;
    // "app.log.1" is deliberately not made, though its name falls inside the set.
    const std::wstring config = MakeFiles(dir, {"app.log", "app.log.2.gz", "app.log-20261210"}, "");
    // For a path not on disk, the neighbours come from where its name would sort: here between the
    // live file and "app.log.2.gz".
    const File::TRotatedNeighbours gone = File::RotatedNeighboursOf(Wide(dir / "app.log.1"), config);
    EXPECT_TRUE(gone.inSet);
    EXPECT_EQ(gone.newer, Wide(dir / "app.log"));
    EXPECT_EQ(gone.older, Wide(dir / "app.log.2.gz"));
    // A name with no copies and no file on disk is in no set and has no neighbours either way.
    const File::TRotatedNeighbours alone = File::RotatedNeighboursOf(Wide(dir / "none.log"), config);
    EXPECT_FALSE(alone.inSet);
    EXPECT_FALSE(alone.older);
    EXPECT_FALSE(alone.newer);
}

// A relative path keeps its spelling: the neighbours are named from the current folder too.
TEST(RotatedSet, ARelativePathGivesRelativeNeighbours)
{
    TempDir dir;
    const std::wstring config = MakeFiles(dir, {"app.log", "app.log.1"}, "");
    // The current folder is process-wide, so it is saved here and put back before the checks, so
    // that later tests run from the folder they started in.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // Bare names are passed, and the expected answers are bare names too, not paths made absolute
    // against the temp folder.
    const auto older = File::NextRotatedFile(L"app.log", config);
    const auto newer = File::PreviousRotatedFile(L"app.log.1", config);
    std::filesystem::current_path(previous);
    EXPECT_EQ(older, L"app.log.1");
    EXPECT_EQ(newer, L"app.log");
}

}  // namespace
