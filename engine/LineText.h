#pragma once
// The form of a line's text as the system holds it: one slot per byte of the line, so that the
// byte at the line's start + i is always slot i, whatever the encoding. A character sits in the
// slot of its first byte; every further byte of it holds kFollowingByte, which takes no column and
// is never drawn. Byte positions (selections, hits, highlights, copies) are therefore slot indexes
// in every encoding, exactly as when one byte was one character.
// How bytes become slots:
//   eBytes  printable ASCII as itself, every other byte a middle dot (U+00B7), one slot each.
//   eUtf8   every valid UTF-8 sequence its character, TAB a TAB; every byte that is not part of a
//           valid sequence (stray continuation, cut sequence, overlong form, surrogate, above
//           U+10FFFF) and every other control byte a middle dot.
//   eUtf16Le, eUtf16Be  two bytes a unit, in that byte order: a unit's character in its first
//           byte's slot, a surrogate pair's character in the slot of its first byte (three
//           following bytes after it); an unpaired surrogate and every control unit but TAB a
//           middle dot (two slots); the byte-order mark at the file's start two following
//           bytes, so it takes no column; a lone byte the file ends with one middle dot.
// A slot text is for the screen and for matching; text that leaves the program (the clipboard,
// the find box) is made from it with VisibleText, or from the bytes themselves.

#include <cstddef>
#include <string>
#include <string_view>

namespace File {

enum class ETextEncoding {
    eBytes,
    eUtf8,
    eUtf16Le,
    eUtf16Be,
};

// Text in which lines end only at CR and LF units, at even distances from the file's start.
inline bool IsUtf16(ETextEncoding encoding)
{
    return encoding == ETextEncoding::eUtf16Le || encoding == ETextEncoding::eUtf16Be;
}

// Not a Unicode code point (they end at U+10FFFF), so no decoded byte can be mistaken for it.
constexpr wchar_t kFollowingByte = static_cast<wchar_t>(0x110000);
constexpr wchar_t kMiddleDot = 0x00B7;

inline bool IsFollowingByte(wchar_t c)
{
    return c == kFollowingByte;
}

// The characters of a slot text, without the slots of following bytes.
inline std::wstring VisibleText(std::wstring_view slotText)
{
    std::wstring text;
    text.reserve(slotText.size());
    for (wchar_t c : slotText)
        if (!IsFollowingByte(c))
            text.push_back(c);
    return text;
}

}  // namespace File
