// Several texts looked for in one pass give exactly the hits of each text's own search, over
// random blocks built from the texts' own characters in both cases (so that hits, near misses and
// overlapping hits abound), in every byte decoding the overview reads, non-ASCII letters and
// control bytes included, and over a block that repeats a text's own repetitions (where the
// shared pass gives up and the texts finish it one after another).

#include "FindPatternSet.h"
#include "TextKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using File::CFindPatternSet;
using File::ETextEncoding;
using THits = std::vector<std::pair<std::size_t, std::size_t>>;  // text, start

void Collect(void* context, std::size_t text, std::size_t start)
{
    static_cast<THits*>(context)->emplace_back(text, start);
}

THits HitsOf(const CFindPatternSet& set, const std::string& bytes)
{
    std::vector<unsigned char> block(bytes.begin(), bytes.end());
    block.resize(bytes.size() + File::CFindPattern::kPadding, 0xBF);
    THits hits;
    set.SearchAll(block.data(), bytes.size(), &Collect, &hits);
    std::sort(hits.begin(), hits.end());
    return hits;
}

struct TSetCase {
    const char* name;
    ETextEncoding encoding;
    std::vector<std::wstring> texts;
    std::vector<std::string> pieces;  // what the random blocks are made of (UTF-8 or raw bytes)
};

const std::vector<TSetCase> kSetCases = {
    {"three ascii texts as in a trace file", ETextEncoding::eUtf8,
     {L"worker thread", L"queue length", L"account balance"},
     {"worker", "WORKER", "Thread", " thread", "queue", "QUEUE ", " length", "account", " Balance", "th", "k", "e",
      " ", "\n", "\r\n", "\t", "\xC3\xA9"}},
    {"overlapping and nested texts", ETextEncoding::eUtf8,
     {L"aaa", L"aa", L"aba", L"Ab", L"ba"},
     {"a", "A", "b", "B", "ab", "\n"}},
    {"letters with case forms (Latin, Greek, Cyrillic)", ETextEncoding::eUtf8,
     {L"M\u00FCller", L"\u041F\u0420\u0418\u0412\u0415\u0422", L"\u03C3\u03BF\u03C6\u03AF\u03B1", L"stra\u00DFe"},
     {"M\xC3\xBCller", "m\xC3\x9CLLER", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\x95\xD1\x82",
      "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\xAF\xCE\xB1", "STRA\xC3\x9F" "E", "M", "m", "\xC3\xBC", "\xC3\x9C", "ller", "LLER", "\xD0\x9F", "\xD0\xBF", "\xD0\xA0", "\xD1\x80", "\xD0\x98",
      "\xD0\xB8", "\xD0\x92", "\xD0\xB2", "\xD0\x95", "\xD0\xB5", "\xD0\xA2", "\xD1\x82", "\xCF\x83", "\xCF\x82",
      "\xCE\xA3", "\xCE\xBF", "\xCE\x9F", "\xCF\x86", "\xCE\xA6", "\xCE\xAF", "\xCE\xB1", "stra", "STRA",
      "\xC3\x9F", "e", "\xBF", "\n"}},
    {"bytes: control and high bytes read as spaces", ETextEncoding::eBytes,
     {L"a b", L"x\ty", L"END "},
     {"a", "A", " ", "\x01", "\x7F", "\xE9", "b", "x", "\t", "y", "end", "END", "\r", "\n"}},
    {"a text of one byte beside longer ones", ETextEncoding::eUtf8,
     {L"q", L"qu", L"queue"},
     {"q", "Q", "u", "U", "e", "queue", "\n"}},
};

std::string RandomBlock(const std::vector<std::string>& pieces, std::size_t size, std::mt19937& random)
{
    std::string block;
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    while (block.size() < size)
        block += pieces[pick(random)];
    return block;
}

TEST(FindPatternSet, EveryHitOfEachTextAsItsOwnSearchFindsIt)
{
    std::mt19937 random(7);
    for (const TSetCase& c : kSetCases) {
        SCOPED_TRACE(c.name);
        const CFindPatternSet shared(c.texts, c.encoding, 4096);
        const CFindPatternSet alone(c.texts, c.encoding, 4096, false);
        if (File::TextKernel::HasAvx2()) {
            EXPECT_GE(shared.SharedCount(), 2u);  // else this compares the reference with itself
        }
        EXPECT_EQ(alone.SharedCount(), 0u);
        for (std::size_t size : {0, 1, 2, 31, 33, 64, 1000, 70000}) {
            const std::string block = RandomBlock(c.pieces, size, random);
            const THits expected = HitsOf(alone, block);
            EXPECT_EQ(HitsOf(shared, block), expected) << "size " << size;
            if (size >= 1000) {
                EXPECT_FALSE(expected.empty());
            }
        }
    }
}

TEST(FindPatternSet, ABlockThatRepeatsTheTextsOwnRepetitionsFindsEveryHit)
{
    const std::vector<std::wstring> texts = {std::wstring(40, L'='), std::wstring(20, L'=') + L"x", L"=="};
    const CFindPatternSet shared(texts, ETextEncoding::eUtf8, 4096);
    const CFindPatternSet alone(texts, ETextEncoding::eUtf8, 4096, false);
    std::string block(200000, '=');
    block[150000] = 'x';
    const THits hits = HitsOf(shared, block);
    EXPECT_EQ(hits, HitsOf(alone, block));
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const auto& hit) { return hit.first == 1; }), 1);
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const auto& hit) { return hit.first == 2; }), 200000 - 3);  // none across the x
}

TEST(FindPatternSet, TextsThatCannotBeFoundFindNothing)
{
    // Empty, longer than the longest counted, and a character that Windows-1252 has no byte for.
    const std::vector<std::wstring> texts = {L"", std::wstring(30, L'a'), L"\u0416", L"aa"};
    const CFindPatternSet set(texts, ETextEncoding::eBytes, 20);
    EXPECT_FALSE(set.CanMatch(0));
    EXPECT_FALSE(set.CanMatch(1));
    EXPECT_FALSE(set.CanMatch(2));
    EXPECT_TRUE(set.CanMatch(3));
    const THits hits = HitsOf(set, std::string(40, 'a'));
    EXPECT_EQ(hits.size(), 39u);
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](const auto& hit) { return hit.first == 3; }));
}

}  // namespace
