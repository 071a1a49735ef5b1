#pragma once
// Conversions between the wide strings of the core and the bytes of file names and of text that
// leaves the process. File names are UTF-8; bytes that are not UTF-8 become U+DC80..U+DCFF and
// convert back to the same bytes, so every existing file can be named, shown and found again.
// Nothing here depends on the C library's locale.

#include <string>
#include <string_view>

namespace Qel::Ng {

std::string PathToBytes(std::wstring_view path);
std::wstring PathFromBytes(std::string_view bytes);
// The UTF-8 form of one code point (below U+110000, not a surrogate) appended to out.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace Qel::Ng
