// Several expressions asked about a line at once (RegexSet.h): each one's answer is PCRE2's, in
// valid and invalid UTF-8 and in bytes, and the bytes a slot text stands for (SlotTextBytes.h).

#include "LineText.h"
#include "RegexPattern.h"
#include "RegexSet.h"
#include "SlotTextBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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

// The block copy a screen scans holds each line's bytes as the line test rebuilds them, every
// line end and (in UTF-8) every byte rebuilt as 0xFF an LF; the scan then names the ends.
TEST(RegexSet, ABlockIsScannedAsItsLinesAreRebuilt)
{
    const std::string block = "a\tb\r\nc\x01" "d\xC3\xA9\x80" "e\x7F\n";
    std::vector<unsigned char> text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    File::BlockScanText(bytes, block.size(), File::ETextEncoding::eUtf8, text);
    EXPECT_EQ(std::string(text.begin(), text.end()), "a\tb\n\nc\nd\xC3\xA9\ne\n\n");
    File::BlockScanText(bytes, block.size(), File::ETextEncoding::eBytes, text);
    EXPECT_EQ(std::string(text.begin(), text.end()), "a\x7F" "b\n\nc\x7F" "d\x7F\x7F\x7F" "e\x7F\n");

    const auto set = SetOf({L"^c", L"b$", L"\\x7f", L"zzz"}, File::ETextEncoding::eBytes);
    ASSERT_NE(set, nullptr);
    std::vector<std::pair<unsigned, std::size_t>> ends;
    set->ScanEnds(text.data(), text.size(), [](void* context, unsigned index, std::size_t end) {
        static_cast<std::vector<std::pair<unsigned, std::size_t>>*>(context)->push_back({index, end});
    }, &ends);
    std::sort(ends.begin(), ends.end());
    const std::vector<std::pair<unsigned, std::size_t>> expected = {
        {0, 6}, {1, 3}, {2, 2}, {2, 7}, {2, 9}, {2, 10}, {2, 11}, {2, 13}};
    EXPECT_EQ(ends, expected);
    EXPECT_TRUE(set->MayMatchIn(0, text.data(), text.size()));
    EXPECT_FALSE(set->MayMatchIn(3, text.data(), text.size()));
}

// Blocks are copied sixteen bytes at a time while they hold ASCII: every byte value, and UTF-8
// characters cut by a chunk's edge, at every offset of a chunk come out as the byte loop makes
// them for a piece too short for a chunk.
TEST(RegexSet, AWideBlockIsCopiedAsItsPiecesAreOneByOne)
{
    std::vector<std::string> pieces;
    for (int value = 0; value < 256; ++value)
        pieces.push_back(std::string(1, static_cast<char>(value)));
    for (int offset = 0; offset < 16; ++offset) {
        pieces.push_back("\xC3\xA9");
        pieces.push_back("\xE2\x82\xAC");
        pieces.push_back("\xF0\x9F\x98\x80");
        pieces.push_back("\xE2\x82");  // cut: invalid
        pieces.push_back("\r\n");
    }
    for (File::ETextEncoding encoding : {File::ETextEncoding::eUtf8, File::ETextEncoding::eBytes}) {
        std::string block;
        std::string expected;
        std::vector<unsigned char> text;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Printable ASCII before each piece, of a length that moves it along the chunks and
            // keeps the piece's own copy shorter than a chunk.
            const std::string piece = std::string("abcdefghijk").substr(0, i % 12) + pieces[i];
            File::BlockScanText(reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), encoding, text);
            expected.append(text.begin(), text.end());
            block += piece;
        }
        File::BlockScanText(reinterpret_cast<const unsigned char*>(block.data()), block.size(), encoding, text);
        EXPECT_EQ(std::string(text.begin(), text.end()), expected) << (encoding == File::ETextEncoding::eUtf8);
    }
}

}  // namespace RegexSetCases
