// The command line's "search" option: its eight spellings in their order, the quoting rule, the
// value's case, and arguments that only look like it.

#include "SearchOption.h"

#include <gtest/gtest.h>

namespace {

// One table row: a label printed when the row fails, the arguments to scan, and the value `Value`
// must return for them.
struct TCase {
    const char* name;
    std::vector<std::wstring> arguments;  // without the program
    // Empty both when no argument is the option and when the option carries no value.
    std::wstring value;
};

// The rows show that spellings are tried in their order and each is looked for through all
// arguments: "+search:plus" comes first in place, yet "-search=dash" wins.
const TCase kCases[] = {
    {"dash colon", {L"-search:Error", L"file.log"}, L"Error"},
    {"dash equals", {L"file.log", L"-search=Error"}, L"Error"},
    {"en dash", {L"\u2013search:Error"}, L"Error"},
    {"en dash equals", {L"\u2013search=Error"}, L"Error"},
    {"slash", {L"/search:Error"}, L"Error"},
    {"slash equals", {L"/search=Error"}, L"Error"},
    {"plus", {L"+search:Error"}, L"Error"},
    {"plus equals", {L"+search=Error"}, L"Error"},
    {"name in capitals, value keeps its case", {L"-SEARCH:MiXed"}, L"MiXed"},
    {"quoted value with blanks", {L"-search:\"connection refused\"", L"x.log"}, L"connection refused"},
    {"quote runs on to the next quote", {L"-search:\"a", L"b\"", L"x.log"}, L"a b"},
    {"unclosed quote runs to the end", {L"-search:\"a", L"b"}, L"a b"},
    {"unquoted value ends with its argument", {L"-search:one", L"two"}, L"one"},
    {"blank the user quoted stays", {L"-search:one two", L"x.log"}, L"one two"},
    {"earlier spelling wins over earlier place", {L"+search:plus", L"-search=dash"}, L"dash"},
    {"colon before equals", {L"-search=eq", L"-search:colon"}, L"colon"},
    {"first occurrence of the spelling", {L"-search:one", L"-search:two"}, L"one"},
    {"not inside an argument", {L"x-search:inner"}, L""},
    {"not inside a path", {L"/data/search=2024.log"}, L""},
    {"not inside a path, dash", {L"/var/log/my-search:1.log", L"-search=real"}, L"real"},
    {"empty value", {L"-search:", L"x.log"}, L""},
    {"no option", {L"x.log", L"-searching"}, L""},
    {"nothing", {}, L""},
};

}  // namespace

TEST(SearchOption, ValueByTheEightSpellingsAndTheQuotingRule)
{
    // Streaming the row's name labels whichever row fails.
    for (const TCase& c : kCases)
        EXPECT_EQ(CSearchOption::Value(c.arguments), c.value) << c.name;
}

TEST(SearchOption, AnArgumentStartingWithASpellingIsTheOption)
{
    // The spelling matches whatever the case of its letters.
    EXPECT_TRUE(CSearchOption::IsOption(L"/Search:x"));
    // An empty value after the separator still makes the argument the option.
    EXPECT_TRUE(CSearchOption::IsOption(L"+search="));
    // Only the argument's start counts, so a path with "search:" later in it is not the option.
    EXPECT_FALSE(CSearchOption::IsOption(L"/var/log/search:x.log"));
    // The separator belongs to the spelling: the bare name is not the option.
    EXPECT_FALSE(CSearchOption::IsOption(L"/search"));
}
