// Case folding beyond ASCII (FoldCase) and the forms a user's text takes to meet a file
// (PatternText): which letters fold and which stand, checked letter by letter against the C
// library's own lower case; the pattern bytes and slot texts of each encoding.

#include "CaseFold.h"
#include "FindKernel.h"
#include "LineText.h"
#include "PatternText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <map>
#include <string>

namespace {

using File::ETextEncoding;
using File::FoldCase;
using File::kFollowingByte;

// Each row pins one letter's fold, picked at block edges and at letters whose lower case would
// leave the blocks or change length in UTF-8.
TEST(CaseFold, LettersOfTheFourBlocksFoldAndEverythingElseStands)
{
    struct TRow {
        const char* name;
        wchar_t c;
        wchar_t folded;
    };
    const TRow rows[] = {
        {"ASCII A", L'A', L'a'},
        {"ASCII z stands", L'z', L'z'},
        {"bracket stands", L'[', L'['},
        {"A umlaut", L'\u00C4', L'\u00E4'},
        {"U umlaut", L'\u00DC', L'\u00FC'},
        {"multiplication sign stands", L'\u00D7', L'\u00D7'},
        {"sharp s stands (its capital is longer in UTF-8)", L'\u00DF', L'\u00DF'},
        {"micro sign folds to mu", L'\u00B5', L'\u03BC'},
        {"middle dot stands", L'\u00B7', L'\u00B7'},
        {"Y diaeresis (Latin Extended-A) folds into Latin-1", L'\u0178', L'\u00FF'},
        {"A macron, an even pair", L'\u0100', L'\u0101'},
        {"L acute, an odd pair", L'\u0139', L'\u013A'},
        {"L middle dot, a pair across two lead bytes", L'\u013F', L'\u0140'},
        {"capital I with dot stands (its lower case is ASCII)", L'\u0130', L'\u0130'},
        {"dotless i stands", L'\u0131', L'\u0131'},
        {"long s stands (it folds to ASCII)", L'\u017F', L'\u017F'},
        {"Latin Extended-B stands", L'\u0182', L'\u0182'},
        {"Sigma", L'\u03A3', L'\u03C3'},
        {"final sigma folds to sigma", L'\u03C2', L'\u03C3'},
        {"Alpha with tonos", L'\u0386', L'\u03AC'},
        {"Omega", L'\u03A9', L'\u03C9'},
        {"theta symbol", L'\u03D1', L'\u03B8'},
        {"capital theta symbol", L'\u03F4', L'\u03B8'},
        {"Cyrillic Ie with grave", L'\u0400', L'\u0450'},
        {"Cyrillic Ya", L'\u042F', L'\u044F'},
        {"Cyrillic Er (lower case under another lead byte)", L'\u0420', L'\u0440'},
        {"Cyrillic Omega", L'\u0460', L'\u0461'},
        {"Cyrillic palochka", L'\u04C0', L'\u04CF'},
        {"Cyrillic Supplement", L'\u052E', L'\u052F'},
        {"capital sharp s stands", L'\u1E9E', L'\u1E9E'},
        {"Kelvin sign stands", L'\u212A', L'\u212A'},
        {"full-width A stands", L'\uFF21', L'\uFF21'},
        {"CJK stands", L'\u65E5', L'\u65E5'},
        {"Deseret capital stands", static_cast<wchar_t>(0x10400), static_cast<wchar_t>(0x10400)},
        {"a following byte stands", kFollowingByte, kFollowingByte},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(FoldCase(row.c), row.folded) << row.name;
}

// The C library's lower case, in the one locale that every glibc has, is the reference for every
// letter of the blocks; Unicode's folding adds the second lower-case forms, and a fold that
// changes a letter's length in UTF-8 is left out.
TEST(CaseFold, AgreesWithTheCLibraryLetterByLetter)
{
    // ASSERT stops the test if the locale is missing, rather than checking against the wrong
    // towlower.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // Letters that towlower leaves alone but Unicode folds to another lower-case letter; final
    // sigma, for example, goes to sigma.
    const std::map<wchar_t, wchar_t> secondLowerCase = {
        {0x00B5, 0x03BC}, {0x03C2, 0x03C3}, {0x03D0, 0x03B2}, {0x03D1, 0x03B8}, {0x03D5, 0x03C6},
        {0x03D6, 0x03C0}, {0x03F0, 0x03BA}, {0x03F1, 0x03C1}, {0x03F5, 0x03B5},
    };
    // Latin-1 with Latin Extended-A below U+0180, and Greek through Cyrillic Supplement from
    // U+0370 to U+052F.
    auto inBlocks = [](wchar_t c) { return c < 0x0180 || (c >= 0x0370 && c < 0x0530); };
    // Every code below U+0800, which covers all one- and two-byte UTF-8 characters, so letters
    // outside the blocks are checked to stand.
    for (wchar_t c = 0; c < 0x0800; ++c) {
        wchar_t expected = c;
        if (const auto found = secondLowerCase.find(c); found != secondLowerCase.end())
            expected = found->second;
        else if (const auto lower = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
                 inBlocks(c) && File::Utf8Length(lower) == File::Utf8Length(c))
            expected = lower;
        EXPECT_EQ(FoldCase(c), expected) << "U+" << std::hex << static_cast<int>(c);
    }
    // The test sets LC_CTYPE back to "C", not to whatever was set before it.
    std::setlocale(LC_CTYPE, "C");
}

TEST(CaseFold, FoldsKeepLengthsAndFormsAreFewAndConsistent)
{
    // Up to U+3000, so three-byte UTF-8 characters are checked too.
    for (wchar_t c = 0; c < 0x3000; ++c) {
        const wchar_t folded = FoldCase(c);
        ASSERT_EQ(File::Utf8Length(folded), File::Utf8Length(c)) << static_cast<int>(c);
        // Folding twice gives the same result as folding once.
        ASSERT_EQ(FoldCase(folded), folded) << static_cast<int>(c);
        const std::wstring forms = File::CaseFormsOf(c);
        // A search compares at most this many forms of a letter.
        ASSERT_LE(forms.size(), File::FindKernel::TCaseForms::kMost) << static_cast<int>(c);
        // A letter's own form is always among its forms, and each form folds to the same letter as
        // the letter itself.
        ASSERT_NE(forms.find(c), std::wstring::npos) << static_cast<int>(c);
        for (wchar_t form : forms)
            ASSERT_EQ(FoldCase(form), folded) << static_cast<int>(c);
    }
    // Sigma has three forms: the capital, the final form and itself.
    EXPECT_EQ(File::CaseFormsOf(L'\u03C3'), L"\u03A3\u03C2\u03C3");
    EXPECT_EQ(File::CaseFormsOf(L'\u03B8'), L"\u0398\u03B8\u03D1\u03F4");
    EXPECT_EQ(File::CaseFormsOf(L'\u65E5'), L"\u65E5");
}

TEST(CaseFold, AFoldedSlotTextKeepsItsSlots)
{
    // "MÜLLER" as a UTF-8 line holds it: the Ü in two slots.
    std::wstring slots = {L'M', L'\u00DC', kFollowingByte, L'L', L'L', L'E', L'R'};
    // Folding in place leaves each kFollowingByte slot where it was, so the slots still line up
    // with the line's bytes.
    File::FoldCaseInPlace(slots);
    EXPECT_EQ(slots, (std::wstring{L'm', L'\u00FC', kFollowingByte, L'l', L'l', L'e', L'r'}));
}

// PatternBytes gives the bytes a text would have in a file of each encoding, and whether it can
// match at all. A character the encoding cannot express becomes '?' and clears matchable.
TEST(PatternText, BytesOfEachEncoding)
{
    struct TRow {
        const char* name;
        std::wstring text;
        ETextEncoding encoding;
        std::string bytes;
        bool matchable;
    };
    const TRow rows[] = {
        {"ASCII as itself in bytes", L"Error 42", ETextEncoding::eBytes, "Error 42", true},
        {"ASCII as itself in UTF-8", L"Error 42", ETextEncoding::eUtf8, "Error 42", true},
        {"u umlaut in the code page", L"M\u00FCnchen", ETextEncoding::eBytes, "M\xFCnchen", true},
        {"u umlaut in UTF-8", L"M\u00FCnchen", ETextEncoding::eUtf8, "M\xC3\xBCnchen", true},
        {"euro sign in the code page", L"\u20AC", ETextEncoding::eBytes, "\x80", true},
        {"euro sign in UTF-8", L"\u20AC", ETextEncoding::eUtf8, "\xE2\x82\xAC", true},
        {"Cyrillic in UTF-8", L"\u041E\u0448", ETextEncoding::eUtf8, "\xD0\x9E\xD1\x88", true},
        {"CJK in UTF-8", L"\u65E5\u672C", ETextEncoding::eUtf8, "\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"emoji in UTF-8", L"\U0001F600", ETextEncoding::eUtf8, "\xF0\x9F\x98\x80", true},
        {"CJK the code page lacks", L"a\u65E5", ETextEncoding::eBytes, "a?", false},
        {"a question mark itself", L"a?", ETextEncoding::eBytes, "a?", true},
        {"a lone surrogate has no UTF-8", std::wstring(1, static_cast<wchar_t>(0xD800)), ETextEncoding::eUtf8, "?",
         false},
        {"beyond U+10FFFF has no UTF-8", std::wstring(1, static_cast<wchar_t>(0x110000)), ETextEncoding::eUtf8, "?",
         false},
        {"UTF-16 LE units", L"a\u00FC\u65E5", ETextEncoding::eUtf16Le, std::string("a\0\xFC\0\xE5\x65", 6), true},
        {"UTF-16 BE units", L"a\u00FC\u65E5", ETextEncoding::eUtf16Be, std::string("\0a\0\xFC\x65\xE5", 6), true},
        {"emoji as a UTF-16 pair", L"\U0001F600", ETextEncoding::eUtf16Le, std::string("\x3D\xD8\0\xDE", 4), true},
        {"a lone surrogate has no UTF-16", std::wstring(1, static_cast<wchar_t>(0xDC00)), ETextEncoding::eUtf16Be,
         std::string("\0?", 2), false},
    };
    for (const TRow& row : rows) {
        const File::TPatternBytes bytes = File::PatternBytes(row.text, row.encoding);
        EXPECT_EQ(bytes.bytes, row.bytes) << row.name;
        EXPECT_EQ(bytes.matchable, row.matchable) << row.name;
    }
}

// A slot text has one wchar_t for each byte of the encoded text: the character in its first slot
// and kFollowingByte in the rest.
TEST(PatternText, FoldedSlotsOfEachEncoding)
{
    constexpr wchar_t F = kFollowingByte;
    // Bytes fold A to Z only, one slot a character.
    EXPECT_EQ(File::FoldedPatternSlots(L"M\u00DCLLER", ETextEncoding::eBytes), L"m\u00DCller");
    EXPECT_EQ(File::FoldedPatternSlots(L"M\u00DCLLER", ETextEncoding::eUtf8),
              (std::wstring{L'm', L'\u00FC', F, L'l', L'l', L'e', L'r'}));
    // Each Cyrillic letter takes two bytes in UTF-8, so each folded letter is followed by one
    // marker.
    EXPECT_EQ(File::FoldedPatternSlots(L"\u041E\u0428\u0418\u0411\u041A\u0410", ETextEncoding::eUtf8),
              (std::wstring{L'\u043E', F, L'\u0448', F, L'\u0438', F, L'\u0431', F, L'\u043A', F, L'\u0430', F}));
    // U+65E5 takes three bytes and the emoji four, giving two and three following slots; neither
    // folds.
    EXPECT_EQ(File::FoldedPatternSlots(L"\u65E5\U0001F600", ETextEncoding::eUtf8),
              (std::wstring{L'\u65E5', F, F, L'\U0001F600', F, F, F}));
    EXPECT_EQ(File::FoldedPatternSlots(L"", ETextEncoding::eUtf8), L"");
    // UTF-16 folds the letters UTF-8 folds, in either byte order: a unit two slots, a pair four.
    for (ETextEncoding order : {ETextEncoding::eUtf16Le, ETextEncoding::eUtf16Be}) {
        // In UTF-16 a single unit fills two slots and a surrogate pair four, whatever the byte
        // order.
        EXPECT_EQ(File::FoldedPatternSlots(L"M\u00DC\U0001F600", order),
                  (std::wstring{L'm', F, L'\u00FC', F, L'\U0001F600', F, F, F}));
        // Capital and final sigma both fold to sigma, and Ÿ folds to ÿ, as in UTF-8.
        EXPECT_EQ(File::FoldedPatternSlots(L"\u041E\u0428\u03A3\u03C2\u0178", order),
                  (std::wstring{L'\u043E', F, L'\u0448', F, L'\u03C3', F, L'\u03C3', F, L'\u00FF', F}));
        // What stands in UTF-8 stands here too.
        EXPECT_EQ(File::FoldedPatternSlots(L"\u0130\u017F\u65E5", order),
                  (std::wstring{L'\u0130', F, L'\u017F', F, L'\u65E5', F}));
        std::wstring line = {L'\u00C4', F, L'\U0001F600', F, F, F, L'\u0416', F};
        // FoldSlotText folds a line already split into slots, leaving the emoji and the markers in
        // place.
        File::FoldSlotText(line, order);
        EXPECT_EQ(line, (std::wstring{L'\u00E4', F, L'\U0001F600', F, F, F, L'\u0436', F}));
        // FoldSlot folds a single character under the given encoding.
        EXPECT_EQ(File::FoldSlot(L'\u0394', order), L'\u03B4');
    }
}

}  // namespace
