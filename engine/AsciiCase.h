#pragma once
// The ASCII case fold: letters A to Z become a to z and nothing else changes. It is the whole
// rule for command-line switches, trace file names and the byte view's search, and the ASCII part
// of the rule for text in UTF-8 and UTF-16 files (CaseFold.h). No locale takes part, so "Ä" or
// "İ" stay as they are, a fold never changes a text's length, and bytes of a UTF-8 file name fold
// the same way as the characters they encode.

#include <string>
#include <string_view>

namespace File {

template <class TChar>
constexpr bool IsAsciiUpper(TChar c)
{
    return c >= TChar('A') && c <= TChar('Z');
}

template <class TChar>
constexpr bool IsAsciiLower(TChar c)
{
    return c >= TChar('a') && c <= TChar('z');
}

template <class TChar>
constexpr TChar FoldAscii(TChar c)
{
    return IsAsciiUpper(c) ? TChar(c - TChar('A') + TChar('a')) : c;
}

inline std::wstring LowerAscii(std::wstring text)
{
    for (wchar_t& c : text)
        c = FoldAscii(c);
    return text;
}

inline bool EqualIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

}  // namespace File
