// The filter set's line test: the left-to-right walk with early exits, ASCII-only folding (and
// the four alphabets' in UTF-8), the option that drops lines without tracing (with its own stamp
// reader), and sets of many filters or long texts.

#include "FilterScreen.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "LineText.h"
#include "TraceStamp.h"
#include "Utf8Slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace {

struct TFilterSpec {
    const wchar_t* text;
    int type;
};

class FiltersTest : public ::testing::Test {
protected:
    void SetUp() override { filters.Reset(); }
    void TearDown() override { filters.Reset(); }

    void Use(const std::vector<TFilterSpec>& list)
    {
        filters.Reset();
        for (const TFilterSpec& spec : list)
            filters.Add(spec.text, spec.type);
        filters.SetEnabled(true);
    }

    struct TCase {
        std::vector<TFilterSpec> list;
        const wchar_t* line;
        bool accepted;
    };
    // The line as a line of the encoding holds it.
    static std::wstring SlotsOf(const std::wstring& line, File::ETextEncoding encoding)
    {
        if (encoding == File::ETextEncoding::eUtf8)
            return TestSupport::Utf8Slots(line);
        if (!File::IsUtf16(encoding))
            return line;
        std::wstring slots;
        for (wchar_t c : line) {
            slots += c;
            slots.append(c >= 0x10000 ? 3 : 1, File::kFollowingByte);
        }
        return slots;
    }
    // Each case's list in the encoding, its line as a line of that encoding holds it.
    template <std::size_t N>
    void ExpectAccepted(const TCase (&cases)[N], File::ETextEncoding encoding)
    {
        for (const TCase& c : cases) {
            Use(c.list);
            filters.SetEncoding(encoding);
            std::wstring list;
            for (const TFilterSpec& spec : c.list)
                list += std::wstring(L"[") + spec.text + L"/" + std::to_wstring(spec.type) + L"]";
            const std::wstring line = SlotsOf(c.line, encoding);
            const std::wstring before = line;
            EXPECT_EQ(filters.Accept(line), c.accepted) << "list " << testing::PrintToString(list)
                                                        << " line " << testing::PrintToString(line);
            EXPECT_EQ(line, before);  // the caller's text is never changed
        }
    }

    CFrameworkLockGuard lock;  // every call on the set is made with the lock held
    CFilters& filters = CFilters::Instance();
};

constexpr int A = CFilters::eAnd;
constexpr int O = CFilters::eOr;
constexpr int N = CFilters::eNot;

TEST_F(FiltersTest, MixedListsAreWalkedLeftToRightWithEarlyExits)
{
    const TCase cases[] = {
        // OR a, AND b: the OR decides at once; without a the AND decides.
        {{{L"a", O}, {L"b", A}}, L"xax", true},
        {{{L"a", O}, {L"b", A}}, L"xbx", true},
        {{{L"a", O}, {L"b", A}}, L"xyz", false},
        // NOT x, OR y: the OR looked at last leaves false; x rejects at once.
        {{{L"x", N}, {L"y", O}}, L"abc", false},
        {{{L"x", N}, {L"y", O}}, L"aya", true},
        {{{L"x", N}, {L"y", O}}, L"xy", false},
        // AND b, OR a rejects a line with b but not a; the other order accepts it.
        {{{L"b", A}, {L"a", O}}, L"b", false},
        {{{L"a", O}, {L"b", A}}, L"b", true},
        // Lists of one type.
        {{{L"a", A}, {L"b", A}}, L"ab", true},
        {{{L"a", A}, {L"b", A}}, L"a", false},
        {{{L"a", O}, {L"b", O}}, L"b", true},
        {{{L"a", O}, {L"b", O}}, L"c", false},
        {{{L"a", N}, {L"b", N}}, L"c", true},
        {{{L"a", N}, {L"b", N}}, L"cb", false},
        // Case: A to Z fold, nothing else does.
        {{{L"Error", A}}, L"ERROR here", true},
        {{{L"Error", A}}, L"some eRRor", true},
        {{{L"\u00C9t\u00E9", A}}, L"\u00C9T\u00C9", false},
        {{{L"\u00C9t\u00E9", A}}, L"\u00C9t\u00E9", true},
        {{{L"\u00C9", A}}, L"\u00E9", false},
        // An empty text is in every line.
        {{{L"", A}}, L"anything", true},
        {{{L"", O}, {L"z", A}}, L"anything", true},
        {{{L"", N}}, L"anything", false},
        {{{L"", N}}, L"", false},
        // A percent sign is a character like any other.
        {{{L"%s%d", A}}, L"got %S%D here", true},
        {{{L"%s%d", A}}, L"got 5 here", false},
        {{{L"100%", O}, {L"x", A}}, L"100% done", true},
        // A type outside 0..2 is passed over.
        {{{L"q", 7}}, L"abc", true},
        {{{L"q", 7}, {L"b", A}}, L"abc", true},
    };
    ExpectAccepted(cases, File::ETextEncoding::eBytes);
}

