// The block comparison of the search in a UTF-8 file against the way highlights and filters
// match (a search of the block's folded slot text), with every kernel; its rules by example are
// in FindPatternTest.cpp.

#include "CaseFold.h"
#include "FindKernel.h"
#include "FindPattern.h"
#include "LineText.h"
#include "PatternText.h"
#include "SelfRepeatingLetters.h"
#include "Utf8Slots.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using File::CFindPattern;
using File::ETextEncoding;
using Way = CFindPattern::EDirection;

constexpr std::size_t kNoHit = CFindPattern::npos;

// The search of bytes in a UTF-8 file, checked against the scalar reference and every kernel.
std::size_t SearchUtf8(const std::wstring& text, Way way, const std::string& bytes)
{
    std::vector<unsigned char> block(bytes.begin(), bytes.end());
    block.resize(bytes.size() + CFindPattern::kPadding, 0xBF);
    const CFindPattern pattern(text, way, ETextEncoding::eUtf8);
    const std::size_t found = pattern.Search(block.data(), bytes.size());
    EXPECT_EQ(found, pattern.SearchScalar(block.data(), bytes.size()));
#if defined(__x86_64__) || defined(__i386__)
    if (pattern.CanMatch() && pattern.Length() > 0) {
        using namespace File::FindKernel;
        const bool forward = way == Way::eForward;
        const std::size_t sse2 = (forward ? FindFirstSse2 : FindLastSse2)(pattern.Needle(), block.data(), bytes.size(),
                                                                         nullptr);
        EXPECT_EQ(sse2, found) << "sse2";
    }
#endif
    return found;
}

TEST(FindPatternUtf8, AMatchIsAsLongAsTheTextInUtf8)
{
    EXPECT_EQ(CFindPattern(L"M\u00DCLLER", Way::eForward, ETextEncoding::eUtf8).Length(), 7u);
    EXPECT_EQ(CFindPattern(L"\u65E5", Way::eBackward, ETextEncoding::eUtf8).Length(), 3u);
    EXPECT_EQ(CFindPattern(L"M\u00DCLLER", Way::eForward, ETextEncoding::eBytes).Length(), 6u);
}

// One piece of a generated block: a character (its UTF-8 bytes, its slots) or a stray byte,
// which a UTF-8 line shows as one dot.
struct TUtf8Piece {
    std::string bytes;
    std::wstring slots;
};

TUtf8Piece Utf8PieceOf(wchar_t c)
{
    TUtf8Piece piece;
    piece.bytes = File::PatternBytes(std::wstring(1, c), ETextEncoding::eUtf8).bytes;
    piece.slots = TestSupport::Utf8Slots(std::wstring(1, c));
    return piece;
}

// Random blocks of letters with several case forms (some of whose bytes agree in all but a bit
// or two with other letters'), stray bytes and CJK, searched for texts of the same letters in
// random case: the search must agree with a search of the block's folded slot text, which is
// how highlights and filters match.
TEST(FindPatternUtf8, AgreesWithTheFoldedSlotText)
{
    const std::wstring letters = L"aAzZ \u00DC\u00FC\u00DF\u03A3\u03C3\u03C2\u03E2\u0398\u03D1\u03F4\u0400\u0450"
                                 L"\u0420\u0440\u013F\u0140\u0178\u00FF\u00B5\u039C\u65E5";
    std::vector<TUtf8Piece> pieces;
    for (wchar_t c : letters)
        pieces.push_back(Utf8PieceOf(c));
    // Never a continuation byte after a leading one: the slot form below would be wrong.
    pieces.push_back({"\x80", std::wstring(1, File::kMiddleDot)});
    pieces.push_back({"\xFF", std::wstring(1, File::kMiddleDot)});

    std::mt19937 random(4242);
    auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    for (int round = 0; round < 3000; ++round) {
        std::wstring text(1 + pick(4), L'a');
        for (wchar_t& c : text)
            c = letters[pick(letters.size())];
        std::string bytes;
        std::wstring slots;
        const std::size_t count = pick(160);
        for (std::size_t i = 0; i < count; ++i) {
            // Now and then the text itself in random case, so that there are hits to find.
            if (pick(30) == 0) {
                for (wchar_t c : text) {
                    const std::wstring forms = File::CaseFormsOf(c);
                    const TUtf8Piece piece = Utf8PieceOf(forms[pick(forms.size())]);
                    bytes += piece.bytes;
                    slots += piece.slots;
                }
            }
            const TUtf8Piece& piece = pieces[pick(pieces.size())];
            bytes += piece.bytes;
            slots += piece.slots;
        }
        ASSERT_EQ(slots.size(), bytes.size());
        File::FoldCaseInPlace(slots);
        const std::wstring wanted = File::FoldedPatternSlots(text, ETextEncoding::eUtf8);
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t first = slots.find(wanted);
        const std::size_t last = slots.rfind(wanted);
        ASSERT_EQ(SearchUtf8(text, Way::eForward, bytes), first == std::wstring::npos ? kNoHit : first);
        ASSERT_EQ(SearchUtf8(text, Way::eBackward, bytes), last == std::wstring::npos ? kNoHit : last);
    }
}

// A text that repeats a letter with case forms over a block that repeats it in the other case:
// the anchored scan gives up and the block is finished over a folded copy, with the same answer.
TEST(FindPatternUtf8, SelfRepeatingTextsWithCaseFormsAreFoundAfterTheScanGivesUp)
{
    const TestSupport::TSelfRepeatingLetters letters = TestSupport::SelfRepeatingLetters();
    const std::wstring& text = letters.text;
    const std::string repeats = File::PatternBytes(letters.run, ETextEncoding::eUtf8).bytes;
    const std::string planted = repeats.substr(0, 80) + "!";
    EXPECT_EQ(SearchUtf8(text, Way::eForward, repeats + "!"), repeats.size() - 80);
    EXPECT_EQ(SearchUtf8(text, Way::eBackward, repeats + "!"), repeats.size() - 80);
    EXPECT_EQ(SearchUtf8(text, Way::eForward, planted + repeats), 0u);
    EXPECT_EQ(SearchUtf8(text, Way::eBackward, planted + repeats), 0u);
    EXPECT_EQ(SearchUtf8(text, Way::eForward, repeats), kNoHit);
    EXPECT_EQ(SearchUtf8(text, Way::eBackward, repeats), kNoHit);
}

}  // namespace
