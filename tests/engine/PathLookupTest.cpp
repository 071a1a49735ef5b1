// Looking files up without regard to ASCII case: the matching of one name, the lookup of a path
// spelled in another case, with real folders and files.
#include "PathLookup.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using File::FindPathIgnoringCase;
using File::MatchesIgnoringCase;

namespace {

TEST(PathLookupMatch, OnlyStarAndQuestionMarkAreWildcardsAndCaseIsFolded)
{
    const struct {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    } cases[] = {
        {L"name[33].*.trc", L"Name[33].15040.trc", true},
        {L"name[33].*.trc", L"Name3.15040.trc", false},     // brackets are literal, not a set
        {L"name[33].*.trc", L"Name[33].trc", false},        // the sequence part is required
        {L"name[33].*.trc", L"Name[33].1.2.trc", true},
        {L"a?c", L"ABC", true},
        {L"a?c", L"ac", false},
        {L"*", L"", true},
        {L"backup", L"Backup", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesIgnoringCase(c.pattern, c.name), c.matches) << c.pattern << L" ~ " << c.name;
}

TEST(PathLookupPath, PathIsFoundWithoutRegardToCase)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "Trace" / "Sub");
    TestSupport::WriteFile(dir / "Trace" / "Sub" / "Server[2].16.trc", "x");
    TestSupport::WriteFile(dir / "Trace" / "exact.trc", "x");
    TestSupport::WriteFile(dir / "Trace" / "EXACT.trc", "x");
    const std::wstring root = TestSupport::Wide(dir.Path());

    EXPECT_EQ(FindPathIgnoringCase(root + L"/trace/sub/server[2].16.trc"), root + L"/Trace/Sub/Server[2].16.trc");
    EXPECT_EQ(FindPathIgnoringCase(root + L"/trace/exact.trc"), root + L"/Trace/exact.trc");
    EXPECT_EQ(FindPathIgnoringCase(root + L"/trace/Exact.trc"), root + L"/Trace/EXACT.trc");  // smallest name
    EXPECT_FALSE(FindPathIgnoringCase(root + L"/trace/sub/server[2].17.trc"));
    EXPECT_FALSE(FindPathIgnoringCase(root + L"/nowhere/server[2].16.trc"));
}

}  // namespace
