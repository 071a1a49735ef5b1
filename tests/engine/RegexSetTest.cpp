// Several expressions asked about a line at once (RegexSet.h): each one's answer is PCRE2's, in
// valid and invalid UTF-8 and in bytes, and the bytes a slot text stands for (SlotTextBytes.h).

#include "LineText.h"
#include "RegexPattern.h"
#include "RegexSet.h"
#include "SlotTextBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RegexSetCases {

std::shared_ptr<const File::CRegexSet> SetOf(const std::vector<const wchar_t*>& expressions,
                                             File::ETextEncoding encoding)
{
    std::vector<std::shared_ptr<const File::CRegexPattern>> patterns;
    for (const wchar_t* expression : expressions) {
        File::TRegexCompileResult compiled = File::CRegexPattern::Compile(expression, true, encoding);
        EXPECT_TRUE(compiled.Ok()) << testing::PrintToString(compiled.reason);
        patterns.push_back(compiled.pattern);
    }
    File::TRegexSetCompileResult set = File::CRegexSet::Compile(patterns, encoding);
    EXPECT_TRUE(set.Ok()) << testing::PrintToString(set.reason);
    return set.set;
}

TEST(RegexSet, EachExpressionOfTheSetIsAnsweredAsPcre2Would)
{
    const std::vector<const wchar_t*> expressions = {L"^a", L"b$", L"\\bcat\\b", L"[0-9]{3}", L"\u00E9t\u00E9",
                                                     L"x.y"};
    struct TCase {
        std::string line;  // UTF-8 bytes
        std::vector<bool> matches;
    } cases[] = {
        {"a cat b", {true, true, true, false, false, false}},
        {"concat 12", {false, false, false, false, false, false}},
        {"", {false, false, false, false, false, false}},
        {"id 1234 AB", {false, true, false, true, false, false}},
        {"\xC3\x89T\xC3\x89 x\xC2\xB7y", {false, false, false, false, true, true}},  // caseless é, · one character
        // Invalid bytes: no match holds one, and they are no line ends.
        {"x\x80y \xC3\xA9t\xC3\xA9", {false, false, false, false, true, false}},
        {"a\xFF" "cat\xFF" "b", {true, true, true, false, false, false}},
    };
    const auto set = SetOf(expressions, File::ETextEncoding::eUtf8);
    ASSERT_NE(set, nullptr);
    File::CRegexSetMatcher matcher(set);
    std::vector<bool> matches;
    for (const TCase& c : cases) {
        matcher.Match(c.line, matches);
        EXPECT_EQ(matches, c.matches) << testing::PrintToString(c.line);
    }
}

TEST(RegexSet, AnEmptySetMatchesNothing)
{
    const auto set = SetOf({}, File::ETextEncoding::eBytes);
    ASSERT_NE(set, nullptr);
    File::CRegexSetMatcher matcher(set);
    std::vector<bool> matches = {true};
    matcher.Match("anything", matches);
    EXPECT_TRUE(matches.empty());
}

TEST(RegexSet, SlotTextsStandForTheirBytesAndUnknownBytesForNone)
{
    struct TCase {
        std::wstring slots;
        File::ETextEncoding encoding;
        std::string bytes;
    } cases[] = {
        {std::wstring(L"a\u00E9") + File::kFollowingByte + L"b", File::ETextEncoding::eUtf8, "a\xC3\xA9" "b"},
        {std::wstring(L"\u00B7") + File::kFollowingByte, File::ETextEncoding::eUtf8, "\xC2\xB7"},  // the character
        {L"a\u00B7b", File::ETextEncoding::eUtf8, "a\xFF" "b"},  // a dot for an invalid byte
        {L"a\tb", File::ETextEncoding::eUtf8, "a\tb"},
        {L"a\u00B7b", File::ETextEncoding::eBytes, "a\x7F" "b"},
        {std::wstring(L"a") + File::kFollowingByte, File::ETextEncoding::eUtf16Le, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(File::SlotTextBytes(c.slots, c.encoding), c.bytes) << testing::PrintToString(c.slots);
}

}  // namespace RegexSetCases
