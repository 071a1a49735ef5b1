#pragma once
// How a text the user gives (the find box, a selection, a highlight or filter text) meets a file
// in each encoding: as the bytes the search looks for, and as the slot text (LineText.h) that a
// line's held text is compared with. In both forms a text's characters keep their order and a
// match's length in bytes is the length of its slot text, so a hit found either way covers the
// same bytes.
//   eBytes  one byte per character, Windows-1252 as the search has always done; case folds A to Z
//           only.
//   eUtf8   the characters' UTF-8 bytes; case folds as FoldCase does.
//   eUtf16Le, eUtf16Be  the characters' UTF-16 units in that byte order (a pair beyond U+FFFF);
//           case folds as FoldCase does, as in UTF-8: each fold keeps a unit one unit, so a folded
//           text keeps its slots.

#include "LineText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace File {

// The number of bytes of c in UTF-8 (1 to 4).
std::size_t Utf8Length(wchar_t c);

struct TPatternBytes {
    std::string bytes;
    // False when a character has no bytes in the encoding (a character the code page lacks, a
    // surrogate or a value beyond U+10FFFF in UTF-8): the text then occurs nowhere, and bytes
    // holds '?' in its place.
    bool matchable = true;
};
TPatternBytes PatternBytes(std::wstring_view text, ETextEncoding encoding);

// The encoding's case rule on a slot text or a text.
wchar_t FoldSlot(wchar_t c, ETextEncoding encoding);
void FoldSlotText(std::wstring& slots, ETextEncoding encoding);

// The text folded and in slot form: what a held line's folded slot text holds wherever the text
// occurs in it (eUtf8 and UTF-16: each character followed by a kFollowingByte for each further byte).
std::wstring FoldedPatternSlots(std::wstring_view text, ETextEncoding encoding);

}  // namespace File
