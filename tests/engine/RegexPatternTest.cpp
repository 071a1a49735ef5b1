// Compiling a user's regular expression, and matching regions of whole lines with it: what is
// refused and why (with the column), and where the first and the last match of a region lie,
// with every kind of line end, invalid UTF-8 and case.
#include "FindPattern.h"
#include "RegexPattern.h"
#include "RegexSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using File::CRegexPattern;
using File::CRegexSearch;
using File::ETextEncoding;

namespace {

constexpr auto kBytes = ETextEncoding::eBytes;
constexpr auto kUtf8 = ETextEncoding::eUtf8;

const std::wstring kEmptyReason = L"The regular expression matches an empty text, which every line holds.";

struct TFound {
    long start;  // -1 for none
    long length;
};

TFound Find(const std::wstring& expression, const std::string& text, bool forward, ETextEncoding encoding = kUtf8,
            bool caseless = false, std::size_t from = 0, std::size_t to = std::string::npos)
{
    const File::TRegexCompileResult compiled = CRegexPattern::Compile(expression, caseless, encoding);
    EXPECT_TRUE(compiled.Ok()) << std::string(compiled.reason.begin(), compiled.reason.end());
    if (!compiled.Ok())
        return {-2, 0};
    CRegexSearch search(compiled.pattern);
    const std::string padded = text + std::string(File::CFindPattern::kPadding, '\0');  // the kernels read ahead
    const auto* bytes = reinterpret_cast<const unsigned char*>(padded.data());
    to = std::min(to, text.size());
    const File::TRegexMatch match =
        forward ? search.First(bytes, text.size(), from, to) : search.Last(bytes, text.size(), from, to);
    if (!match.Found())
        return {-1, 0};
    return {static_cast<long>(match.start), static_cast<long>(match.length)};
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(RegexPattern, RefusalsSayWhyAndWhere)
{
    struct TCase {
        std::wstring expression;
        ETextEncoding encoding;
        int column;              // 0: none expected
        std::wstring reasonHas;  // a part of the reason
    } cases[] = {
        {L"abc(", kUtf8, 5, L"missing closing parenthesis"},
        {L"a[b", kBytes, 4, L"missing terminating ]"},
        {L"\u00e9\u00e9(x", kUtf8, 5, L"missing closing parenthesis"},  // columns count characters, not bytes
        {L"x{3,2}", kUtf8, 6, L"out of order"},
        {L"*a", kUtf8, 1, L"quantifier does not follow"},
        {L"a\\", kUtf8, 3, L"\\ at end of pattern"},
        {L"(a)\\1", kUtf8, 0, L"cannot be searched"},  // back-reference: Vectorscan's refusal
        {L"(?<=a)b", kUtf8, 0, L"cannot be searched"},
        {L"a*", kUtf8, 0, kEmptyReason},
        {L"^", kUtf8, 0, kEmptyReason},
        {L"x|", kBytes, 0, kEmptyReason},
        {L"\\b", kUtf8, 0, kEmptyReason},
        {L"(?:)", kUtf8, 0, kEmptyReason},
        {L"", kUtf8, 0, kEmptyReason},
        {L"a", ETextEncoding::eUtf16Le, 0, L"Regular expressions are not searched in UTF-16 files yet."},
        {L"a", ETextEncoding::eUtf16Be, 0, L"Regular expressions are not searched in UTF-16 files yet."},
        {L"\u0100", kBytes, 0, L"cannot hold"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.expression));
        const File::TRegexCompileResult result = CRegexPattern::Compile(c.expression, false, c.encoding);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.column, c.column);
        EXPECT_NE(result.reason.find(c.reasonHas), std::wstring::npos) << Narrow(result.reason);
        if (c.column != 0) {
            EXPECT_NE(result.reason.find(L"column " + std::to_wstring(c.column) + L":"), std::wstring::npos);
        }
        EXPECT_EQ(result.reason.back(), L'.');
    }
}

