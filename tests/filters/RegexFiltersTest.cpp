// Regular expression filters in the filter set's line test: the same left-to-right walk with
// plain texts, the expression's meaning (anchors at the line's ends, \b, caseless, non-ASCII
// letters in UTF-8), the bytes a line's slots stand for (a dot for an invalid byte is no
// character), and an encoding that refuses expressions.

#include "Filters.h"
#include "FrameworkLock.h"
#include "LineText.h"
#include "RegexPattern.h"
#include "Utf8Slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RegexFilterCases {

constexpr int A = CFilters::eAnd;
constexpr int O = CFilters::eOr;
constexpr int N = CFilters::eNot;
constexpr bool R = true;  // a regular expression
constexpr bool P = false;  // a plain text

struct TSpec {
    const wchar_t* text;
    int type;
    bool regex;
};

struct TCase {
    std::vector<TSpec> list;
    std::wstring line;  // UTF-8: as characters (made slots); bytes: the slot text itself
    bool accepted;
};

class RegexFiltersTest : public ::testing::Test {
protected:
    void SetUp() override { filters.Reset(); }
    void TearDown() override { filters.Reset(); }

    void Use(const std::vector<TSpec>& list, File::ETextEncoding encoding)
    {
        filters.Reset();
        filters.SetEncoding(encoding);
        for (const TSpec& spec : list) {
            if (!spec.regex) {
                filters.Add(spec.text, spec.type);
                continue;
            }
            const File::TRegexCompileResult compiled = File::CRegexPattern::Compile(spec.text, true, encoding);
            ASSERT_TRUE(compiled.Ok()) << testing::PrintToString(compiled.reason);
            filters.AddRegex(compiled.pattern, spec.type);
        }
        filters.SetEnabled(true);
    }

    void ExpectAccepted(const std::vector<TCase>& cases, File::ETextEncoding encoding)
    {
        for (const TCase& c : cases) {
            Use(c.list, encoding);
            std::wstring list;
            for (const TSpec& spec : c.list)
                list += std::wstring(L"[") + spec.text + L"/" + std::to_wstring(spec.type) + (spec.regex ? L"/re]" : L"]");
            const std::wstring line = encoding == File::ETextEncoding::eUtf8 ? TestSupport::Utf8Slots(c.line) : c.line;
            EXPECT_EQ(filters.Accept(line), c.accepted)
                << "list " << testing::PrintToString(list) << " line " << testing::PrintToString(line);
        }
    }

    CFrameworkLockGuard lock;  // every call on the set is made with the lock held
    CFilters& filters = CFilters::Instance();
};

TEST_F(RegexFiltersTest, ExpressionsAndTextsAreWalkedLeftToRight)
{
    const std::vector<TCase> cases = {
        // Repetition and \b.
        {{{L"user=[0-9]{3}\\b", A, R}}, L"login user=123 ok", true},
        {{{L"user=[0-9]{3}\\b", A, R}}, L"login user=1234", false},
        {{{L"user=[0-9]{3}\\b", A, R}}, L"login user=12", false},
        {{{L"\\bcat\\b", A, R}}, L"a cat sat", true},
        {{{L"\\bcat\\b", A, R}}, L"concatenate", false},
        // Anchors stand at the line's ends.
        {{{L"^err", A, R}}, L"error at 5", true},
        {{{L"^err", A, R}}, L"an error", false},
        {{{L"done$", A, R}}, L"all done", true},
        {{{L"done$", A, R}}, L"done now", false},
        {{{L"^x$", N, R}}, L"x", false},
        {{{L"^x$", N, R}}, L"xx", true},
        // Caseless, as the find box; an upper-case escape keeps its meaning (not lower-cased).
        {{{L"error", A, R}}, L"ERROR here", true},
        {{{L"^\\D+$", A, R}}, L"abc", true},
        {{{L"^\\D+$", A, R}}, L"ab1", false},
        // Mixed lists: OR decides at once, AND and NOT go on or end the walk.
        {{{L"alpha", O, P}, {L"^b.t", A, R}}, L"alpha", true},
        {{{L"alpha", O, P}, {L"^b.t", A, R}}, L"bit x", true},
        {{{L"alpha", O, P}, {L"^b.t", A, R}}, L"xbit", false},
        {{{L"warn", A, P}, {L"debug|trace", N, R}}, L"warn debug", false},
        {{{L"warn", A, P}, {L"debug|trace", N, R}}, L"warn info", true},
        {{{L"warn", A, P}, {L"debug|trace", N, R}}, L"info", false},
        {{{L"[0-9]+ms", O, R}, {L"slow", A, P}}, L"took 5ms", true},
        {{{L"[0-9]+ms", O, R}, {L"slow", A, P}}, L"slow", true},
        {{{L"[0-9]+ms", O, R}, {L"slow", A, P}}, L"fast", false},
        {{{L"a+b", A, R}, {L"x$", O, R}, {L"c", N, P}}, L"aab x", true},
        {{{L"a+b", A, R}, {L"x$", O, R}, {L"c", N, P}}, L"aab c", false},
        {{{L"a+b", A, R}, {L"x$", O, R}, {L"c", N, P}}, L"aab y", true},
        {{{L"a+b", A, R}, {L"x$", O, R}, {L"c", N, P}}, L"b x", false},
        // Two expressions of the one set that match the same line both count.
        {{{L"^a", A, R}, {L"b$", A, R}}, L"a b", true},
        {{{L"^a", A, R}, {L"b$", A, R}}, L"a c", false},
    };
    ExpectAccepted(cases, File::ETextEncoding::eUtf8);
    ExpectAccepted(cases, File::ETextEncoding::eBytes);
}

