// The block comparison of the search: the folding rules of each direction and encoding, and every
// vector kernel against the one-position-at-a-time reference on blocks full of case, blank and
// boundary traps.
#include "FindKernel.h"
#include "FindPattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using File::CFindPattern;
using namespace std::string_literals;
using Direction = CFindPattern::EDirection;

namespace {

std::size_t SearchIn(const std::wstring& text, Direction direction, const std::string& bytes,
                     File::ETextEncoding encoding = File::ETextEncoding::eBytes)
{
    std::vector<unsigned char> block(bytes.begin(), bytes.end());
    block.resize(bytes.size() + CFindPattern::kPadding, 0xEE);
    const CFindPattern pattern(text, direction, encoding);
    const std::size_t vector = pattern.Search(block.data(), bytes.size());
    EXPECT_EQ(vector, pattern.SearchScalar(block.data(), bytes.size()));
    return vector;
}

constexpr std::size_t npos = CFindPattern::npos;

struct TRule {
    const char* name;
    std::wstring text;
    std::string block;
    std::size_t forward;
    std::size_t backward;
};

template <std::size_t N>
void ExpectRules(const TRule (&rules)[N], File::ETextEncoding encoding)
{
    for (const TRule& rule : rules) {
        SCOPED_TRACE(rule.name);
        EXPECT_EQ(SearchIn(rule.text, Direction::eForward, rule.block, encoding), rule.forward);
        EXPECT_EQ(SearchIn(rule.text, Direction::eBackward, rule.block, encoding), rule.backward);
    }
}

TEST(FindPattern, FoldingAndByteRulesOfEachDirection)
{
    const TRule rules[] = {
        {"error finds ERROR", L"error", "an ERROR here", 3, 3},
        {"ERROR finds error", L"ERROR", "an error here", 3, 3},
        {"only A..Z fold: e-acute stays (forward both are blanks)", L"\u00c9", "\xe9", 0, npos},
        {"a b finds a TAB b forward only", L"a b", "a\tb", 0, npos},
        {"space matches NUL forward only", L"x y", "x\0y"s, 0, npos},
        {"space matches DEL and high bytes forward only", L"y x", "y\x7fx y\xffx"s, 0, npos},
        {"CR and LF are not blanks", L"a b", "a\rb a\nb", npos, npos},
        {"non-ASCII text is a blank forward, itself backward", L"\u00e9", "\xe9", 0, 0},
        {"a TAB in the text is a blank forward, itself backward", L"a\tb", "a b a\tb", 0, 4},
        {"every byte the forward rule maps, in the text", L"x\u00e9\x01\x7fy", "x\t \xffy x\xe9\x01\x7fy", 0, 6},
        {"a character the code page lacks never matches '?'", L"a\u4e2db", "a?b", npos, npos},
        {"'?' itself matches", L"a?b", "a?b", 0, 0},
        {"first forward, last backward", L"ab", "ab-AB-ab", 0, 6},
        {"overlapping occurrences", L"aa", "aaa", 0, 1},
        {"NUL does not hide the rest", L"tail", "\0\0head\0tail"s, 7, 7},
        {"empty text: at the start forward, at the end backward", L"", "abc", 0, 3},
        {"longer than the block", L"abcd", "abc", npos, npos},
        {"bracket is not a letter", L"[", "{", npos, npos},
    };
    ExpectRules(rules, File::ETextEncoding::eBytes);
}

// In a UTF-8 file the text is its UTF-8 bytes, and case folds for ASCII and for the letters
// FoldCase folds, by the character, alike in both directions.
TEST(FindPattern, Utf8TextsFoldEveryLetterOfTheFourBlocksInBothDirections)
{
    const TRule rules[] = {
        {"MULLER with umlaut finds Muller", L"M\u00DCLLER", "x M\xC3\xBCller y", 2, 2},
        {"munchen finds MUNCHEN", L"m\u00FCnchen", "IN M\xC3\x9CNCHEN", 3, 3},
        {"OSHIBKA finds Oshibka", L"\u041E\u0428\u0418\u0411\u041A\u0410",
         "- \xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 -", 2, 2},
        {"Er finds er under another lead byte", L"\u0420", "\xD1\x80", 0, 0},
        {"Ie with grave finds its lower case", L"\u0400", "\xD1\x90", 0, 0},
        {"L middle dot across two lead bytes", L"\u013F", "\xC5\x80", 0, 0},
        {"SIGMA finds final sigma and sigma", L"\u039F\u0394\u039F\u03A3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 "
                                                                           "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83",
         0, 9},
        {"Y diaeresis finds y diaeresis in Latin-1", L"\u0178", "\xC3\xBF", 0, 0},
        {"first forward, last backward", L"\u00FC", "\xC3\x9C-\xC3\xBC-\xC3\x9C", 0, 6},
        {"ASCII still folds", L"error", "ERROR", 0, 0},
        {"a letter that shares the anchors' bits is no form", L"\u03A3", "\xCF\xA2", npos, npos},
        {"e acute is not e", L"\u00E9", "e", npos, npos},
        {"sharp s is not ss", L"stra\u00DFe", "STRASSE", npos, npos},
        {"capital I with dot stands", L"\u0130", "i", npos, npos},
        {"CJK as its bytes", L"\u65E5\u672C", "ab\xE6\x97\xA5\xE6\x9C\xAC", 2, 2},
        {"emoji as its bytes", L"\U0001F600", "\xF0\x9F\x98\x80", 0, 0},
        {"a blank is only a space in UTF-8", L"a b", "a\x01" "b a\tb", npos, npos},
        {"a TAB is a TAB", L"a\tb", "a b a\tb", 4, 4},
        {"a middle dot is its own character", L"\u00B7", "\x01\xC2\xB7", 1, 1},
        {"a lone surrogate matches nothing", std::wstring(1, static_cast<wchar_t>(0xD800)), "\xED\xA0\x80", npos,
         npos},
        {"a cut sequence before the text", L"\u00FC", "\xC3\xC3\x9C", 1, 1},
        {"empty text", L"", "\xC3\x9C", 0, 2},
    };
    ExpectRules(rules, File::ETextEncoding::eUtf8);
}

// Random blocks of a small alphabet with both cases, blanks of every kind and line ends, so that
// anchors hit often and partial matches abound; lengths cross every vector width and tail.
TEST(FindPattern, VectorKernelsAgreeWithReference)
{
    using namespace File::FindKernel;
    struct TKernel {
        const char* name;
        TSearchFunction first, last;
    };
    std::vector<TKernel> kernels;
#if defined(__x86_64__) || defined(__i386__)
    kernels.push_back({"sse2", FindFirstSse2, FindLastSse2});
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back({"avx2", FindFirstAvx2, FindLastAvx2});
#endif
    const std::string alphabet("aAbB  \t\0\x7f\xb7\r\n?[{", 15);
    std::mt19937 random(12345);
    auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };

