// The line decoder: each UTF-8 sequence its character in the slot of its first byte, every byte
// outside a valid sequence one middle dot; the same slots however the bytes come in pieces; a
// head that stops before a character it would cut. And the same rule through a real file, read
// at every window size from every byte of every character.

#include "DecodeInPieces.h"
#include "LineDecoder.h"
#include "LineFile.h"
#include "PathString.h"
#include "ShowSlots.h"
#include "TestFiles.h"
#include "Utf8Sequence.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

using File::CLineDecoder;
using File::CLineFile;
using File::ETextEncoding;
using File::TPosition;
using TestSupport::DecodeInPieces;
using TestSupport::ShowSlots;
using TestSupport::TDecoded;
using TestSupport::TempDir;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

constexpr wchar_t D = File::kMiddleDot;
constexpr wchar_t F = File::kFollowingByte;

struct TDecodeCase {
    const char* name;
    std::string bytes;
    std::wstring utf8;   // the slots in UTF-8
};

const std::vector<TDecodeCase> kDecodeCases = {
    {"printable ASCII", "a Z~", L"a Z~"},
    {"TAB kept, other controls and DEL dots", std::string("a\tb\x01\x1b\x7f\0", 7), L"a\tb" + std::wstring(4, D)},
    {"two bytes: e-acute", "\xC3\xA9", {0xE9, F}},
    {"three bytes: the arrow", "\xE2\x86\x92", {0x2192, F, F}},
    {"three bytes: Japanese", "\xE6\x97\xA5", {0x65E5, F, F}},
    {"four bytes: an emoji", "\xF0\x9F\x98\x80", {0x1F600, F, F, F}},
    {"the first and last of each length",
     "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     {0x80, F, 0x7FF, F, 0x800, F, F, 0xFFFF, F, F, 0x10000, F, F, F, 0x10FFFF, F, F, F}},
    {"last before the surrogates", "\xED\x9F\xBF", {0xD7FF, F, F}},
    {"stray continuation byte", "\x80z", {D, L'z'}},
    {"continuation bytes after a whole character", "\xC3\xA9\xA9\xA9", {0xE9, F, D, D}},
    {"cut three-byte sequence before ASCII", "\xE6\x97z", {D, D, L'z'}},
    {"cut four-byte sequence at the line's end", "a\xF0\x9F\x98", {L'a', D, D, D}},
    {"lead byte after a lead byte", "\xC3\xC3\xA9", {D, 0xE9, F}},
    {"overlong two bytes C0 AF", "\xC0\xAF", {D, D}},
    {"overlong two bytes C1 BF", "\xC1\xBF", {D, D}},
    {"overlong three bytes", "\xE0\x80\xAF", {D, D, D}},
    {"overlong four bytes", "\xF0\x80\x80\xAF", {D, D, D, D}},
    {"surrogate D800", "\xED\xA0\x80", {D, D, D}},
    {"surrogate DFFF", "\xED\xBF\xBF", {D, D, D}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", {D, D, D, D}},
    {"bytes F5 to FF", "\xF5\xF8\xFE\xFF", {D, D, D, D}},
    {"German line", "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen",
     {L'G', L'r', 0xFC, F, 0xDF, F, L'e', L' ', L'a', L'u', L's', L' ', L'M', 0xFC, F, L'n', L'c', L'h', L'e', L'n'}},
    {"Russian after sixteen ASCII bytes", "0123456789abcdef\xD0\x9E\xD0\xA8",
     L"0123456789abcdef" + std::wstring{0x41E, F, 0x428, F}},
    {"a character before the last sixteen ASCII bytes", "\xC3\xA9" "0123456789abcdefg",
     std::wstring{0xE9, F} + L"0123456789abcdefg"},
    {"a character among the last sixteen bytes", "0123456789abcdef\xC3\xA9xyz", L"0123456789abcdef" + std::wstring{0xE9, F} + L"xyz"},
    {"a bad byte inside a long ASCII run", "0123456789abcde\xFF" "0123456789abcdef", L"0123456789abcde" + std::wstring(1, D) + L"0123456789abcdef"},
};

// In bytes, printable ASCII is itself and every other byte a dot, TAB included.
std::wstring AsBytes(const std::string& bytes)
{
    std::wstring slots;
    for (unsigned char c : bytes)
        slots += c >= 0x20 && c <= 0x7E ? static_cast<wchar_t>(c) : D;
    return slots;
}

TEST(LineDecoder, EachCaseDecodesToItsSlots)
{
    for (const TDecodeCase& c : kDecodeCases) {
        ASSERT_EQ(c.utf8.size(), c.bytes.size()) << c.name << ": one slot per byte";
        EXPECT_EQ(ShowSlots(DecodeInPieces(ETextEncoding::eUtf8, c.bytes).slots), ShowSlots(c.utf8)) << c.name;
        EXPECT_EQ(ShowSlots(DecodeInPieces(ETextEncoding::eBytes, c.bytes).slots), ShowSlots(AsBytes(c.bytes))) << c.name;
    }
}

TEST(LineDecoder, PiecesOfAnySizeDecodeAsTheWhole)
{
    for (const TDecodeCase& c : kDecodeCases)
        for (ETextEncoding encoding : {ETextEncoding::eUtf8, ETextEncoding::eBytes})
            for (std::size_t piece = 1; piece <= 5; ++piece)
                EXPECT_EQ(ShowSlots(DecodeInPieces(encoding, c.bytes, piece).slots), ShowSlots(DecodeInPieces(encoding, c.bytes).slots))
                    << c.name << ", pieces of " << piece;
    // Every split of each case into a first piece and the rest, the rest in pieces of 2.
    for (const TDecodeCase& c : kDecodeCases) {
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            std::wstring slots;
            CLineDecoder decoder(ETextEncoding::eUtf8, slots, File::kWholeLineChars);
            const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
            decoder.Append(p, split);
            for (std::size_t at = split; at < c.bytes.size(); at += 2)
                decoder.Append(p + at, std::min<std::size_t>(2, c.bytes.size() - at));
            decoder.Finish();
            EXPECT_EQ(ShowSlots(slots), ShowSlots(c.utf8)) << c.name << ", split at " << split;
        }
    }
}

// The slots by the rule itself, one sequence at a time: what the decoder's faster paths must give.
std::wstring ReferenceUtf8Slots(const std::string& bytes)
{
    std::wstring slots;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = File::ReadUtf8Sequence(p + i, bytes.size() - i, code);
        if (length <= 0) {
            slots.push_back(File::kMiddleDot);
            ++i;
            continue;
        }
        const bool control = code < 0x20 ? code != '\t' : code == 0x7F;
        slots.push_back(control ? File::kMiddleDot : static_cast<wchar_t>(code));
        slots.append(static_cast<std::size_t>(length - 1), File::kFollowingByte);
        i += static_cast<std::size_t>(length);
    }
    return slots;
}

