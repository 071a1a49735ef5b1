/*
 * Escapes a text one character at a time into an expression that matches it literally.
 */
#include "RegexLiteral.h"

#include <cwchar>

std::wstring RegexLiteral(const std::wstring& text)
{
    static constexpr wchar_t kSpecial[] = L"\\^$.|?*+()[]{}";
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring literal;
    literal.reserve(text.size() * 2);
    for (wchar_t c : text) {
        // Control characters become \x and two uppercase hex digits: a TAB (9) gives \x09.
        if (c < 0x20 || c == 0x7F) {
            literal += L"\\x";
            literal += kHex[(c >> 4) & 0xF];
            literal += kHex[c & 0xF];
            continue;
        }
        if (std::wcschr(kSpecial, c))
            literal += L'\\';
        literal += c;
    }
    return literal;
}
