// Which rule names a file's neighbours: the trace series' for its names, the rotated set's for
// every other; and which way each of them runs in time.
#include "AsciiCase.h"
#include "SeriesNeighbour.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

TEST(SeriesNeighbour, EachNameGoesByItsOwnRule)
{
    TempDir dir;
    for (const char* name : {"Server[2].14.trc", "Server[2].15.trc", "app.log", "app.log.1", "app.log.2.gz",
                             "lone.log"})
        WriteFile(dir / name, "x\n");
    const std::wstring noConfig = Wide(dir / "no-logrotate.conf");
    auto at = [&](const char* name) { return Wide(dir / name); };
    const std::wstring none = L"-";

    struct TCase {
        const char* from;
        bool nextInSeries;
        std::wstring next, previous, earlier, later;  // "-": nothing
    } cases[] = {
        // Trace series: next is written later; a name that is not there is still named, lower-cased
        // whole as its rule makes it.
        {"Server[2].14.trc", true, at("Server[2].15.trc"), File::LowerAscii(at("Server[2].13.trc")), none,
         at("Server[2].15.trc")},
        {"Server[2].15.trc", true, File::LowerAscii(at("Server[2].16.trc")), at("Server[2].14.trc"),
         at("Server[2].14.trc"), none},
        // Rotated set: next is the older copy, which holds the earlier lines.
        {"app.log", true, at("app.log.1"), none, at("app.log.1"), none},
        {"app.log.1", true, at("app.log.2.gz"), at("app.log"), at("app.log.2.gz"), at("app.log")},
        {"app.log.2.gz", true, none, at("app.log.1"), none, at("app.log.1")},
        {"lone.log", false, none, none, none, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.from);
        const std::wstring path = at(c.from);
        const File::TSeriesStep next = File::NextFileOfSeries(path, noConfig);
        const File::TSeriesStep previous = File::PreviousFileOfSeries(path, noConfig);
        EXPECT_EQ(next.inSeries, c.nextInSeries);
        EXPECT_EQ(previous.inSeries, c.nextInSeries);
        EXPECT_EQ(next.path.value_or(none), c.next);
        EXPECT_EQ(previous.path.value_or(none), c.previous);
        EXPECT_EQ(File::EarlierFileOfSeries(path, noConfig).path.value_or(none), c.earlier);
        EXPECT_EQ(File::LaterFileOfSeries(path, noConfig).path.value_or(none), c.later);
    }
}

// A folder of the set that cannot be listed (here an olddir that is a loop of symbolic links;
// for other users, one they may not read) is said, not taken for the end of the set.
TEST(SeriesNeighbour, AFolderThatCannotBeListedIsSaid)
{
    TempDir dir;
    WriteFile(dir / "app.log", "x\n");
    std::filesystem::create_symlink("loop", dir / "loop");
    WriteFile(dir / "logrotate.conf", dir.Path().string() + "/app.log {\n  olddir loop\n}\n");
    const std::wstring config = Wide(dir / "logrotate.conf"), live = Wide(dir / "app.log");
    for (const File::TSeriesStep& step : {File::NextFileOfSeries(live, config), File::EarlierFileOfSeries(live, config)}) {
        EXPECT_TRUE(step.inSeries);
        EXPECT_FALSE(step.path);
        EXPECT_NE(step.problem.find(Wide(dir / "loop")), std::wstring::npos) << std::filesystem::path(step.problem);
        EXPECT_NE(step.problem.find(L"symbolic links"), std::wstring::npos);
    }
    // An olddir not made yet is no problem: it holds no copies.
    std::filesystem::remove(dir / "loop");
    const File::TSeriesStep none = File::NextFileOfSeries(live, config);
    EXPECT_FALSE(none.inSeries);
    EXPECT_EQ(none.problem, L"");
}

}  // namespace
