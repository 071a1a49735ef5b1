// The one case fold of the product: A to Z and nothing else, whatever the locale.
#include "AsciiCase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace {

TEST(AsciiCase, OnlyLettersAToZFold)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");  // a locale that would fold more, were it asked
    const struct {
        const wchar_t* text;
        const wchar_t* lower;
    } cases[] = {
        {L"Server[2].TRC", L"server[2].trc"},
        {L"@AZ[`az{", L"@az[`az{"},                      // the neighbours of A..Z and a..z stay
        {L"\u00c4RGER \u0130 \u0391", L"\u00c4rger \u0130 \u0391"},  // Ä, İ and Alpha stay
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(File::LowerAscii(c.text), c.lower) << c.text;
        EXPECT_TRUE(File::EqualIgnoringAsciiCase(c.text, c.lower)) << c.text;
    }
    EXPECT_FALSE(File::EqualIgnoringAsciiCase(L"\u00c4", L"\u00e4"));
    EXPECT_FALSE(File::EqualIgnoringAsciiCase(L"abc", L"abcd"));
    static_assert(File::FoldAscii('Q') == 'q' && File::FoldAscii(uint8_t(0xC4)) == 0xC4);
    std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
