#pragma once
// The UTF-8 rule shared by the line decoder and the copy's text: which bytes form a valid
// sequence (no overlong form, no surrogate, nothing above U+10FFFF). It judges one sequence at a
// time from its first byte; a first byte whose sequence fails is invalid on its own, and the
// judging goes on at the byte after it. The bytes that fitted it are continuation bytes, which
// start no sequence, so they come out invalid in turn: every byte not part of a valid sequence is
// one invalid byte, wherever the judging starts.

#include <cstddef>

namespace File {

// The sequence that starts at p, of which available (at least 1) bytes can be seen: its length
// (1 to 4) with its code point in code; 0 when the bytes seen are the valid start of a longer
// sequence, so that only the bytes after them decide (a cut sequence); -1 when the byte at p is
// not part of a valid sequence that starts there.
inline int ReadUtf8Sequence(const unsigned char* p, std::size_t available, char32_t& code)
{
    const unsigned lead = p[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // The second byte's range excludes the overlong forms (E0, F0), the surrogates (ED) and what
    // lies above U+10FFFF (F4); every later byte is a plain continuation byte.
    int length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead < 0xC2) {
        return -1;  // a continuation byte, or the lead of an overlong two-byte form
    } else if (lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead < 0xF5) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= available)
            return 0;
        const unsigned next = p[i];
        if (next < low || next > high)
            return -1;
        code = (code << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

}  // namespace File
