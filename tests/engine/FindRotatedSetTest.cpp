// The search across files in a log's rotated set: Ctrl+F3 walks from the live file back through
// its copies, Ctrl+Shift+F3 forward to the live file, and the set's ends end the search.
#include "Find.h"
#include "FindClient.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using File::TPosition;
using TestSupport::CRecordingClient;
using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

TEST(FindRotatedSet, CtrlF3GoesFromTheLiveFileIntoItsOlderCopies)
{
    TempDir dir;
    WriteFile(dir / "app.log", "live line\nlive only\n");
    WriteFile(dir / "app.log.1", "first copy\n");
    WriteFile(dir / "app.log-20261210", "dated copy\nonly in the oldest\n");
    WriteFile(dir / "app.log.bak", "only in the oldest, but no member\n");

    struct TCase {
        const char* name;
        bool forward;
        const char* from;
        TPosition position;
        const wchar_t* text;
        const char* foundIn;  // nullptr: not found
        TPosition start;
    } cases[] = {
        {"Ctrl+F3 from the live file reaches the oldest copy", true, "app.log", 5, L"ONLY IN THE OLDEST",
         "app.log-20261210", 11},
        {"Ctrl+Shift+F3 from the oldest copy reaches the live file", false, "app.log-20261210", 0, L"live only",
         "app.log", 10},
        {"the oldest copy ends the walk: no wrap into its start", true, "app.log-20261210", 12, L"dated copy",
         nullptr, -1},
        {"the live file ends the walk back", false, "app.log", 10, L"live only", nullptr, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingClient client;
        client.Search(c.forward, dir / c.from, c.text, c.position, true);
        TestSupport::ExpectSearchEnd(client, dir.Path(), c.foundIn, c.start);
        if (c.foundIn) {
            // On the way it went through the copy between them.
            EXPECT_TRUE(std::any_of(client.progress.begin(), client.progress.end(), [&](const auto& progress) {
                return progress.path == Wide(dir / "app.log.1");
            }));
        }
    }
}

// A file whose set holds nothing else is searched alone, wrapping as without acrossFiles.
TEST(FindRotatedSet, ALoneFileWrapsAround)
{
    TempDir dir;
    WriteFile(dir / "lone.log", "needle first\nthen hay\n");
    WriteFile(dir / "lone.logger.1", "no member\n");
    CRecordingClient client;
    client.Forward(dir / "lone.log", L"needle", 8, true);
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_TRUE(client.found);
    EXPECT_EQ(client.foundPath, Wide(dir / "lone.log"));
    EXPECT_EQ(client.start, 0);
}

}  // namespace