TEST(RegexPattern, OddInputsNeverAbortOrThrow)
{
    std::mt19937 random(19);
    const std::wstring pieces[] = {L"(", L")", L"[", L"]", L"\\", L"*", L"+", L"?", L"{", L"}", L"|", L"^",
                                   L"$", L".", L"a", L"\u00e9", L"\\b", L"\\Q", L"\\E", L"(?", L"\\x{", L"0",
                                   L"-", L"\\p{L}", L"(?i)", L"\\A", L"\\z", std::wstring(1, L'\0'), L"\\d", L"\u4e2d"};
    const std::string text = "a\xc3\xa9 0-9 [x] \xff\xfe end\r\nnext (line)\rlast\n";
    for (int round = 0; round < 2000; ++round) {
        std::wstring expression;
        const int length = static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i)
            expression += pieces[random() % std::size(pieces)];
        for (ETextEncoding encoding : {kBytes, kUtf8}) {
            const bool caseless = (random() & 1) != 0;
            File::TRegexCompileResult result;
            EXPECT_NO_THROW(result = CRegexPattern::Compile(expression, caseless, encoding));
            if (!result.Ok()) {
                EXPECT_FALSE(result.reason.empty());
                continue;
            }
            CRegexSearch search(result.pattern);
            const std::string padded = text + std::string(File::CFindPattern::kPadding, '\0');
            const auto* bytes = reinterpret_cast<const unsigned char*>(padded.data());
            EXPECT_NO_THROW(search.First(bytes, text.size(), 0, text.size()));
            EXPECT_NO_THROW(search.Last(bytes, text.size(), 0, text.size()));
        }
    }
}

