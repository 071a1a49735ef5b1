// The matches marked in a window of one held line (RegexLineMatches.h): PCRE2's matches of each
// expression, mapped back to slots, judged at the window's edges by the text beyond them.

#include "LineDecoder.h"
#include "LineFile.h"
#include "RegexLineMatches.h"
#include "RegexPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RegexLineMatchesCases {

using File::ETextEncoding;
using File::TRegexMark;

// Compiles every expression caseless; a mark's first field is the expression's index in this list.
std::shared_ptr<const File::CRegexSet> SetOf(const std::vector<std::wstring>& expressions, ETextEncoding encoding)
{
    std::vector<std::shared_ptr<const File::CRegexPattern>> patterns;
    for (const std::wstring& expression : expressions) {
        File::TRegexCompileResult compiled = File::CRegexPattern::Compile(expression, true, encoding);
        EXPECT_TRUE(compiled.Ok()) << testing::PrintToString(compiled.reason);
        patterns.push_back(compiled.pattern);
    }
    return File::CRegexSet::Compile(patterns, encoding).set;
}

// The slot text the readers hold for a line's bytes.
std::wstring Slots(const std::string& bytes, ETextEncoding encoding)
{
    std::wstring text;
    // The decoder writes the line's slots into text as it is fed.
    File::CLineDecoder decoder(encoding, text, File::kLineHeadChars);
    decoder.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    decoder.Finish();
    return text;
}

// The window is [from, to) in slots; matches are judged against the whole slot string.
std::vector<TRegexMark> MatchesOf(const std::vector<std::wstring>& expressions, const std::wstring& slots,
                                   std::size_t from, std::size_t to, ETextEncoding encoding = ETextEncoding::eUtf8)
{
    const auto set = SetOf(expressions, encoding);
    File::CRegexLineMatcher matcher(set);
    std::vector<TRegexMark> matches;
    matcher.Matches(slots, from, to, matches);
    return matches;
}

TEST(RegexLineMatches, EachExpressionsMatchesInSlots)
{
    struct TCase {
        const char* what;
        std::vector<std::wstring> expressions;
        std::string line;
        ETextEncoding encoding;
        std::vector<TRegexMark> expected;
    } cases[] = {
        {"every occurrence, one after the other", {L"\\bfd=[0-9]+"}, "open fd=12 fd=7 xfd=9", ETextEncoding::eUtf8,
         {{0, 5, 10}, {0, 11, 15}}},
        {"several expressions in the set's order", {L"b+", L"a"}, "abba a", ETextEncoding::eUtf8,
         {{0, 1, 3}, {1, 0, 1}, {1, 3, 4}, {1, 5, 6}}},
        {"a character of several bytes spans its slots", {L"gr.\u00DFe"}, "x Gr\xC3\xB6\xC3\x9F" "e",
         ETextEncoding::eUtf8, {{0, 2, 9}}},
        {"an invalid byte is no character", {L"a.b", L"\u00B7"}, "a\x80" "b a\xC2\xB7" "b", ETextEncoding::eUtf8,
         {{0, 4, 8}, {1, 5, 7}}},
        {"bytes: a dot stands for any other byte", {L"caf."}, "caf\xE9", ETextEncoding::eBytes, {{0, 0, 4}}},
        {"no match in an empty line", {L"x"}, "", ETextEncoding::eUtf8, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchesOf(c.expressions, Slots(c.line, c.encoding), 0, 1000, c.encoding), c.expected) << c.what;
}

TEST(RegexLineMatches, OnlyMatchesReachingIntoTheWindowAndItsEdgesJudgedByTheLine)
{
    // 2000 copies of "ab " then "end": 6003 slots, with end at 6000 to 6003.
    const std::wstring words = [] {
        std::wstring text;
        for (int i = 0; i < 2000; ++i)
            text += L"ab ";
        return text + L"end";
    }();
    const std::wstring run(5000, L'x');
    struct TCase {
        const char* what;
        std::wstring expression;
        const std::wstring& slots;
        std::size_t from, to;
        std::vector<TRegexMark> expected;
    } cases[] = {
        {"the window's matches only", L"ab", words, 3001, 3007, {{0, 3000, 3002}, {0, 3003, 3005}, {0, 3006, 3008}}},
        {"a match that began left of the window", L"b a", words, 3000, 3001, {{0, 2998, 3001}}},
        {"^ holds only at the line's start", L"^ab", words, 3000, 3010, {}},
        {"^ at the line's start", L"^ab", words, 0, 10, {{0, 0, 2}}},
        {"$ holds only at the line's end", L"end$", words, 0, 10, {}},
        {"$ at the line's end", L"end$", words, 5995, 6003, {{0, 6000, 6003}}},
        // The search starts inside the run: what precedes it is a word character.
        {"\\b judged by the character before", L"\\bx+", run, 4000, 4010, {}},
        {"a long match is seen from where the search starts", L"x+", run, 4000, 4010, {{0, 4000 - 1024, 5000}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MatchesOf({c.expression}, c.slots, c.from, c.to), c.expected) << c.what;
}

TEST(RegexLineMatches, ACutLinesMarkIsNoText)
{
    std::wstring slots(10, L'x');
    slots += File::kLineGoesOnMark;
    // x.* stops at slot 10, before the mark, so the mark is matched as no character.
    EXPECT_EQ(MatchesOf({L"x.*"}, slots, 0, slots.size()), (std::vector<TRegexMark>{{0, 0, 10}}));
    EXPECT_TRUE(MatchesOf({L"x$"}, slots, 0, slots.size()).empty()) << "the line goes on";
}

}  // namespace RegexLineMatchesCases
