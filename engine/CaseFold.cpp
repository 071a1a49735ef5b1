#include "CaseFold.h"

#include "AsciiCase.h"

#include <array>
#include <cstdint>

namespace File {

namespace {

// Every code point that folds lies below the end of the Cyrillic Supplement.
constexpr char32_t kTableEnd = 0x0530;

// Pairs in a run whose upper-case letters sit at even (or odd) code points, each followed by its
// lower case.
constexpr bool IsPairUpper(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last && (c - first) % 2 == 0;
}

// The rules of CaseFolding.txt (statuses C and S) for these blocks, written as the runs they
// form; folds that change the UTF-8 length (U+0130, U+017F) are left out.
constexpr char32_t FoldRule(char32_t c)
{
    if (c < 0x80)
        return FoldAscii(c);
    // Latin-1: the micro sign folds to the Greek mu, as it does wherever case is folded.
    if (c == 0x00B5)
        return 0x03BC;
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7)
        return c + 0x20;
    // Latin Extended-A.
    if (c == 0x0178)
        return 0x00FF;
    if ((IsPairUpper(c, 0x0100, 0x012E) || IsPairUpper(c, 0x0132, 0x0136) || IsPairUpper(c, 0x0139, 0x0147) ||
         IsPairUpper(c, 0x014A, 0x0176) || IsPairUpper(c, 0x0179, 0x017D)))
        return c + 1;
    // Greek and Coptic.
    if (IsPairUpper(c, 0x0370, 0x0372) || c == 0x0376 || IsPairUpper(c, 0x03D8, 0x03EE) || c == 0x03F7 ||
        c == 0x03FA)
        return c + 1;
    switch (c) {
    case 0x037F: return 0x03F3;
    case 0x0386: return 0x03AC;
    case 0x038C: return 0x03CC;
    case 0x03C2: return 0x03C3;  // final sigma
    case 0x03CF: return 0x03D7;
    case 0x03D0: return 0x03B2;  // the symbol forms of beta, theta, phi, pi, kappa, rho, epsilon
    case 0x03D1: return 0x03B8;
    case 0x03D5: return 0x03C6;
    case 0x03D6: return 0x03C0;
    case 0x03F0: return 0x03BA;
    case 0x03F1: return 0x03C1;
    case 0x03F4: return 0x03B8;
    case 0x03F5: return 0x03B5;
    case 0x03F9: return 0x03F2;
    default: break;
    }
    if (c >= 0x0388 && c <= 0x038A)
        return c + 0x25;
    if (c == 0x038E || c == 0x038F)
        return c + 0x3F;
    if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB))
        return c + 0x20;
    if (c >= 0x03FD && c <= 0x03FF)
        return c - 0x82;
    // Cyrillic and the Cyrillic Supplement.
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c == 0x04C0)
        return 0x04CF;
    if (IsPairUpper(c, 0x0460, 0x0480) || IsPairUpper(c, 0x048A, 0x04BE) || IsPairUpper(c, 0x04C1, 0x04CD) ||
        IsPairUpper(c, 0x04D0, 0x052E))
        return c + 1;
    return c;
}

constexpr std::array<uint16_t, kTableEnd> MakeFoldTable()
{
    std::array<uint16_t, kTableEnd> table{};
    for (char32_t c = 0; c < kTableEnd; ++c)
        table[c] = static_cast<uint16_t>(FoldRule(c));
    return table;
}

constexpr std::array<uint16_t, kTableEnd> kFoldTable = MakeFoldTable();

}  // namespace

wchar_t FoldCase(wchar_t c)
{
    const auto code = static_cast<char32_t>(c);
    return code < kTableEnd ? static_cast<wchar_t>(kFoldTable[code]) : c;
}

void FoldCaseInPlace(std::wstring& slotText)
{
    for (wchar_t& c : slotText)
        c = FoldCase(c);
}

std::wstring CaseFormsOf(wchar_t c)
{
    const wchar_t folded = FoldCase(c);
    if (static_cast<char32_t>(folded) >= kTableEnd)
        return std::wstring(1, c);
    std::wstring forms;
    for (char32_t other = 0; other < kTableEnd; ++other)
        if (kFoldTable[other] == static_cast<uint16_t>(folded))
            forms += static_cast<wchar_t>(other);
    return forms;
}

}  // namespace File
