#pragma once
// The slot text (LineText.h) that a UTF-8 line holds for text of valid characters: each followed
// by a kFollowingByte for each further byte. For tests that need a line as the decoder gives it
// without going through a file.

#include "LineText.h"
#include "PatternText.h"

#include <string>
#include <string_view>

namespace TestSupport {

inline std::wstring Utf8Slots(std::wstring_view text)
{
    std::wstring slots;
    for (wchar_t c : text) {
        slots += c;
        slots.append(File::Utf8Length(c) - 1, File::kFollowingByte);
    }
    return slots;
}

}  // namespace TestSupport
