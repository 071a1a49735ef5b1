// The line reading's loops with AVX2. Only called after a run-time check of the processor; the
// whole file is compiled for AVX2 and includes nothing with inline code that other files could
// share.
#include "TextKernel.h"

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

}  // namespace File::TextKernel

#endif
