/*
 * Converts between single bytes of the ANSI code page and wide characters. Bytes 0x80..0x9F go
 * through the 32-entry table, and every other byte keeps its value. WideToAnsi reverses this by
 * searching the same table.
 */
#include "AnsiCodePage.h"

namespace File {

namespace {

// 0x80..0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

wchar_t AnsiToWide(unsigned char byte)
{
    // The table is indexed by byte - 0x80, so byte 0x85 reads entry 5.
    if (byte >= 0x80 && byte <= 0x9F)
        return static_cast<wchar_t>(kHighControls[byte - 0x80]);
    return static_cast<wchar_t>(byte);
}

std::string WideToAnsi(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        // Below 0x80 and in 0xA0..0xFF a byte and its character are equal, so these pass through.
        // A wide 0x81 leaves only by way of the table, where it finds itself at entry 1 and
        // becomes byte 0x81.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (static_cast<wchar_t>(kHighControls[i]) == c) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

}  // namespace File
