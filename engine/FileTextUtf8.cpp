/*
 * Copies file bytes out as UTF-8. Valid UTF-8 passes through unchanged, UTF-16 is converted, and
 * each invalid byte or unpaired surrogate becomes the 3-byte U+FFFD. Each call returns the bytes
 * it took and wrote, so a caller with more to come can start the next call at the first byte not
 * taken. Output never exceeds 3 bytes per input byte. Each invalid byte, and each 2-byte unit up
 * to U+FFFF, gives at most 3 bytes. A 4-byte pair gives 4.
 */
#include "FileTextUtf8.h"

#include "Utf8Sequence.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace File {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Writes code (at most U+10FFFF) as UTF-8 at out; returns the bytes written.
std::size_t WriteUtf8(char32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    // Codes from 0x10000 take four bytes: U+1F600 becomes F0 9F 98 80.
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace

TFileTextStep EncodeUtf16FileTextUtf8(const unsigned char* bytes, std::size_t n, char* out, bool more, bool bigEndian)
{
    const auto unitAt = [bytes, bigEndian](std::size_t i) -> char32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8);
    };
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        // A lone last byte; without more it is replaced and counted as taken, so taken reaches n.
        if (i + 2 > n) {
            if (more)
                break;
            std::memcpy(o, kReplacement, 3);  // half a unit
            o += 3;
            ++i;
            continue;
        }
        const char32_t unit = unitAt(i);
        // Unsigned wraparound makes this true only for the high surrogates 0xD800 to 0xDBFF; a
        // smaller unit wraps to a huge value.
        if (unit - 0xD800 < 0x400) {
            if (i + 4 > n && more)
                break;  // the next call decides whether a low surrogate follows
            if (i + 4 <= n && unitAt(i + 2) - 0xDC00 < 0x400) {
                // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                o += WriteUtf8(0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00), o);
                i += 4;
                continue;
            }
        }
        // Any surrogate from 0xD800 to 0xDFFF reaching here is unpaired: either a low one, or a
        // high one not followed by a low one.
        if (unit - 0xD800 < 0x800) {
            std::memcpy(o, kReplacement, 3);  // an unpaired surrogate
            o += 3;
        } else {
            o += WriteUtf8(unit, o);
        }
        i += 2;
    }
    return {i, static_cast<std::size_t>(o - out)};
}

TFileTextStep EncodeFileTextUtf8(const unsigned char* bytes, std::size_t n, char* out, bool more)
{
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Runs of ASCII, the bulk of any log, 16 bytes at a time.
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            // movemask gathers the top bit of each byte, so it is zero only for 16 ASCII bytes.
            // All 16 are stored regardless; o advances only past the ASCII run that ctz counts,
            // and the bytes stored beyond it are overwritten by what follows.
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            if (high != 0) {
                const auto run = static_cast<std::size_t>(__builtin_ctz(high));
                o += run;
                i += run;
                break;
            }
            o += 16;
            i += 16;
        }
        if (i >= n)
            break;
#endif
        char32_t code = 0;
        // A positive length is a valid sequence copied as it is, and 0 is taken as a sequence cut
        // by the end of the bytes. Anything else replaces just one byte, so scanning resumes at
        // the next byte.
        const int length = ReadUtf8Sequence(bytes + i, n - i, code);
        if (length > 0) {
            std::memcpy(o, bytes + i, static_cast<std::size_t>(length));
            o += length;
            i += static_cast<std::size_t>(length);
        } else if (length == 0 && more) {
            break;  // cut by the end of these bytes: the next call has it whole
        } else {
            std::memcpy(o, kReplacement, 3);
            o += 3;
            ++i;
        }
    }
    return {i, static_cast<std::size_t>(o - out)};
}

}  // namespace File