TEST(RegexPattern, FirstAndLastMatchOfARegion)
{
    struct TCase {
        std::wstring expression;
        std::string text;
        TFound first;
        TFound last;
        ETextEncoding encoding = kUtf8;
        bool caseless = false;
    } cases[] = {
        {L"timeout after [0-9]+ ms", "ok\ntimeout after 5 ms\ntimeout after 123 ms\n", {3, 18}, {22, 20}},
        // Every kind of line end ends a line for ^ and $, and no match holds one.
        {L"^b+$", "a\rbb\r\nbbb\r\r\nbbbb\nb", {2, 2}, {17, 1}},
        {L"a\\sb", "a\rb a\nb a\r\nb", {-1, 0}, {-1, 0}},
        {L"x$", "ax\r\r\nbx", {1, 1}, {6, 1}},
        {L"^\\w+:", "  no: \nkey: v\r\nother: w", {7, 4}, {15, 6}},
        {L"\\bid\\b", "idle id rid id\n", {5, 2}, {12, 2}},
        // Forward the leftmost match from the start; backward the last of the successive matches.
        {L"a+", "baaa\n", {1, 3}, {1, 3}},
        {L"ab|abcd", "xabcd\n", {1, 2}, {1, 2}},
        {L"aa", "aaa aaaa\n", {0, 2}, {6, 2}},
        // UTF-8: a dot and a negated class take a whole character; caseless folds beyond ASCII.
        {L"a.c", "a\xc3\xa9" "c\n", {0, 4}, {0, 4}},
        {L"a[^x]c", "a\xd0\x96" "c\n", {0, 4}, {0, 4}},
        {L"\u00e9+", "\xc3\xa9\xc3\xa9!", {0, 4}, {0, 4}},
        {L"STRA\u00dfE|\u03a3\u039f\u03a6\u0399\u0391", "strasse stra\xc3\x9f" "e \xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1",
         {8, 7}, {16, 10}, kUtf8, true},
        {L"\u0416\u0418\u0412", "x \xd0\xb6\xd0\xb8\xd0\xb2 y", {2, 6}, {2, 6}, kUtf8, true},
        {L"\u0104\u0107", "\xc4\x85\xc4\x86", {0, 4}, {0, 4}, kUtf8, true},
        {L"\u00c0", "\xc3\xa0", {0, 2}, {0, 2}, kUtf8, true},
        // Non-ASCII after non-ASCII, on a valid line and on one with an invalid byte.
        {L"\u03a3\\S*", "\xce\xa3\xce\xbf\xcf\x86 x", {0, 6}, {0, 6}},
        {L"\u03a3\\S*", "\xce\xa3\xce\xbf\xcf\x86 \xff", {0, 6}, {0, 6}},
        {L"\u03c3", "\xce\xa3\xcf\x82", {0, 2}, {2, 2}, kUtf8, true},
        // An invalid byte is part of no match, yet the text around it still matches.
        {L"a.b", "a\xff" "b a\xc3" "b a-b", {8, 3}, {8, 3}},
        {L"[^ ]+", "\xff\xfeok", {2, 2}, {2, 2}},
        {L"b", "\xe2\x82" "b", {2, 1}, {2, 1}},
        // The same past the first 64 bytes, which are looked at in steps of that size; a line that
        // starts after an invalid byte does not start a line for ^.
        {L"a.b", std::string(70, 'x') + "a\xff" "b " + std::string(60, 'y') + "a\xc3\xa9" "b", {134, 4}, {134, 4}},
        {L"^a.b$", std::string(70, 'x') + "\ra\xc3\xa9" "b\r\xff" "a-b\r\n", {71, 4}, {71, 4}},
        // Bytes: one byte a character, caseless A to Z only.
        {L"a.c", "a\xc3\xa9" "c a\xe9" "c", {5, 3}, {5, 3}, kBytes},
        {L"ERROR", "error Error", {0, 5}, {6, 5}, kBytes, true},
        {L"\u00c9", "\xe9\xc9", {1, 1}, {1, 1}, kBytes, true},
        // Looked for by their plain start first: on a line with an invalid byte and on valid ones.
        {L"timeout \\S+", "timeout \xce\xa3\xce\xbf x \xff\ntimeout 5", {0, 12}, {17, 9}},
        {L"MARK[0-9]+", "mark7 MARK MARK12\r\nMARK3", {11, 6}, {19, 5}},
        {L"Timeout [0-9]", "TIMEOUT 1 timeout 2", {0, 9}, {10, 9}, kBytes, true},
        // \A and \z stand for a line's start and end.
        {L"\\Aab\\z", "xab\nab\rab", {4, 2}, {7, 2}},
        {L"\\Qa.b\\E", "axb a.b", {4, 3}, {4, 3}},
        {std::wstring(L"a") + L'\0' + L"b", std::string("ab a\0b", 6), {3, 3}, {3, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.expression) + " in \"" + c.text + "\"");
        const TFound first = Find(c.expression, c.text, true, c.encoding, c.caseless);
        EXPECT_EQ(first.start, c.first.start);
        EXPECT_EQ(first.length, c.first.length);
        const TFound last = Find(c.expression, c.text, false, c.encoding, c.caseless);
        EXPECT_EQ(last.start, c.last.start);
        EXPECT_EQ(last.length, c.last.length);
    }
}

