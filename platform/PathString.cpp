/*
 * Converts between wide path strings and bytes: PathFromBytes decodes UTF-8 and turns each byte
 * that starts no valid sequence into U+DC00 plus that byte, and PathToBytes encodes back through
 * AppendUtf8, turning those escapes into the original bytes, so bytes survive a round trip
 * unchanged.
 */
#include "PathString.h"

namespace Qel::Ng {

void AppendUtf8(std::string& out, char32_t c)
{
    // The value picks the byte count, e.g. U+00E9 takes two bytes: 0xC0|0x03 = 0xC3, then
    // 0x80|0x29 = 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string PathToBytes(std::wstring_view path)
{
    std::string out;
    out.reserve(path.size());
    for (wchar_t wc : path) {
        const auto c = static_cast<char32_t>(wc);
        // Tested before the general surrogate test, since the escapes lie inside the surrogate
        // range; other surrogates and values past U+10FFFF have no UTF-8 form.
        if (c >= 0xDC80 && c <= 0xDCFF)
            out += static_cast<char>(c - 0xDC00);  // an escaped byte goes back as it came
        else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            out += '?';
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::wstring PathFromBytes(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // A lead byte of the form 10xxxxxx or 11111xxx leaves length 0, so it is escaped on its
        // own.
        if ((b & 0xE0) == 0xC0) { length = 2; c = b & 0x1F; minimum = 0x80; }
        else if ((b & 0xF0) == 0xE0) { length = 3; c = b & 0x0F; minimum = 0x800; }
        else if ((b & 0xF8) == 0xF0) { length = 4; c = b & 0x07; minimum = 0x10000; }
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms are refused too: 0xC0 0x80 gives c = 0, below minimum 0x80, so 0xC0
        // becomes U+DCC0 and the next 0x80 later becomes U+DC80.
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += static_cast<wchar_t>(0xDC00 + b);  // keep the stray byte losslessly
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += length;
    }
    return out;
}

}  // namespace Qel::Ng
