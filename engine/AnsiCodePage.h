#pragma once
// The Windows-1252 ("ANSI") code page, as a table of our own: 0x80..0x9F are its letters and signs
// (five are unassigned and keep their code point), every other byte equals Latin-1.

#include <string>
#include <string_view>

namespace File {

wchar_t AnsiToWide(unsigned char byte);
// Text to bytes; a character the page lacks becomes '?'.
std::string WideToAnsi(std::wstring_view text);

}  // namespace File
