#pragma once
// A slot text (LineText.h) written so that a test failure can be read: a middle dot '.', a
// following byte '_', other characters below 0x7F as themselves, and the rest as <U+XXXX>.

#include "LineText.h"

#include <cstdio>
#include <string>

namespace TestSupport {

inline std::string ShowSlots(const std::wstring& slots)
{
    std::string shown;
    for (wchar_t c : slots) {
        if (c == File::kMiddleDot) {
            shown += '.';
        } else if (File::IsFollowingByte(c)) {
            shown += '_';
        } else if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
            shown += code;
        }
    }
    return shown;
}

}  // namespace TestSupport