    for (int round = 0; round < 4000; ++round) {
        std::string bytes(pick(300), '\0');
        for (char& c : bytes)
            c = alphabet[pick(alphabet.size())];
        std::wstring text(1 + pick(6), L'a');
        for (wchar_t& c : text)
            c = static_cast<unsigned char>(alphabet[pick(alphabet.size())]);
        std::vector<unsigned char> block(bytes.begin(), bytes.end());
        block.resize(bytes.size() + kFindBlockPadding, static_cast<unsigned char>(alphabet[pick(alphabet.size())]));

        for (Direction direction : {Direction::eForward, Direction::eBackward}) {
            const CFindPattern pattern(text, direction, File::ETextEncoding::eBytes);
            const std::size_t expected = pattern.SearchScalar(block.data(), bytes.size());
            ASSERT_EQ(pattern.Search(block.data(), bytes.size()), expected) << "round " << round;
        }
        // The kernels themselves, with a needle whose anchors may be blanks.
        for (const TKernel& kernel : kernels) {
            for (Direction direction : {Direction::eForward, Direction::eBackward}) {
                const CFindPattern pattern(text, direction, File::ETextEncoding::eBytes);
                if (!pattern.CanMatch())
                    continue;
                // Every pair of anchors must give the same answer, blank ones included.
                File::FindKernel::TNeedle needle = pattern.Needle();
                const uint8_t* folded = needle.bytes;
                const std::size_t length = needle.length;
                for (std::size_t a1 = 0; a1 < length; a1 += 2) {
                    const std::size_t a2 = length - 1 - a1 / 2;
                    for (TAnchor* anchor : {&needle.first, &needle.second}) {
                        anchor->offset = anchor == &needle.first ? a1 : a2;
                        anchor->byte = folded[anchor->offset];
                        anchor->orMask = anchor->byte >= 'a' && anchor->byte <= 'z' ? 0x20 : 0;
                        anchor->blank = direction == Direction::eForward && anchor->byte == ' ';
                    }
                    const bool forward = direction == Direction::eForward;
                    const std::size_t expected = pattern.SearchScalar(block.data(), bytes.size());
                    const std::size_t got = (forward ? kernel.first : kernel.last)(needle, block.data(), bytes.size(), nullptr);
                    ASSERT_EQ(got, expected) << kernel.name << " round " << round << " anchors " << a1 << "," << a2;
                }
            }
        }
    }
}

}  // namespace