TEST_F(FiltersTest, SwitchesAndListChangesDecideWhatIsLookedAt)
{
    filters.Add(L"Keep", A);
    EXPECT_EQ(filters.GetAt(0)->text, L"keep");
    EXPECT_TRUE(filters.GetAt(0)->active);
    // Filtering off: every line passes.
    EXPECT_TRUE(filters.Accept(L"other"));
    filters.SetEnabled(true);
    EXPECT_FALSE(filters.Accept(L"other"));
    // All filters inactive: every line passes.
    filters.SetActive(filters.GetAt(0), false);
    EXPECT_FALSE(filters.AnyActive());
    EXPECT_TRUE(filters.Accept(L"other"));
    filters.SetActive(filters.GetAt(0), true);

    filters.Add(L"b", N);
    filters.Add(L"c", O);
    CFilters::Filter* middle = filters.GetAt(1);
    filters.Remove(middle);
    ASSERT_EQ(filters.GetCount(), 2);
    EXPECT_EQ(filters.GetAt(0)->text, L"keep");
    EXPECT_EQ(filters.GetAt(1)->text, L"c");
    filters.Remove(nullptr);  // not in the list: nothing happens
    EXPECT_EQ(filters.GetCount(), 2);

    // Deleting every filter leaves filtering on, and every line passes.
    filters.Remove(filters.GetAt(0));
    filters.Remove(filters.GetAt(0));
    EXPECT_TRUE(filters.Enabled());
    EXPECT_TRUE(filters.Accept(L"other"));

    // RemoveAll also clears the option but leaves `enabled`.
    filters.Add(L"x", A);
    filters.SetFilterOutLinesWithoutTracing(true);
    filters.RemoveAll();
    EXPECT_TRUE(filters.IsEmpty());
    EXPECT_FALSE(filters.FilterOutLinesWithoutTracing());
    EXPECT_TRUE(filters.Enabled());
    EXPECT_EQ(filters.GetAt(0), nullptr);
}

TEST_F(FiltersTest, EveryChangeThatCanChangeAnAnswerMakesOldScreensStale)
{
    filters.Add(L"a", A);
    EXPECT_EQ(filters.MakeScreen(), nullptr);  // filtering off: nothing to rule out
    filters.SetEnabled(true);
    auto screen = filters.MakeScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsCurrent());
    filters.SetActive(filters.GetAt(0), false);
    EXPECT_FALSE(screen->IsCurrent());
    EXPECT_EQ(filters.MakeScreen(), nullptr);  // no active filter
    filters.SetActive(filters.GetAt(0), true);
    screen = filters.MakeScreen();
    filters.Add(L"b", O);
    EXPECT_FALSE(screen->IsCurrent());
    screen = filters.MakeScreen();
    filters.Remove(filters.GetAt(1));
    EXPECT_FALSE(screen->IsCurrent());
    screen = filters.MakeScreen();
    filters.SetEnabled(false);
    EXPECT_FALSE(screen->IsCurrent());
}