// The plain text every match starts with, looked for first: never one that a match could lack.
TEST(RegexPattern, RequiredStartOnlyWhenEveryMatchBeginsWithIt)
{
    struct TCase {
        std::wstring expression;
        bool caseless;
        ETextEncoding encoding;
        std::wstring start;
    } cases[] = {
        {L"timeout after [0-9]+ ms", false, kUtf8, L"timeout after "},
        {L"timeout after [0-9]+ ms", true, kUtf8, L"timeout after "},
        {L"abcde?", false, kUtf8, L"abcd"},
        {L"abcde{2}", false, kBytes, L"abcd"},
        {L"abcd[|]x", false, kUtf8, L"abcd"},
        {L"abc", false, kUtf8, L""},  // too short to be worth it
        {L"abcd|x", false, kUtf8, L""},
        {L"abcd(x|y)|z", false, kUtf8, L""},
        {L"abcd(?#(|)|z", false, kUtf8, L""},
        {L"abcd\\c(|z", false, kUtf8, L""},
        {L"(?x)abcd", false, kUtf8, L""},
        {L"abcd(?x) # |\n", false, kUtf8, L""},
        {L"(*UTF)abcd", false, kUtf8, L""},
        {L"\\Qabcd|\\E", false, kUtf8, L""},
        {L"[ab]cdef", false, kUtf8, L""},
        {L"Task done", true, kUtf8, L"Ta"},  // caseless UTF-8 stops before k and s (Kelvin sign, long s)
        {L"Task done", true, kBytes, L"Task done"},
        {L"route=k", true, kUtf8, L"route="},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Narrow(c.expression));
        const File::TRegexCompileResult result = CRegexPattern::Compile(c.expression, c.caseless, c.encoding);
        ASSERT_TRUE(result.Ok()) << Narrow(result.reason);
        EXPECT_EQ(Narrow(result.pattern->RequiredStart()), Narrow(c.start.size() >= 4 ? c.start : L""));
    }
}

TEST(RegexPattern, OnlyStartsInsideTheRangeCountButTheLineIsSeenWhole)
{
    const std::string text = "alpha beta\ngamma beta delta\n";
    // The range cuts the second line: ^ and \b still decide by the whole line.
    EXPECT_EQ(Find(L"\\bbeta", text, true, kUtf8, false, 12, 28).start, 17);
    EXPECT_EQ(Find(L"\\bbeta", text, false, kUtf8, false, 0, 17).start, 6);
    EXPECT_EQ(Find(L"^gamma", text, true, kUtf8, false, 12, 28).start, -1);
    EXPECT_EQ(Find(L"^gamma", text, true, kUtf8, false, 11, 12).start, 11);
    EXPECT_EQ(Find(L"eta", text, true, kUtf8, false, 8, 9).start, -1);
    // A match that starts in the range may end after it.
    EXPECT_EQ(Find(L"beta delta", text, true, kUtf8, false, 0, 18).start, 17);
    EXPECT_EQ(Find(L"beta delta", text, false, kUtf8, false, 17, 18).length, 10);
}

}  // namespace

// A block is passed over only when the expression's plain start can begin nowhere in it, not
// even in its last bytes with the rest after its end.
TEST(RegexPattern, ABlockIsPassedOverOnlyWhenNoMatchCanStartInIt)
{
    const auto compiled = CRegexPattern::Compile(L"timeout after [0-9]+", true, kUtf8);
    ASSERT_TRUE(compiled.Ok());
    CRegexSearch search(compiled.pattern);
    struct TCase {
        std::string block;
        bool mayStart;
    } cases[] = {
        {"no such text here", false},
        {"a TIMEOUT AFTER 5", true},  // in it, any case
        {"ends with time", true},     // may go on past the end
        {"ends with timeout after", true},
        {"ends with tim3", false},
        {"ends with Tim", true},
        {"ends with tim\xC3", true},  // a byte that may start a character that folds to a letter
        {"", false},
    };
    for (const TCase& c : cases) {
        const std::string padded = c.block + std::string(File::CFindPattern::kPadding, '\0');
        EXPECT_EQ(search.MayStartIn(reinterpret_cast<const unsigned char*>(padded.data()), c.block.size()), c.mayStart)
            << c.block;
    }
    // Without a plain start nothing can be ruled out from the block alone.
    CRegexSearch classes(CRegexPattern::Compile(L"[0-9]{4}-", true, kUtf8).pattern);
    EXPECT_TRUE(classes.MayStartIn(reinterpret_cast<const unsigned char*>(std::string(64, 'x').data()), 10));
}