TEST_F(RegexFiltersTest, InUtf8LettersAreCharactersThatFoldCase)
{
    ExpectAccepted({
                       {{{L"\u00C9T\u00C9", A, R}}, L"un \u00E9t\u00E9 chaud", true},
                       {{{L"^.{3}$", A, R}}, L"\u00E9t\u00E9", true},  // three characters, five bytes
                       {{{L"\u03C3\\w", A, R}}, L"\u03A3a", true},
                       // \b and \w stay ASCII, as in the find box: no word ends after the \u00E9.
                       {{{L"caf\u00E9\\b", A, R}}, L"au caf\u00E9 noir", false},
                       {{{L"caf\u00E9\\B", A, R}}, L"au caf\u00E9 noir", true},
                       {{{L"\u65E5\u672C", O, R}, {L"x", A, P}}, L"\u65E5\u672C\u8A9E", true},
                       {{{L"a\u00B7b", A, R}}, L"a\u00B7b", true},  // the character U+00B7 itself
                   },
                   File::ETextEncoding::eUtf8);
}

// A dot that stands for an invalid byte (one slot, no following byte) is no character: neither
// the middle dot nor any character matches it.
TEST_F(RegexFiltersTest, InUtf8ADotForAnInvalidByteIsMatchedByNothing)
{
    for (const wchar_t* expression : {L"a\u00B7b", L"a.b", L"a[^x]b"}) {
        Use({{expression, A, R}}, File::ETextEncoding::eUtf8);
        EXPECT_FALSE(filters.Accept(L"a\u00B7b")) << testing::PrintToString(std::wstring(expression));
        EXPECT_TRUE(filters.Accept(TestSupport::Utf8Slots(L"xa\u00B7b"))) << testing::PrintToString(std::wstring(expression));
    }
    // The invalid byte is no line end either: the line holds the expression on either side.
    Use({{L"^a", A, R}, {L"b$", A, R}}, File::ETextEncoding::eUtf8);
    EXPECT_TRUE(filters.Accept(L"a\u00B7b"));
}

// Read as bytes, a dot stands for a byte that is not printable ASCII: . and [^x] match it, the
// middle dot (0xB7 in Windows-1252) does not.
TEST_F(RegexFiltersTest, AsBytesADotIsSomeUnprintableByte)
{
    ExpectAccepted({
                       {{{L"a.b", A, R}}, L"a\u00B7b", true},
                       {{{L"a\\Wb", A, R}}, L"a\u00B7b", true},
                       {{{L"a\u00B7b", A, R}}, L"a\u00B7b", false},
                       {{{L"a\\sb", A, R}}, L"a\u00B7b", false},
                   },
                   File::ETextEncoding::eBytes);
}