namespace {

// Texts longer than a vector, and texts that repeat themselves over blocks that repeat them
// too, where every position is a candidate that agrees for a long way: the search gives up its
// anchored scan there and finishes the block another way, with the same answers as the reference.
TEST(FindPattern, LongAndSelfRepeatingTextsAgreeWithReference)
{
    // The only hit of a 201-byte text in 200000 bytes that repeat all but its last byte, found
    // at the far end of the search's way and at its near end.
    const std::wstring periodic = [] {
        std::wstring text;
        for (int i = 0; i < 100; ++i)
            text += L"ab";
        return text + L"c";
    }();
    const std::string run(200000, 'x');
    std::string repeats;
    for (int i = 0; i < 100000; ++i)
        repeats += "AB";
    EXPECT_EQ(SearchIn(periodic, Direction::eForward, repeats + "c"), 200000u - 200u);
    EXPECT_EQ(SearchIn(periodic, Direction::eBackward, repeats + "c"), 200000u - 200u);
    EXPECT_EQ(SearchIn(periodic, Direction::eForward, repeats.substr(0, 200) + "c" + repeats), 0u);
    EXPECT_EQ(SearchIn(periodic, Direction::eBackward, repeats.substr(0, 200) + "c" + repeats), 0u);
    EXPECT_EQ(SearchIn(periodic, Direction::eForward, repeats), npos);
    EXPECT_EQ(SearchIn(periodic, Direction::eBackward, repeats), npos);

    // Random texts of a few repeated pieces over blocks made of the same pieces, with the text
    // planted now and then in the other case or with other blanks.
    std::mt19937 random(777);
    auto pick = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    const std::string alphabet("aAbB \t\x01\xe9", 8);
    for (int round = 0; round < 300; ++round) {
        const std::size_t lengths[] = {31, 32, 33, 64, 65, 200, 4096};
        const std::size_t length = lengths[pick(std::size(lengths))];
        std::string piece(1 + pick(5), ' ');
        for (char& c : piece)
            c = alphabet[pick(alphabet.size())];
        std::string text;
        while (text.size() < length)
            text += piece;
        text.resize(length);
        if (pick(2))
            text[pick(length)] = alphabet[pick(alphabet.size())];
        std::string bytes;
        const std::size_t size = pick(3 * length + 3000);
        while (bytes.size() < size) {
            if (pick(50) == 0) {
                std::string planted = text;
                for (char& c : planted)
                    c = c == 'a' ? 'A' : c == '\t' ? ' ' : c;
                bytes += planted;
            } else {
                bytes += piece;
            }
        }
        const std::wstring wide(text.begin(), text.end());
        SCOPED_TRACE("round " + std::to_string(round));
        SearchIn(wide, Direction::eForward, bytes);
        SearchIn(wide, Direction::eBackward, bytes);
    }
}

}  // namespace