// Long lines of text in European and Asian scripts with the odd byte that breaks a run of two-
// and three-byte characters (a four-byte lead, E0 and ED leads valid or not, an overlong lead, a
// stray continuation byte, a lead cut by the next ASCII byte, a control byte), wherever it falls
// in a block.
TEST(LineDecoder, MixedScriptsDecodeByTheSequenceRule)
{
    const std::string common[] = {"a", " ", "\t", "\xC3\xBC", "\xD0\x9E", "\xC2\xA0", "\xE6\x97\xA5", "\xEF\xBF\xBD"};
    const std::string rare[] = {"\x01", "\x7F", "\xDF\xBF", "\xF0\x9F\x98\x80", "\xC0\xAF", "\xC1", "\x80", "\xBF",
                                "\xC3", "\xE6\x97", "\xED\xA0\x80", "\xED\x9F\xBF", "\xE0\xA0\x80", "\xE0\x80\x80"};
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const std::size_t count = 1 + random() % 120;
        for (std::size_t k = 0; k < count; ++k)
            bytes += random() % 10 == 0 ? rare[random() % std::size(rare)] : common[random() % std::size(common)];
        for (std::size_t piece : {std::size_t{0}, std::size_t{7}, std::size_t{64}})
            ASSERT_EQ(ShowSlots(DecodeInPieces(ETextEncoding::eUtf8, bytes, piece).slots), ShowSlots(ReferenceUtf8Slots(bytes)))
                << "round " << round << ", pieces of " << piece;
    }
}

