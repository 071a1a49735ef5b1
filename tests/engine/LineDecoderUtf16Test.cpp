// UTF-16 through the one line decoder and the line file: each unit's character in its first
// byte's slot, a surrogate pair's in its first of four; unpaired surrogates and control units one
// dot per unit; the mark at the file's start no text; lines end only at CR and LF units, never at
// a 0x0A or 0x0D byte inside another unit; the same lines from every byte, at every window size.

#include "DecodeInPieces.h"
#include "LineDecoder.h"
#include "LineFile.h"
#include "PathString.h"
#include "ShowSlots.h"
#include "Utf16Bytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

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
using TestSupport::Utf16Bytes;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace Utf16Decoding {

constexpr wchar_t D = File::kMiddleDot;
constexpr wchar_t F = File::kFollowingByte;

struct TUnitCase {
    const char* name;
    std::u16string units;
    std::wstring slots;
};

const std::vector<TUnitCase> kUnitCases = {
    {"ASCII", u"a Z~", {L'a', F, L' ', F, L'Z', F, L'~', F}},
    {"TAB kept, other controls and DEL dots", u"a\tb\x01\x1b\x7f", {L'a', F, L'\t', F, L'b', F, D, F, D, F, D, F}},
    {"NUL a dot", std::u16string(1, u'\0'), {D, F}},
    {"Latin, Greek, Cyrillic", u"\u00FC\u03B1\u0416", {0xFC, F, 0x3B1, F, 0x416, F}},
    {"units with a 0x0A or 0x0D byte", u"\u0A0D\u010A\u0D0A\u0A00", {0xA0D, F, 0x10A, F, 0xD0A, F, 0xA00, F}},
    {"Japanese", u"\u65E5\u672C", {0x65E5, F, 0x672C, F}},
    {"a surrogate pair", u"\xD83D\xDE00", {0x1F600, F, F, F}},
    {"the first and last pair", u"\xD800\xDC00\xDBFF\xDFFF", {0x10000, F, F, F, 0x10FFFF, F, F, F}},
    {"a high surrogate before ASCII", u"\xD83Dx", {D, F, L'x', F}},
    {"a lone low surrogate", u"x\xDE00", {L'x', F, D, F}},
    {"two high surrogates, then a pair", u"\xD83D\xD83D\xDE00", {D, F, 0x1F600, F, F, F}},
    {"a high surrogate at the line's end", u"a\xD83D", {L'a', F, D, F}},
    {"the mark inside a line is a character", u"a\xFEFF", {L'a', F, 0xFEFF, F}},
};

const ETextEncoding kOrders[] = {ETextEncoding::eUtf16Le, ETextEncoding::eUtf16Be};

const char* OrderName(ETextEncoding encoding)
{
    return encoding == ETextEncoding::eUtf16Be ? "BE" : "LE";
}

TEST(LineDecoderUtf16, EachCaseDecodesToItsSlotsInPiecesOfAnySize)
{
    for (ETextEncoding order : kOrders) {
        for (const TUnitCase& c : kUnitCases) {
            const std::string bytes = Utf16Bytes(c.units, order);
            ASSERT_EQ(c.slots.size(), bytes.size()) << c.name << ": one slot per byte";
            for (std::size_t piece = 0; piece <= 5; ++piece)
                EXPECT_EQ(ShowSlots(DecodeInPieces(order, bytes, piece).slots), ShowSlots(c.slots))
                    << OrderName(order) << " " << c.name << ", pieces of " << piece;
        }
    }
}

TEST(LineDecoderUtf16, TheMarkStartingTheFileTakesNoColumnAndALoneLastByteIsADot)
{
    for (ETextEncoding order : kOrders) {
        const std::string bytes = Utf16Bytes(u"\xFEFFok", order);
        for (std::size_t piece = 0; piece <= 3; ++piece) {
            EXPECT_EQ(ShowSlots(DecodeInPieces(order, bytes, piece, File::kWholeLineChars, true).slots), "__o_k_") << OrderName(order);
            EXPECT_EQ(ShowSlots(DecodeInPieces(order, bytes, piece).slots), "<U+FEFF>_o_k_") << OrderName(order);
            EXPECT_EQ(ShowSlots(DecodeInPieces(order, bytes + "z", piece).slots), "<U+FEFF>_o_k_.") << OrderName(order);
        }
        // Only the line's first unit can be the mark.
        EXPECT_EQ(ShowSlots(DecodeInPieces(order, Utf16Bytes(u"a\xFEFF", order), 0, File::kWholeLineChars, true).slots),
                  "a_<U+FEFF>_");
    }
}

// A head of every length keeps the whole units and pairs that fit and leaves out the one it would
// cut, never showing its bytes as dots; full exactly when something was left out.
TEST(LineDecoderUtf16, AHeadNeverCutsAUnitOrAPair)
{
    for (ETextEncoding order : kOrders) {
        for (const TUnitCase& c : kUnitCases) {
            const std::string bytes = Utf16Bytes(c.units, order);
            for (std::size_t max = 0; max <= c.slots.size(); ++max) {
                std::size_t kept = max;
                while (kept > 0 && kept < c.slots.size() && c.slots[kept] == F)
                    --kept;
                for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
                    const TDecoded head = DecodeInPieces(order, bytes, piece, max);
                    EXPECT_EQ(ShowSlots(head.slots), ShowSlots(c.slots.substr(0, kept)))
                        << OrderName(order) << " " << c.name << ", head of " << max << ", pieces of " << piece;
                    EXPECT_EQ(head.full, max < c.slots.size()) << c.name << ", head of " << max;
                }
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

// For the failures of EXPECT_EQ on lines.
std::ostream& operator<<(std::ostream& out, const TLine& line)
{
    return out << "{\"" << ShowSlots(line.text) << "\"," << line.start << "," << line.end << "}";
}

// Every end of line as units, and units whose bytes are CR or LF but end nothing.
const std::u16string kFileUnits =
    u"\xFEFF" u"M\u00FCnchen\r\n"       // the mark, a German word, CR LF      0..20
    u"\u0A0D\u010A\u0D0A\n"             // CR and LF bytes inside units, LF    20..28
    u"\xD83D\xDE00\tok\r"               // a pair, a TAB, a lone CR            28..40
    u"\xD83D\r\r\n"                     // an unpaired high surrogate, CR CR LF 40..48
    u"\xDE00x\n"                        // a lone low surrogate                48..54
    u"\n"                               // an empty line                       54..56
    u"last \u2192";                     // no end of line                      56..68

std::vector<TLine> ExpectedFileLines()
{
    return {
        {{F, F, L'M', F, 0xFC, F, L'n', F, L'c', F, L'h', F, L'e', F, L'n', F}, 0, 20},
        {{0xA0D, F, 0x10A, F, 0xD0A, F}, 20, 28},
        {{0x1F600, F, F, F, L'\t', F, L'o', F, L'k', F}, 28, 40},
        {{D, F}, 40, 48},
        {{D, F, L'x', F}, 48, 54},
        {{}, 54, 56},
        {{L'l', F, L'a', F, L's', F, L't', F, L' ', F, 0x2192, F}, 56, 68},
    };
}

// The line that holds the byte at pos: the unit's line, for an odd pos too.
const TLine& LineAround(const std::vector<TLine>& lines, TPosition pos)
{
    for (const TLine& line : lines)
        if (line.start <= pos && pos < line.end)
            return line;
    return lines.back();
}

TEST(LineDecoderUtf16, AFileReadAtEveryWindowSizeAndFromEveryByte)
{
    TempDir dir;
    for (ETextEncoding order : kOrders) {
        const auto path = dir / OrderName(order);
        const std::string bytes = Utf16Bytes(kFileUnits, order);
        WriteFile(path, bytes);
        const std::vector<TLine> expected = ExpectedFileLines();
        ASSERT_EQ(expected.back().end, static_cast<TPosition>(bytes.size()));
        for (std::size_t capacity : {1, 2, 3, 4, 5, 7, 1000}) {
            const std::string where = std::string(OrderName(order)) + ", window of " + std::to_string(capacity);
            CLineFile file(capacity);
            ASSERT_TRUE(file.Open(Wide(path)));
            file.SetEncoding(order);
            std::vector<TLine> lines;
            std::wstring text;
            for (TPosition start = 0; file.ReadLine(text); start = file.Tell())
                lines.push_back({text, start, file.Tell()});
            EXPECT_EQ(lines, expected) << where;

            for (TPosition pos = 0; pos < static_cast<TPosition>(bytes.size()); ++pos) {
                const TLine& around = LineAround(expected, pos);
                // A line starts only at a unit boundary where the reading from the start has one.
                EXPECT_EQ(file.IsLineStart(pos), pos == around.start) << where << ", at " << pos;
                EXPECT_EQ(file.LineStartAtOrBefore(pos), around.start) << where << ", from " << pos;
                file.Seek(pos, File::ESeek::eBegin);
                std::wstring whole;
                ASSERT_TRUE(file.ReadLine(text, &whole)) << where << ", from " << pos;
                EXPECT_EQ(ShowSlots(whole), ShowSlots(around.text)) << where << ", from " << pos;
                EXPECT_EQ(file.Tell(), around.end) << where << ", from " << pos;
                file.Seek(pos, File::ESeek::eBegin);
                ASSERT_TRUE(file.SkipLine());
                EXPECT_EQ(file.Tell(), around.end) << where << ", skipped from " << pos;
            }
            for (const TLine& line : expected) {
                file.Seek(line.start, File::ESeek::eBegin);
                ASSERT_TRUE(file.ReadLineHead(text, line.end));
                EXPECT_EQ(ShowSlots(text), ShowSlots(line.text)) << where;
                EXPECT_EQ(file.Tell(), line.end) << where;
            }
        }
    }
}

// The raw pieces of a line hold whole units and never its end of line, whatever the window.
TEST(LineDecoderUtf16, PiecesAreTheLinesBytesWithoutTheirEnds)
{
    TempDir dir;
    const auto path = dir / "pieces";
    const std::string bytes = Utf16Bytes(kFileUnits, ETextEncoding::eUtf16Le) + "z";  // half a unit at the end
    WriteFile(path, bytes);
    std::vector<TLine> expected = ExpectedFileLines();
    expected.back().end += 1;
    for (std::size_t capacity : {1, 2, 3, 5, 1000}) {
        for (std::size_t maxBytes : {1, 2, 3, 64}) {
            CLineFile file(capacity);
            ASSERT_TRUE(file.Open(Wide(path)));
            file.SetEncoding(ETextEncoding::eUtf16Le);
            for (const TLine& line : expected) {
                std::string got;
                bool ended = false;
                while (!ended) {
                    const std::size_t before = got.size();
                    ASSERT_TRUE(file.ReadLinePiece(got, maxBytes, ended)) << capacity << "/" << maxBytes;
                    if (!ended) {
                        EXPECT_EQ((got.size() - before) % 2, 0u) << capacity << "/" << maxBytes;
                    }
                }
                std::string content = bytes.substr(static_cast<std::size_t>(line.start),
                                                   static_cast<std::size_t>(line.end - line.start));
                while (content.size() >= 2 && content[content.size() - 1] == '\0' &&
                       (content[content.size() - 2] == '\n' || content[content.size() - 2] == '\r'))
                    content.resize(content.size() - 2);
                EXPECT_EQ(got, content) << "line at " << line.start << ", window " << capacity << ", pieces " << maxBytes;
                EXPECT_EQ(file.Tell(), line.end);
            }
        }
    }
}

// A line longer than the head whose head would end inside a pair: the pair is left out whole.
TEST(LineDecoderUtf16, ALongLineHeadStopsBeforeAPairItWouldCut)
{
    TempDir dir;
    const auto path = dir / "long";
    constexpr std::size_t K = File::kLineHeadChars;
    std::u16string units;
    std::vector<std::wstring> heads;
    // The pair's first unit at slot K - 2: it would need slots up to K + 2.
    units.append(K / 2 - 1, u'x').append(u"\xD83D\xDE00tail\n");
    std::wstring head;
    for (std::size_t i = 0; i < K / 2 - 1; ++i)
        head += {L'x', F};
    heads.push_back(head + File::kLineGoesOnMark);
    // The pair's last unit in the head's last slots: it fits.
    units.append(K / 2 - 2, u'y').append(u"\xD83D\xDE00!\n");
    head.clear();
    for (std::size_t i = 0; i < K / 2 - 2; ++i)
        head += {L'y', F};
    heads.push_back(head + std::wstring{0x1F600, F, F, F} + File::kLineGoesOnMark);
    WriteFile(path, Utf16Bytes(units, ETextEncoding::eUtf16Be));
    for (std::size_t capacity : {std::size_t{3}, std::size_t{4096}, K - 1, CLineFile::kDefaultWindowCapacity}) {
        CLineFile file(capacity);
        ASSERT_TRUE(file.Open(Wide(path)));
        file.SetEncoding(ETextEncoding::eUtf16Be);
        std::wstring text;
        for (const std::wstring& expected : heads) {
            const TPosition start = file.Tell();
            ASSERT_TRUE(file.ReadLine(text));
            EXPECT_TRUE(text == expected) << "window of " << capacity << ", line at " << start << ": "
                                          << text.size() << " slots, " << expected.size() << " expected";
            const TPosition end = file.Tell();
            file.Seek(start, File::ESeek::eBegin);
            ASSERT_TRUE(file.ReadLineHead(text, end));
            EXPECT_TRUE(text == expected) << "head alone, window of " << capacity;
            EXPECT_EQ(file.Tell(), end);
        }
    }
}

}  // namespace Utf16Decoding
