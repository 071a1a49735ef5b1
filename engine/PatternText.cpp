/*
 * Turns a user's text into the two forms a search compares with a file in each encoding.
 * PatternBytes gives the bytes to look for, and FoldedPatternSlots gives the case-folded slot
 * text, with one slot per byte. Both are built character by character in the same order, so each
 * character takes as many slots as it has bytes. FoldSlot and FoldSlotText apply the same case
 * rule to one character or to a held text, so the pattern and the line are folded alike.
 */
#include "PatternText.h"

#include "AnsiCodePage.h"
#include "AsciiCase.h"
#include "CaseFold.h"
#include "PathString.h"

#include <stdexcept>

namespace File {

namespace {

// True for every value that UTF-8 and UTF-16 can encode: anything up to U+10FFFF outside the
// surrogate range D800 to DFFF.
bool HasUtf8Form(wchar_t c)
{
    const auto code = static_cast<char32_t>(c);
    return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

}  // namespace

// The UTF-8 thresholds: U+0041 gives 1, U+00E9 gives 2, U+20AC gives 3 and U+1F600 gives 4.
std::size_t Utf8Length(wchar_t c)
{
    const auto code = static_cast<char32_t>(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

TPatternBytes PatternBytes(std::wstring_view text, ETextEncoding encoding)
{
    TPatternBytes result;
    switch (encoding) {
    case ETextEncoding::eBytes:
        result.bytes = WideToAnsi(text);
        // The code page writes '?' for a character it lacks; such a text must not match a '?'.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (result.bytes[i] == '?' && text[i] != L'?')
                result.matchable = false;
        return result;
    case ETextEncoding::eUtf8:
        result.bytes.reserve(text.size());
        for (wchar_t c : text) {
            if (HasUtf8Form(c)) {
                Qel::Ng::AppendUtf8(result.bytes, static_cast<char32_t>(c));
            } else {
                result.bytes += '?';
                result.matchable = false;
            }
        }
        return result;
    case ETextEncoding::eUtf16Le:
    case ETextEncoding::eUtf16Be: {
        const bool bigEndian = encoding == ETextEncoding::eUtf16Be;
        // Each UTF-16 unit becomes two bytes in the chosen order, so unit 0x00E9 gives E9 00
        // little-endian and 00 E9 big-endian.
        const auto appendUnit = [&](unsigned unit) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            result.bytes += bigEndian ? high : low;
            result.bytes += bigEndian ? low : high;
        };
        for (wchar_t c : text) {
            const auto code = static_cast<char32_t>(c);
            if (!HasUtf8Form(c)) {
                appendUnit('?');
                result.matchable = false;
            } else if (code >= 0x10000) {
                // A surrogate pair: U+1F600 leaves 0xF600, whose top ten bits 0x3D give D83D and
                // whose low ten bits 0x200 give DE00.
                appendUnit(0xD800 + ((code - 0x10000) >> 10));
                appendUnit(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                appendUnit(code);
            }
        }
        return result;
    }
    }
    // Reached only by an enumerator that no case above handles, since every case returns.
    throw std::invalid_argument("PatternBytes: an encoding without a rule");
}

wchar_t FoldSlot(wchar_t c, ETextEncoding encoding)
{
    // Code page text folds only A to Z, as the byte search does.
    return encoding == ETextEncoding::eBytes ? FoldAscii(c) : FoldCase(c);
}

void FoldSlotText(std::wstring& slots, ETextEncoding encoding)
{
    if (encoding != ETextEncoding::eBytes) {
        FoldCaseInPlace(slots);
        return;
    }
    for (wchar_t& c : slots)
        c = FoldAscii(c);
}

std::wstring FoldedPatternSlots(std::wstring_view text, ETextEncoding encoding)
{
    std::wstring slots;
    slots.reserve(text.size());
    for (wchar_t c : text) {
        slots += FoldSlot(c, encoding);
        // Pads each character to as many slots as it has bytes. In UTF-8, é takes its folded slot
        // plus one kFollowingByte; in UTF-16 a character below U+10000 takes one extra slot, and a
        // pair takes four slots in all.
        if (encoding == ETextEncoding::eUtf8)
            slots.append(Utf8Length(c) - 1, kFollowingByte);
        else if (IsUtf16(encoding))
            slots.append(static_cast<char32_t>(c) >= 0x10000 ? 3 : 1, kFollowingByte);
    }
    return slots;
}

}  // namespace File