// A buffer kept from an earlier line, longer or shorter, ends up holding this line's slots alone,
// whole or cut by the head.
TEST(LineDecoder, AKeptBufferHoldsOnlyTheNewLine)
{
    const std::wstring oldTexts[] = {L"ab", std::wstring(300, L'x')};
    for (const TDecodeCase& c : kDecodeCases)
        for (ETextEncoding encoding : {ETextEncoding::eUtf8, ETextEncoding::eBytes, ETextEncoding::eUtf16Le})
            for (std::size_t maxSlots : {File::kWholeLineChars, std::size_t{3}})
                for (const std::wstring& oldText : oldTexts) {
                    const TDecoded fresh = DecodeInPieces(encoding, c.bytes, 2, maxSlots);
                    const TDecoded kept = DecodeInPieces(encoding, c.bytes, 2, maxSlots, false, oldText);
                    EXPECT_EQ(ShowSlots(kept.slots), ShowSlots(fresh.slots))
                        << c.name << ", " << oldText.size() << " old slots, head of " << maxSlots;
                    EXPECT_EQ(kept.full, fresh.full) << c.name;
                }
}

// The head at every length: the whole slots up to the limit, less a character that the limit
// would cut (never its bytes as dots), and full exactly when something was left out.
TEST(LineDecoder, AHeadStopsBeforeACharacterItWouldCut)
{
    for (const TDecodeCase& c : kDecodeCases) {
        for (std::size_t max = 0; max <= c.utf8.size(); ++max) {
            std::size_t kept = max;
            while (kept > 0 && kept < c.utf8.size() && c.utf8[kept] == F)
                --kept;
            const std::wstring expected = c.utf8.substr(0, kept);
            for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
                const TDecoded head = DecodeInPieces(ETextEncoding::eUtf8, c.bytes, piece, max);
                EXPECT_EQ(ShowSlots(head.slots), ShowSlots(expected)) << c.name << ", head of " << max << ", pieces of " << piece;
                EXPECT_EQ(head.full, max < c.utf8.size()) << c.name << ", head of " << max << ", pieces of " << piece;
            }
        }
    }
}

// ------------------------------------------------------------------ through a file

