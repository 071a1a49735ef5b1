#pragma once
// printf-style formatting of wide texts for task names, status texts and trace lines. The
// result grows to fit; a format the C library refuses (an argument it cannot convert, or a text
// beyond 1 MiB characters) is reported as false so that each caller applies its own fallback.

#include <cstdarg>
#include <string>

namespace Qel::Ng {

// Formats into out; on false, out is empty.
bool FormatWide(std::wstring& out, const wchar_t* format, va_list args);

}  // namespace Qel::Ng
