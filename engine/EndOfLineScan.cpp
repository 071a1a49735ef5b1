/*
 * Finds the first or last CR or LF, either in plain bytes or in 2-byte UTF-16 units of either byte
 * order. Each function returns n when there is none. With SSE2, the byte and forward unit scans
 * test 16 bytes at a time against CR and LF and read the answer from the bit mask. A
 * byte-at-a-time or unit-at-a-time loop then handles what is left.
 */
#include "EndOfLineScan.h"

#include "TextKernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace File {

std::size_t FindEndOfLineByte(const unsigned char* p, std::size_t n)
{
    return TextKernel::FindEndOfLine(p, n);
}

std::size_t FindLastEndOfLineByte(const unsigned char* p, std::size_t n)
{
    std::size_t i = n;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Works from the end in 16-byte windows at p + i - 16; the highest set bit of the mask is the
    // last CR or LF in the window, at 31 - clz(mask). For example, mask 0x0104 gives bit 8, so the
    // result is i - 16 + 8.
    for (; i >= 16; i -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 16));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask)
            return i - 16 + static_cast<std::size_t>(31 - __builtin_clz(static_cast<unsigned>(mask)));
    }
#endif
    // Fewer than 16 bytes remain at the front, or there is no SSE2; these are checked one by one
    // going backwards.
    while (i > 0) {
        --i;
        if (p[i] == '\r' || p[i] == '\n')
            return i;
    }
    return n;
}

namespace {

// Whether the unit at p is a CR or an LF.
inline bool IsEndOfLineUnit(const unsigned char* p, bool bigEndian)
{
    const unsigned high = bigEndian ? p[0] : p[1];
    const unsigned low = bigEndian ? p[1] : p[0];
    return high == 0 && (low == '\r' || low == '\n');
}

}  // namespace

std::size_t FindEndOfLineUnit(const unsigned char* p, std::size_t n, bool bigEndian)
{
    // Only whole units count: for n = 7, whole = 6 and the odd last byte is never looked at.
    const std::size_t whole = n & ~std::size_t{1};
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    // For a little-endian 'a',0,'\n',0, ends has bit 2 and zeros>>1 has bits 0 and 2, so units is
    // bit 2. The bit's index is the byte offset, so ctz returns i + 2. Masking with 0x5555 keeps
    // only even bits, so a pair of bytes straddling two units is not counted.
    for (; i + 16 <= whole; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        // Bit 2k stands for the unit at 2k: its low byte a CR or LF, its high byte zero.
        const unsigned units = (bigEndian ? zeros & (ends >> 1) : ends & (zeros >> 1)) & 0x5555u;
        if (units)
            return i + static_cast<std::size_t>(__builtin_ctz(units));
    }
#endif
    for (; i < whole; i += 2)
        if (IsEndOfLineUnit(p + i, bigEndian))
            return i;
    return n;
}

std::size_t FindLastEndOfLineUnit(const unsigned char* p, std::size_t n, bool bigEndian)
{
    // Starts at the last whole unit boundary and steps back 2 bytes at a time; this scan has no
    // SSE2 path.
    for (std::size_t i = n & ~std::size_t{1}; i > 0;) {
        i -= 2;
        if (IsEndOfLineUnit(p + i, bigEndian))
            return i;
    }
    return n;
}

}  // namespace File