struct TLine {
    std::wstring text;
    TPosition start;
    TPosition end;
    bool operator==(const TLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TLine& line)
{
    return out << "{\"" << ShowSlots(line.text) << "\"," << line.start << "," << line.end << "}";
}

// Lines of every script and every end of line, with sequences cut by the line's end.
const std::string kFileBytes =
    "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen\r\n"          // German
    "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0\n"    // Russian
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\tok\r"            // Japanese, a TAB, a lone CR
    "cut \xE6\x97\r\r\n"                                    // a sequence cut by the end of line
    "\xF0\x9F\x98\x80\xFF\x80\n"                            // an emoji, invalid bytes
    "last \xE2\x86\x92";                                    // the arrow, no end of line

std::vector<TLine> ExpectedFileLines()
{
    const std::wstring german = {L'G', L'r', 0xFC, F, 0xDF, F, L'e', L' ', L'a', L'u', L's', L' ', L'M', 0xFC, F,
                                 L'n', L'c', L'h', L'e', L'n'};
    const std::wstring russian = {0x41E, F, 0x448, F, 0x438, F, 0x431, F, 0x43A, F, 0x430, F};
    const std::wstring japanese = {0x65E5, F, F, 0x672C, F, F, 0x8A9E, F, F, L'\t', L'o', L'k'};
    return {
        {german, 0, 22},
        {russian, 22, 35},
        {japanese, 35, 48},
        {std::wstring(L"cut ") + D + D, 48, 57},
        {{0x1F600, F, F, F, D, D}, 57, 64},
        {{L'l', L'a', L's', L't', L' ', 0x2192, F, F}, 64, 72},
    };
}

TEST(LineDecoder, AFileReadInUtf8AtEveryWindowSizeAndFromEveryByte)
{
    TempDir dir;
    const auto path = dir / "scripts";
    WriteFile(path, kFileBytes);
    const std::vector<TLine> expected = ExpectedFileLines();
    ASSERT_EQ(expected.back().end, static_cast<TPosition>(kFileBytes.size()));
    for (std::size_t capacity : {1, 2, 3, 4, 5, 7, 1000}) {
        CLineFile file(capacity);
        ASSERT_TRUE(file.Open(Wide(path)));
        file.SetEncoding(ETextEncoding::eUtf8);
        std::vector<TLine> lines;
        std::wstring text;
        for (TPosition start = 0; file.ReadLine(text); start = file.Tell())
            lines.push_back({text, start, file.Tell()});
        EXPECT_EQ(lines, expected) << "window of " << capacity;

        // From every byte, inside a character or not: the line that starts there or the next
        // one, and the whole line around it, the same as the reading from the start.
        for (TPosition pos = 0; pos < static_cast<TPosition>(kFileBytes.size()); ++pos) {
            const TLine* around = nullptr;
            for (const TLine& line : expected)
                if (line.start <= pos && pos < line.end)
                    around = &line;
            ASSERT_NE(around, nullptr);
            file.Seek(pos, File::ESeek::eBegin);
            std::wstring whole;
            ASSERT_TRUE(file.ReadLine(text, &whole));
            EXPECT_EQ(ShowSlots(whole), ShowSlots(around->text)) << "window of " << capacity << ", from " << pos;
            EXPECT_EQ(file.LineStartAtOrBefore(pos), around->start) << "window of " << capacity << ", from " << pos;
            if (file.IsLineStart(pos)) {
                EXPECT_EQ(ShowSlots(text), ShowSlots(around->text)) << "window of " << capacity << ", from " << pos;
            }
        }
        // The head of a known line alone, as the backward reader reads a long one.
        for (const TLine& line : expected) {
            file.Seek(line.start, File::ESeek::eBegin);
            ASSERT_TRUE(file.ReadLineHead(text, line.end));
            EXPECT_EQ(ShowSlots(text), ShowSlots(line.text)) << "window of " << capacity;
            EXPECT_EQ(file.Tell(), line.end);
        }
    }
    EXPECT_EQ(ShowSlots(CLineFile::ReadLineFromFile(Wide(path), 22, ETextEncoding::eUtf8)), ShowSlots(expected[1].text));
    EXPECT_EQ(ShowSlots(CLineFile::ReadLineFromFile(Wide(path), 22, ETextEncoding::eBytes)), std::string(12, '.'));
}

// A line longer than the head whose head would end inside a character: the head stops before
// it and carries the mark, at every window size; the extent stays exact.
TEST(LineDecoder, ALongLineHeadIsNeverDotsOfACutCharacter)
{
    TempDir dir;
    const auto path = dir / "long";
    constexpr std::size_t K = File::kLineHeadChars;
    std::string bytes;
    std::vector<std::wstring> heads;
    for (std::size_t shift : {1, 2, 3}) {
        // The emoji's first byte at K - shift: it would need slots up to K - shift + 4 > K.
        bytes += std::string(K - shift, 'x') + "\xF0\x9F\x98\x80" + "tail\n";
        heads.push_back(std::wstring(K - shift, L'x') + File::kLineGoesOnMark);
    }
    // The character's last byte in the head's last slot: the whole character fits.
    bytes += std::string(K - 4, 'y') + "\xF0\x9F\x98\x80" + "!\n";
    heads.push_back(std::wstring(K - 4, L'y') + std::wstring{0x1F600, F, F, F} + File::kLineGoesOnMark);
    WriteFile(path, bytes);
    for (std::size_t capacity : {std::size_t{3}, std::size_t{4096}, K - 2, CLineFile::kDefaultWindowCapacity}) {
        CLineFile file(capacity);
        ASSERT_TRUE(file.Open(Wide(path)));
        file.SetEncoding(ETextEncoding::eUtf8);
        std::wstring text;
        for (const std::wstring& head : heads) {
            const TPosition start = file.Tell();
            ASSERT_TRUE(file.ReadLine(text));
            EXPECT_EQ(text.size(), head.size()) << "window of " << capacity << ", line at " << start;
            EXPECT_TRUE(text == head) << "window of " << capacity << ", line at " << start;
            const TPosition end = file.Tell();
            file.Seek(start, File::ESeek::eBegin);
            ASSERT_TRUE(file.ReadLineHead(text, end));
            EXPECT_TRUE(text == head) << "head alone, window of " << capacity << ", line at " << start;
            EXPECT_EQ(file.Tell(), end);
        }
    }
}

}  // namespace
