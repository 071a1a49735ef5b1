// The line reading's loops with AVX2. Only called after a run-time check of the processor; the
// whole file is compiled for AVX2 and includes nothing with inline code that other files could
// share.
#include "TextKernel.h"

#include "LineText.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)

#pragma GCC target("avx2")

#include <immintrin.h>

namespace File::TextKernel {

namespace {

// The middle dot's code (U+00B7), which every byte that is not kept becomes; one byte wide so
// that the widening makes the slot.
constexpr char kDotByte = static_cast<char>(0xB7);

struct V {
    using T = __m256i;
    static constexpr std::size_t kWidth = 32;
    static T Load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static unsigned HighBytes(T v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }
    static unsigned EndOfLineMask(T v)
    {
        return static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')), _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')))));
    }
    // The 32 bytes as slots at out by the rule (a byte from 0x80 up a middle dot whatever the rule).
    static void StoreSlots(T v, wchar_t* out, ERule rule)
    {
        // Signed compares: bytes from 0x80 up are negative and fail the first test.
        T kept = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(0x1F)),
                                  _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7F), v));
        if (rule == ERule::eAsciiRun)
            kept = _mm256_or_si256(kept, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\t')));
        const T slots = _mm256_blendv_epi8(_mm256_set1_epi8(kDotByte), v, kept);
        const __m128i low = _mm256_castsi256_si128(slots);
        const __m128i high = _mm256_extracti128_si256(slots, 1);
        auto* o = reinterpret_cast<__m256i*>(out);
        _mm256_storeu_si256(o + 0, _mm256_cvtepu8_epi32(low));
        _mm256_storeu_si256(o + 1, _mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)));
        _mm256_storeu_si256(o + 2, _mm256_cvtepu8_epi32(high));
        _mm256_storeu_si256(o + 3, _mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)));
    }
    // Pieces shorter than 32 bytes go to the SSE2 loops.
    static std::size_t FindEndOfLineShort(const unsigned char* p, std::size_t n) { return FindEndOfLineSse2(p, n); }
    static std::size_t AsciiSlotsShort(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
    {
        return AsciiSlotsSse2(p, n, out, rule);
    }
};

// The slots of a block of 16 bytes of ASCII and two-byte sequences whose leads and continuation
// bytes were found already (0xFF bytes in lead and continuation). next is the block one byte on.
inline void StoreTwoByteSlots(__m128i block, __m128i next, __m128i lead, __m128i continuation, wchar_t* out)
{
    // ASCII slots as StoreSlots makes them; the lanes of other bytes are replaced below.
    const __m128i kept = _mm_or_si128(
        _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(block, _mm_set1_epi8(0x7F))),
        _mm_cmpeq_epi8(block, _mm_set1_epi8('\t')));
    const __m128i ascii = _mm_blendv_epi8(_mm_set1_epi8(kDotByte), block, kept);
    const __m256i following = _mm256_set1_epi32(static_cast<int>(kFollowingByte));
    for (int half = 0; half < 2; ++half) {
        const int shift = 8 * half;
        const auto bytesOf = [shift](__m128i v) { return shift ? _mm_srli_si128(v, 8) : v; };
        const __m256i first = _mm256_cvtepu8_epi32(bytesOf(block));
        const __m256i second = _mm256_cvtepu8_epi32(bytesOf(next));
        const __m256i code = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(first, _mm256_set1_epi32(0x1F)), 6),
                                             _mm256_and_si256(second, _mm256_set1_epi32(0x3F)));
        __m256i slots = _mm256_cvtepu8_epi32(bytesOf(ascii));
        slots = _mm256_blendv_epi8(slots, code, _mm256_cvtepi8_epi32(bytesOf(lead)));
        slots = _mm256_blendv_epi8(slots, following, _mm256_cvtepi8_epi32(bytesOf(continuation)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * half), slots);
    }
}

}  // namespace
}  // namespace File::TextKernel

#include "TextKernelLoop.h"

namespace File::TextKernel {

std::size_t FindEndOfLineAvx2(const unsigned char* p, std::size_t n)
{
    return FindEndOfLineWith(p, n);
}

std::size_t AsciiSlotsAvx2(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
{
    return AsciiSlotsWith(p, n, out, rule);
}

std::size_t TwoByteSlotsAvx2(const unsigned char* p, std::size_t n, wchar_t* out)
{
    std::size_t i = 0;
    while (i + 16 < n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Bytes from 0x80 up shifted to 0x00..0x7F, so signed compares sort them; ASCII goes
        // negative and is neither a lead (C2..DF) nor a continuation byte (80..BF).
        const __m128i shifted = _mm_xor_si128(block, _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(shifted, _mm_set1_epi8(0x41)),
                                           _mm_cmplt_epi8(shifted, _mm_set1_epi8(0x60)));
        const __m128i continuation = _mm_and_si128(_mm_cmpgt_epi8(shifted, _mm_set1_epi8(-1)),
                                                   _mm_cmplt_epi8(shifted, _mm_set1_epi8(0x40)));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
        auto leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
        const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(continuation));
        if ((leads | continuations) != high)
            break;  // a lead of a longer sequence, or a byte no sequence has
        std::size_t count = 16;
        if (leads & 0x8000) {
            leads &= 0x7FFF;  // its continuation byte starts the next block
            count = 15;
        }
        if ((leads << 1) != continuations)
            break;  // a lead without its continuation byte, or a continuation byte without a lead
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        StoreTwoByteSlots(block, next, lead, continuation, out + i);
        i += count;
    }
    return i;
}

}  // namespace File::TextKernel

#endif
