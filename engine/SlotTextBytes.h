#pragma once
// The bytes a line's slot text (LineText.h) stands for, as far as its slots tell them: for
// matching a regular expression on a line that is held only as slots (the filters' line test).
// What the slots no longer tell is rebuilt as a byte that no expression can take for the file's
// byte it stood for:
//   eUtf8   each character's UTF-8 (TAB a TAB). A middle dot with no following byte stood for an
//           invalid byte or a control byte: it becomes 0xFF, an invalid byte, which no match holds
//           (as no match holds the file's invalid bytes), so that it is never matched as a
//           U+00B7 the file does not hold. A control byte other than TAB is then unmatchable too.
//   eBytes  printable ASCII as itself. A middle dot stood for any other byte: it becomes 0x7F
//           (DEL), itself a byte shown as a dot, so that ., [^x], \W and \S match it as they match
//           most such bytes, while no printable character and no Windows-1252 letter (· included)
//           in an expression does.
//   UTF-16  empty: expressions are not matched in UTF-16 files (RegexPattern.h).

#include "LineText.h"

#include <string>
#include <string_view>
#include <vector>

namespace File {

constexpr unsigned char kUnknownUtf8Byte = 0xFF;
constexpr unsigned char kUnknownByte = 0x7F;

// slotOfByte, when given, receives one entry per byte of the result plus one: the slot (from
// slots' start) of the character the byte belongs to, and last slots.size(), so that a range
// of the bytes maps back to slots even where a character's bytes and slots differ in number.
std::string SlotTextBytes(std::wstring_view slots, ETextEncoding encoding,
                          std::vector<std::size_t>* slotOfByte = nullptr);

}  // namespace File
