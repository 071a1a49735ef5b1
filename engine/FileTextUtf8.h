#pragma once
// The file's own text as UTF-8, for text that leaves the program (the clipboard): whatever the
// screen shows, bytes or characters, a copy is the file's text. Valid UTF-8 sequences and every
// byte below 0x80 (TAB, NUL and the other control bytes too) stay as they are; each byte that is
// not part of a valid sequence (Utf8Sequence.h) becomes U+FFFD. Nothing is dropped, so a valid
// UTF-8 file comes out byte for byte. A UTF-16 file's text is converted to UTF-8.

#include <cstddef>

namespace File {

struct TFileTextStep {
    std::size_t taken = 0;    // bytes of the input dealt with
    std::size_t written = 0;  // bytes of UTF-8 written
};

// Encodes the bytes [bytes, bytes + n) into out, which has room for 3 * n bytes. With more, more
// bytes of the same text follow: a sequence cut by the end of these is not taken, so that the
// next call, which starts with it, judges it whole. Without, such a sequence is invalid bytes.
TFileTextStep EncodeFileTextUtf8(const unsigned char* bytes, std::size_t n, char* out, bool more);

// The same for UTF-16 bytes of the given order, bytes at a unit boundary: each unit or surrogate
// pair as its character, an unpaired surrogate and a lone last byte as U+FFFD; with more, a unit
// or pair cut by the end of these is not taken. out has room for 3 * n bytes.
TFileTextStep EncodeUtf16FileTextUtf8(const unsigned char* bytes, std::size_t n, char* out, bool more, bool bigEndian);

}  // namespace File