// With the option on and no filters, only the time-stamp rule decides.
TEST_F(FiltersTest, LinesWithoutTracingAreRejectedByTheStampRule)
{
    struct TCase {
        const wchar_t* line;
        bool accepted;
    };
    const TCase cases[] = {
        {L"2013-05-06 07:08:09", false},
        {L"2013-05-06 07:08:09.123", false},
        {L"2013-05-06 07:08:09.123 [123456789]", false},
        {L"", false},
        {L" \t  \t", false},
        {L"  2013-05-06 07:08:09.123   ", false},
        // A blank in the pattern matches any white space, none included.
        {L"2013-05-0607:08:09", false},
        {L"2013-05-06\t07:08:09", false},
        {L"2013-05-06 07:08:09.123[123456789]", false},
        // A number may have white space and a sign before it; fewer digits than the width do.
        {L"2013-5-6 7:8:9", false},
        {L"2013- 5- 6 7:+8:9", false},
        // The third form ends at its closing bracket, whatever the thread id's length.
        {L"2013-05-06 07:08:09.123 [1234]", false},
        {L"2013-05-06 07:08:09.123 [1234] x", true},
        {L"2013-05-06 07:08:09.123 [123456789] x", true},
        {L"2013-05-06 07:08:09.123 [1234]    \t", false},
        // No closing bracket: the stamp ends with its thread id.
        {L"2013-05-06 07:08:09.123 [1234", false},
        // A width caps the digits read: five digits of year are no stamp.
        {L"20130-05-06 07:08:09", true},
        {L"2013-005-06 07:08:09", true},
        {L"2013-05-06 07:08:09.1234", true},
        // A thread id too large for an int is no match, so the line keeps its text.
        {L"2013-05-06 07:08:09.123 [99999999999]", true},
        {L"2013-05-06 07:08:09.123 [2147483647]", false},
        {L"2013-05-06 07:08:09.123 [-2147483648]", false},
        {L"2013-05-06 07:08:09.123 [2147483648]", true},
        // Stamps followed by text, text before a stamp, and no stamp at all.
        {L"2013-05-06 07:08:09 x", true},
        {L"2013-05-06 07:08:09.123 x", true},
        {L"x 2013-05-06 07:08:09", true},
        {L"2013-05-06 07:08", true},
        {L"hello", true},
        {L"\u00B7", true},
    };
    filters.SetEnabled(true);
    filters.SetFilterOutLinesWithoutTracing(true);
    for (const TCase& c : cases) {
        EXPECT_EQ(filters.Accept(c.line), c.accepted) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(IsLineWithoutTracing(c.line), !c.accepted) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST_F(FiltersTest, WithTheOptionOnTextsAreLookedForInTheTrimmedLine)
{
    Use({{L" x", N}});
    EXPECT_FALSE(filters.Accept(L" x"));
    filters.SetFilterOutLinesWithoutTracing(true);
    EXPECT_TRUE(filters.Accept(L" x"));
    EXPECT_FALSE(filters.Accept(L"2013-05-06 07:08:09"));
    // The option off again with filters left: the list alone decides.
    filters.SetFilterOutLinesWithoutTracing(false);
    EXPECT_TRUE(filters.Accept(L"2013-05-06 07:08:09"));
}

TEST_F(FiltersTest, ThousandsOfFiltersAndLongTexts)
{
    // Five thousand NOT filters that a line lacks, then one it holds.
    std::vector<TFilterSpec> list;
    std::vector<std::wstring> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back(L"absent-" + std::to_wstring(i));
    for (const std::wstring& text : texts)
        list.push_back({text.c_str(), N});
    Use(list);
    EXPECT_TRUE(filters.Accept(L"an ordinary trace line"));
    filters.Add(L"ORDINARY", N);
    EXPECT_FALSE(filters.Accept(L"an ordinary trace line"));
    EXPECT_EQ(filters.GetCount(), 5001);

    // A text of 4096 characters matches a line that holds it in other case, and no line that
    // holds all but its last character.
    std::wstring longText;
    for (int i = 0; i < 4096; ++i)
        longText += static_cast<wchar_t>(L'a' + i % 26);
    std::wstring upper = longText;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(c - L'a' + L'A');
    Use({{longText.c_str(), A}});
    EXPECT_TRUE(filters.Accept(L"head " + upper + L" tail"));
    EXPECT_FALSE(filters.Accept(L"head " + upper.substr(0, 4095) + L" tail"));
}

// In UTF-8 and UTF-16 files alike the filters fold the letters of four alphabets, in texts to
// keep and to leave out, at a line's ends too, and match other characters as they stand, a
// pair's character included.
TEST_F(FiltersTest, InUtf8AndUtf16FilesTheLettersOfFourAlphabetsFold)
{
    const TCase cases[] = {
        {{{L"M\u00DCLLER", A}}, L"Herr M\u00FCller", true},
        {{{L"m\u00FCnchen", A}}, L"IN M\u00DCNCHEN", true},
        {{{L"m\u00FCnchen", A}}, L"IN M\u00FCNCHEN", true},
        {{{L"M\u00DCLLER", A}}, L"Herr Muller", false},
        {{{L"\u041E\u0428\u0418\u0411\u041A\u0410", N}}, L"\u043E\u0448\u0438\u0431\u043A\u0430: disk", false},
        {{{L"\u041E\u0428\u0418\u0411\u041A\u0410", N}}, L"\u043E\u0448\u0438\u0431\u043A: disk", true},
        {{{L"\u041E\u0428\u0418\u0411\u041A\u0410", A}}, L"\u041E\u0448\u0438\u0431\u043A\u0430", true},
        {{{L"\u039F\u0394\u039F\u03A3", O}, {L"x", A}}, L"\u03BF\u03B4\u03BF\u03C2", true},
        {{{L"\u00C9t\u00C9", N}, {L"y", O}}, L"\u00E9T\u00E9 y", false},
        {{{L"stra\u00DFe", A}}, L"STRASSE", false},
        {{{L"\u0130", A}}, L"i", false},
        {{{L"\u65E5\u672C", A}}, L"in \u65E5\u672C now", true},
        {{{L"\u65E5", N}}, L"in \u65E5\u672C now", false},
        {{{L"\U0001F600 \u00FC", A}}, L"done \U0001F600 \u00DC", true},
        {{{L"Error", A}}, L"some eRRor", true},
    };
    for (File::ETextEncoding encoding :
         {File::ETextEncoding::eUtf8, File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        ExpectAccepted(cases, encoding);
    }
    // A lone byte that the line shows as a dot is no letter's slot.
    Use({{L"\u00FC", A}});
    filters.SetEncoding(File::ETextEncoding::eUtf8);
    EXPECT_FALSE(filters.Accept(std::wstring{L'\u00FC', File::kMiddleDot}));
}

TEST_F(FiltersTest, TheEncodingDecidesHowTheTextsMatchAndMakesScreensStale)
{
    Use({{L"M\u00DCLLER", A}});
    EXPECT_EQ(filters.GetAt(0)->text, L"m\u00DCller");  // shown lower-cased A to Z only
    const std::wstring line = TestSupport::Utf8Slots(L"Herr M\u00FCller");
    EXPECT_FALSE(filters.Accept(line));
    auto screen = filters.MakeScreen();
    filters.SetEncoding(File::ETextEncoding::eUtf8);
    EXPECT_FALSE(screen->IsCurrent());
    EXPECT_TRUE(filters.Accept(line));
    screen = filters.MakeScreen();
    filters.SetEncoding(File::ETextEncoding::eUtf8);  // no change: the screen stays current
    EXPECT_TRUE(screen->IsCurrent());
    filters.Add(L"HERR", A);  // a filter added in UTF-8 is matched by its rule
    EXPECT_TRUE(filters.Accept(line));
    filters.SetEncoding(File::ETextEncoding::eBytes);
    EXPECT_FALSE(filters.Accept(line));
}

}  // namespace

namespace {

// The stamp reader fills as many fields as the C library's formatted input does, on texts where
// that input is defined (no number beyond an int): random texts of digits, signs, the pattern's
// literals and white space.
TEST(TraceStampReader, FillsTheFieldsThatFormattedInputFills)
{
    const wchar_t* const patterns[] = {L"%04d-%02d-%02d %02d:%02d:%02d",
                                       L"%04d-%02d-%02d %02d:%02d:%02d.%03d",
                                       L"%04d-%02d-%02d %02d:%02d:%02d.%03d [%d]"};
    const wchar_t alphabet[] = L"0123456789012345678901234567890123456789-:. \t[]+x";
    std::mt19937 random(17);
    std::vector<std::wstring> texts = {L"2013-05-06 07:08:09.123 [123456789]", L"", L"  ", L"2013-05-06 07:08:09.123 [-12]",
                                       L"+201-+5- 6 7:8:9", L"2013-05-06  07:08:09.12 [ 7]"};
    for (int i = 0; i < 20000; ++i) {
        std::wstring text = L"2013-05-06 07:08:09.123 [12345]";
        // A few random edits of a stamp reach every field; some texts are wholly random.
        if (i % 4 == 0) {
            text.clear();
            const int length = static_cast<int>(random() % 40);
            for (int k = 0; k < length; ++k)
                text += alphabet[random() % (std::size(alphabet) - 1)];
        } else {
            for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !text.empty(); --edits) {
                const std::size_t at = random() % text.size();
                const wchar_t c = alphabet[random() % (std::size(alphabet) - 1)];
                switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: text.erase(at, 1); break;
                }
            }
        }
        texts.push_back(text);
    }
    for (const std::wstring& text : texts) {
        // Runs of more than nine digits could leave the range of an int, where the C library's
        // answer is not defined.
        int run = 0, longest = 0;
        for (wchar_t c : text) {
            run = (c >= L'0' && c <= L'9') ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest > 9)
            continue;
        for (int form = 0; form < 3; ++form) {
            int f[8] = {};
            const int filled = std::swscanf(text.c_str(), patterns[form], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
            std::size_t end = 0;
            EXPECT_EQ(ScanTraceStamp(text, form, end), std::max(filled, 0))
                << "form " << form << " text " << testing::PrintToString(text);
        }
    }
}

}  // namespace
