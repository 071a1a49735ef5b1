#pragma once
// Case folding of decoded text wherever case does not count in a UTF-8 or UTF-16 file (search,
// highlights, filters): ASCII as AsciiCase folds it, and the letters of Latin-1, Latin Extended-A,
// Greek and Cyrillic (with its supplement) by Unicode's simple case folding, which is their lower
// case (and, for the few letters with a second lower-case form such as the final sigma, that of
// the ordinary one). A fold is kept only when both forms are as long in UTF-8, so a folded slot
// text keeps its slots and a match of a folded text is as long in bytes as the text: "İ" (whose
// lower case is ASCII) and every other script stand as they are, and so does kFollowingByte.
// Every fold maps a character below U+0530 to another one, so in UTF-16 too a form is one unit
// like the character, and both file encodings fold the same letters. No locale takes part.

#include <string>

namespace File {

wchar_t FoldCase(wchar_t c);
void FoldCaseInPlace(std::wstring& slotText);
// Every character that folds as c does, c among them, in code point order: the forms a search
// ignoring case must accept where c stands in its text.
std::wstring CaseFormsOf(wchar_t c);

}  // namespace File
