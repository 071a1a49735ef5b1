// The block comparison of the search in a UTF-16 file of either byte order: the letters UTF-8
// folds fold here too, by the unit and never by the byte, in both directions; checked by example,
// against the way highlights and filters match (a search of the block's folded slot text), and
// where the anchored scan gives up, with the scalar reference and every kernel each time.

#include "CaseFold.h"
#include "FindKernel.h"
#include "FindPattern.h"
#include "LineText.h"
#include "PatternText.h"
#include "SelfRepeatingLetters.h"
#include "Utf16Bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

// Named, since the tests of an area are compiled in batches.
namespace Utf16Search {

using File::CFindPattern;
using File::ETextEncoding;
using Way = CFindPattern::EDirection;

constexpr std::size_t kNoHit = CFindPattern::npos;
const ETextEncoding kOrders[] = {ETextEncoding::eUtf16Le, ETextEncoding::eUtf16Be};

const char* NameOf(ETextEncoding order)
{
    return order == ETextEncoding::eUtf16Be ? "BE" : "LE";
}

// One search of bytes[from, to) as it comes, a hit across two units included, checked against the
// scalar reference and every kernel.
std::size_t RawSearch(const CFindPattern& pattern, Way way, const std::vector<unsigned char>& block, std::size_t from,
                      std::size_t to)
{
    const unsigned char* start = block.data() + from;
    const std::size_t n = to - from;
    const std::size_t found = pattern.Search(start, n);
    EXPECT_EQ(found, pattern.SearchScalar(start, n));
#if defined(__x86_64__) || defined(__i386__)
    if (pattern.CanMatch() && pattern.Length() > 0) {
        using namespace File::FindKernel;
        const bool forward = way == Way::eForward;
        EXPECT_EQ((forward ? FindFirstSse2 : FindLastSse2)(pattern.Needle(), start, n, nullptr), found) << "sse2";
        if (__builtin_cpu_supports("avx2")) {
            EXPECT_EQ((forward ? FindFirstAvx2 : FindLastAvx2)(pattern.Needle(), start, n, nullptr), found) << "avx2";
        }
    }
#endif
    return found;
}

// The first (forward) or last hit at a unit boundary of bytes, which start at one, looked for on
// past the hits across two units as the search of a file does.
std::size_t SearchUnits(const std::wstring& text, Way way, const std::string& bytes, ETextEncoding order)
{
    std::vector<unsigned char> block(bytes.begin(), bytes.end());
    block.resize(bytes.size() + CFindPattern::kPadding, 0xEE);
    const CFindPattern pattern(text, way, order);
    const std::size_t length = pattern.Length();
    std::size_t from = 0;
    std::size_t to = bytes.size();
    for (;;) {
        const std::size_t at = RawSearch(pattern, way, block, from, to);
        if (at == kNoHit || length == 0 || (from + at) % 2 == 0)
            return at == kNoHit ? kNoHit : from + at;
        if (way == Way::eForward)
            from += at + 1;
        else
            to = from + at + length - 1;
        if (to < from + length)
            return kNoHit;
    }
}

struct TUnitRule {
    const char* name;
    std::wstring text;
    std::u16string block;
    std::size_t forward;  // in units
    std::size_t backward;
};

TEST(FindPatternUtf16, TheLettersOfTheFourBlocksFoldByTheUnitInBothOrdersAndDirections)
{
    const TUnitRule rules[] = {
        {"MULLER with umlaut finds Muller", L"M\u00DCLLER", u"x M\u00FCller y", 2, 2},
        {"munchen finds MUNCHEN", L"m\u00FCnchen", u"IN M\u00DCNCHEN", 3, 3},
        {"OSHIBKA finds Oshibka", L"\u041E\u0428\u0418\u0411\u041A\u0410",
         u"- \u041E\u0448\u0438\u0431\u043A\u0430 -", 2, 2},
        {"SIGMA finds final sigma and sigma", L"\u039F\u0394\u039F\u03A3",
         u"\u03BF\u03B4\u03BF\u03C2 \u03BF\u03B4\u03BF\u03C3", 0, 5},
        {"theta's four forms", L"\u03B8", u"\u0398\u03D1\u03F4", 0, 2},
        {"micro sign and Greek capital mu, under other high bytes", L"\u00B5", u"-\u039C", 1, 1},
        {"Y diaeresis across Latin-1 and Extended-A", L"\u0178", u"\u00FF", 0, 0},
        {"Ie with grave finds its lower case", L"\u0400", u"\u0450", 0, 0},
        {"folded letters at the text's and the block's start and end", L"\u00C4bc\u0429", u"\u00E4BC\u0449", 0, 0},
        {"a letter at the block's very end", L"\u0429", u"abcdefghijklmnopqrstuvwxyz0123456789\u0449", 36, 36},
        {"first forward, last backward", L"\u00FC", u"\u00DC-\u00FC-\u00DC", 0, 4},
        {"ASCII still folds", L"error", u"ERROR", 0, 0},
        {"a pair before a folded letter", L"\U0001F600\u00C9\u0416", u"x\U0001F600\u00E9\u0436", 1, 1},
        {"a folded letter before a pair", L"\u00E9\U0001F600", u"\u00C9\u00C9\U0001F600", 1, 1},
        {"a pair is found whole, not by its first half", L"\U0001F600", u"\U0001F640\U0001F600", 2, 2},
        {"s with caron is not L with stroke, whose low byte reads as 'A'", L"\u0161", u"\u0141\u0142", kNoHit, kNoHit},
        {"U+6100 is not U+4100, whose high byte reads as 'A'", L"\u6100", u"\u4100", kNoHit, kNoHit},
        {"the bytes of a letter across two units are no hit", L"\u0160", u"\u6101\u6101", kNoHit, kNoHit},
        {"e acute is not e", L"\u00E9", u"e", kNoHit, kNoHit},
        {"capital I with dot stands", L"\u0130", u"i", kNoHit, kNoHit},
        {"long s stands", L"\u017F", u"s", kNoHit, kNoHit},
        {"CJK as its units", L"\u65E5\u672C", u"ab\u65E5\u672C", 2, 2},
        {"a lone surrogate matches nothing", std::wstring(1, static_cast<wchar_t>(0xD800)), u"\xD800", kNoHit, kNoHit},
        {"empty text", L"", u"\u00DC", 0, 1},
    };
    for (ETextEncoding order : kOrders) {
        for (const TUnitRule& rule : rules) {
            SCOPED_TRACE(std::string(rule.name) + " " + NameOf(order));
            const std::string bytes = TestSupport::Utf16Bytes(rule.block, order);
            const auto inBytes = [](std::size_t unit) { return unit == kNoHit ? kNoHit : 2 * unit; };
            EXPECT_EQ(SearchUnits(rule.text, Way::eForward, bytes, order), inBytes(rule.forward));
            EXPECT_EQ(SearchUnits(rule.text, Way::eBackward, bytes, order), inBytes(rule.backward));
        }
    }
}

TEST(FindPatternUtf16, AMatchIsAsLongAsTheTextInUnits)
{
    for (ETextEncoding order : kOrders) {
        EXPECT_EQ(CFindPattern(L"M\u00DCLLER", Way::eForward, order).Length(), 12u);
        EXPECT_EQ(CFindPattern(L"\u03A3\U0001F600", Way::eBackward, order).Length(), 6u);
    }
}

// Random blocks of letters with several case forms, units whose bytes read as ASCII letters in
// either half, CJK and a pair, searched for texts of the same characters in random case: the
// first and last hit at a unit boundary are where the block's folded slot text holds the text.
TEST(FindPatternUtf16, AgreesWithTheFoldedSlotText)
{
    const std::wstring characters = L"aAzZ \u00DC\u00FC\u00DF\u03A3\u03C3\u03C2\u0398\u03D1\u03F4\u0400\u0450"
                                    L"\u0420\u0440\u0141\u0142\u0160\u0161\u0178\u00FF\u00B5\u039C\u4100\u6100"
                                    L"\u4161\u6141\u65E5\U0001F600";
    std::mt19937 random(1616);
    auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    for (ETextEncoding order : kOrders) {
        for (int round = 0; round < 1500; ++round) {
            std::wstring text(1 + pick(4), L'a');
            for (wchar_t& c : text)
                c = characters[pick(characters.size())];
            std::wstring block;
            const std::size_t count = pick(120);
            for (std::size_t i = 0; i < count; ++i) {
                // Now and then the text itself in random case, so that there are hits to find.
                if (pick(25) == 0) {
                    for (wchar_t c : text) {
                        const std::wstring forms = File::CaseFormsOf(c);
                        block += forms[pick(forms.size())];
                    }
                }
                block += characters[pick(characters.size())];
            }
            // The block's slots as a line holds them (LineText.h), then folded.
            const std::string bytes = File::PatternBytes(block, order).bytes;
            std::wstring slots;
            for (wchar_t c : block) {
                slots += c;
                slots.append(c >= 0x10000 ? 3 : 1, File::kFollowingByte);
            }
            ASSERT_EQ(slots.size(), bytes.size());
            File::FoldSlotText(slots, order);
            const std::wstring wanted = File::FoldedPatternSlots(text, order);
            SCOPED_TRACE("round " + std::to_string(round) + " " + NameOf(order));
            const std::size_t first = slots.find(wanted);
            const std::size_t last = slots.rfind(wanted);
            ASSERT_EQ(SearchUnits(text, Way::eForward, bytes, order), first == std::wstring::npos ? kNoHit : first);
            ASSERT_EQ(SearchUnits(text, Way::eBackward, bytes, order), last == std::wstring::npos ? kNoHit : last);
        }
    }
}

// A text that repeats letters with case forms over a block that repeats them in the other case:
// the anchored scan gives up and the block is finished over its folded units, with the same
// answers as the reference, at either alignment of the units in the block.
TEST(FindPatternUtf16, SelfRepeatingTextsWithCaseFormsAreFoundAfterTheScanGivesUp)
{
    const TestSupport::TSelfRepeatingLetters repeating = TestSupport::SelfRepeatingLetters();
    const std::wstring& text = repeating.text;
    const std::wstring& repeats = repeating.run;
    const std::size_t kLetters = TestSupport::TSelfRepeatingLetters::kLetters;
    const std::wstring planted = repeats.substr(0, kLetters) + L"!";
    for (ETextEncoding order : kOrders) {
        SCOPED_TRACE(NameOf(order));
        const auto bytesOf = [&](const std::wstring& units) { return File::PatternBytes(units, order).bytes; };
        for (const std::string& before : {std::string(), std::string(1, '\x01')}) {
            const std::size_t skew = before.size();
            const std::size_t late = skew + 2 * (repeats.size() - kLetters);
            const std::string tail = before + bytesOf(repeats + L"!");
            const std::string head = before + bytesOf(planted + repeats);
            const std::string none = before + bytesOf(repeats);
            std::vector<unsigned char> block;
            for (const auto& [bytes, forward, backward] : {std::tuple{tail, late, late},
                                                           std::tuple{head, skew, skew},
                                                           std::tuple{none, kNoHit, kNoHit}}) {
                block.assign(bytes.begin(), bytes.end());
                block.resize(bytes.size() + CFindPattern::kPadding, 0xEE);
                const CFindPattern first(text, Way::eForward, order);
                const CFindPattern last(text, Way::eBackward, order);
                EXPECT_EQ(RawSearch(first, Way::eForward, block, 0, bytes.size()), forward);
                EXPECT_EQ(RawSearch(last, Way::eBackward, block, 0, bytes.size()), backward);
            }
        }
    }

    // Random texts of a few repeated units over blocks of the same units at a random alignment,
    // with the text planted now and then in other case forms.
    const std::wstring letters = L"aA\u00DC\u00FC\u0428\u0448\u03A3\u03C2\u03C3\u6141";
    std::mt19937 random(99);
    auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    for (int round = 0; round < 200; ++round) {
        const ETextEncoding order = kOrders[pick(2)];
        const std::size_t lengths[] = {17, 33, 100, 2048};
        const std::size_t length = lengths[pick(std::size(lengths))];
        std::wstring piece(1 + pick(4), L'a');
        for (wchar_t& c : piece)
            c = letters[pick(letters.size())];
        std::wstring unitsOfText;
        while (unitsOfText.size() < length)
            unitsOfText += piece;
        unitsOfText.resize(length);
        if (pick(2))
            unitsOfText[pick(length)] = letters[pick(letters.size())];
        std::wstring units;
        const std::size_t size = pick(3 * length + 1500);
        while (units.size() < size) {
            if (pick(40) == 0) {
                for (wchar_t c : unitsOfText) {
                    const std::wstring forms = File::CaseFormsOf(c);
                    units += forms[pick(forms.size())];
                }
            } else {
                units += piece;
            }
        }
        const std::string bytes = std::string(pick(2), '\x01') + File::PatternBytes(units, order).bytes;
        std::vector<unsigned char> block(bytes.begin(), bytes.end());
        block.resize(bytes.size() + CFindPattern::kPadding, 0xEE);
        SCOPED_TRACE("round " + std::to_string(round) + " " + NameOf(order));
        for (Way way : {Way::eForward, Way::eBackward})
            RawSearch(CFindPattern(unitsOfText, way, order), way, block, 0, bytes.size());
    }
}

}  // namespace Utf16Search
