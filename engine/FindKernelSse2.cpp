// The block scan with SSE2, which every x86-64 processor has.
#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace File::FindKernel {
namespace {

// The operations FindKernelLoop.h's loops are written over, on 16-byte SSE2 registers: with kWidth
// 16, First and Last test 32 starts per double step and 16 in each remaining chunk.
struct V {
    using T = __m128i;
    static constexpr std::size_t kWidth = 16;
    static T Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static T Set1(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static T Or(T a, T b) { return _mm_or_si128(a, b); }
    static T And(T a, T b) { return _mm_and_si128(a, b); }
    static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static T CmpEq(T a, T b) { return _mm_cmpeq_epi8(a, b); }
    // MatchAnchor's blank test relies on this being signed, so that 0x80..0xFF count as below
    // 0x20.
    static T CmpGt(T a, T b) { return _mm_cmpgt_epi8(a, b); }  // signed
    // Only the low 16 bits can be set, bit j for byte j; Below still cuts a partial chunk to its
    // count of starts.
    static uint64_t MoveMask(T a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
};

}  // namespace
}  // namespace File::FindKernel

#include "FindKernelLoop.h"

namespace File::FindKernel {

std::size_t FindFirstSse2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    // Dispatch picks the loop's instance by whether the needle has case forms or blank anchors.
    return Dispatch<true>(needle, block, n, budget);
}

std::size_t FindLastSse2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    return Dispatch<false>(needle, block, n, budget);
}

}  // namespace File::FindKernel

#endif