// A UTF-16 file refuses expressions: the walk passes over them, as over inactive filters, and
// they come back when the encoding allows them again.
TEST_F(RegexFiltersTest, AnEncodingThatRefusesExpressionsHasThemPassedOver)
{
    Use({{L"x", O, P}, {L"^b", A, R}}, File::ETextEncoding::eUtf8);
    EXPECT_FALSE(filters.Accept(L"ab"));
    filters.SetEncoding(File::ETextEncoding::eUtf16Le);
    EXPECT_FALSE(filters.Accept(std::wstring(L"a") + File::kFollowingByte + L"b" + File::kFollowingByte));
    EXPECT_TRUE(filters.Accept(std::wstring(L"x") + File::kFollowingByte));
    filters.SetEncoding(File::ETextEncoding::eUtf8);
    EXPECT_TRUE(filters.Accept(L"bc"));
    EXPECT_FALSE(filters.Accept(L"cb"));
}

// Removing one expression of the set, or all, leaves the others' answers right.
TEST_F(RegexFiltersTest, RemovingAnExpressionKeepsTheOthersRight)
{
    Use({{L"^a", A, R}, {L"q", A, P}, {L"z$", A, R}}, File::ETextEncoding::eUtf8);
    EXPECT_FALSE(filters.Accept(L"a q"));
    filters.Remove(filters.GetAt(0));
    EXPECT_TRUE(filters.Accept(L"b q z"));
    EXPECT_FALSE(filters.Accept(L"b q y"));
    filters.RemoveAll();
    EXPECT_TRUE(filters.Accept(L"anything"));
}

// The sets as the filter commands hand them over, compiled beforehand: used while they fit the
// list, compiled anew when the list changed meanwhile; and a change of the encoding takes the
// other set handed over, compiling nothing.
TEST_F(RegexFiltersTest, PreparedSetsAreUsedOnlyWhileTheyFitTheList)
{
    Use({{L"^a", A, R}}, File::ETextEncoding::eUtf8);
    auto all = filters.RegexForms();
    const auto added = File::CompileRegexForms(L"b$");
    all.push_back(added);
    const CFilters::TRegexSets prepared = File::CompileRegexSets(all);
    ASSERT_TRUE(prepared[0] && prepared[1]);
    filters.Remove(filters.GetAt(0));  // the list changed after the sets were made
    filters.AddRegex(added[0], A, added, prepared);
    EXPECT_TRUE(filters.Accept(L"xb"));
    EXPECT_FALSE(filters.Accept(L"bx"));
    ASSERT_NE(filters.MakeScreen(), nullptr);

    const auto caret = File::CompileRegexForms(L"^x");
    all = filters.RegexForms();
    all.push_back(caret);
    const CFilters::TRegexSets fitting = File::CompileRegexSets(all);
    filters.AddRegex(caret[0], A, caret, fitting);
    EXPECT_TRUE(filters.Accept(L"xb"));
    EXPECT_FALSE(filters.Accept(L"yb"));
    filters.SetEncoding(File::ETextEncoding::eBytes);
    EXPECT_EQ(filters.GetAt(1)->compiled, filters.GetAt(1)->forms[1]);
    EXPECT_TRUE(filters.Accept(L"xb"));
    EXPECT_FALSE(filters.Accept(L"yb"));

    // Removing with the sets of what stays.
    filters.Remove({filters.GetAt(0)}, File::CompileRegexSets(filters.RegexForms({filters.GetAt(0)})));
    EXPECT_TRUE(filters.Accept(L"xy"));
    EXPECT_FALSE(filters.Accept(L"yx"));
}

// A line on which PCRE2 gives up (its match limit: nested repeats that fail only after trying
// every split) holds no match, and why is told once until the list changes.
TEST_F(RegexFiltersTest, AnEngineThatGivesUpOnALineIsToldOnce)
{
    Use({{L"(a+)+b", N, R}}, File::ETextEncoding::eUtf8);
    const std::wstring pathological = std::wstring(40, L'a') + L"c ab";
    EXPECT_TRUE(filters.Accept(pathological)) << "a NOT filter that could not be decided";
    const std::wstring failure = filters.TakeMatchFailure();
    EXPECT_NE(failure.find(L"limit"), std::wstring::npos) << testing::PrintToString(failure);
    EXPECT_TRUE(filters.Accept(pathological));
    EXPECT_TRUE(filters.TakeMatchFailure().empty());
    EXPECT_FALSE(filters.Accept(L"xab")) << "other lines as ever";

    filters.AddRegex(File::CRegexPattern::Compile(L"x", true, File::ETextEncoding::eUtf8).pattern, N);
    filters.Accept(pathological);
    EXPECT_FALSE(filters.TakeMatchFailure().empty());
}

}  // namespace RegexFilterCases
