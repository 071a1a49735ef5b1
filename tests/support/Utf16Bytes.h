#pragma once
// UTF-16 units as the bytes of a file in the given byte order (eUtf16Le or eUtf16Be), for tests
// that write UTF-16 files of units they choose (unpaired surrogates included).

#include "LineText.h"

#include <string>

namespace TestSupport {

inline std::string Utf16Bytes(const std::u16string& units, File::ETextEncoding order)
{
    std::string bytes;
    bytes.reserve(2 * units.size());
    for (char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += order == File::ETextEncoding::eUtf16Be ? high : low;
        bytes += order == File::ETextEncoding::eUtf16Be ? low : high;
    }
    return bytes;
}

}  // namespace TestSupport
