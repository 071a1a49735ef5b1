// The block scan with AVX2. Only called after a run-time check of the processor; the whole file
// is compiled for AVX2 and includes nothing with inline code that other files could share.
#if defined(__x86_64__) || defined(__i386__)

#pragma GCC target("avx2")

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace File::FindKernel {
namespace {

struct V {
    using T = __m256i;
    static constexpr std::size_t kWidth = 32;
    static T Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static T Set1(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static T Or(T a, T b) { return _mm256_or_si256(a, b); }
    static T And(T a, T b) { return _mm256_and_si256(a, b); }
    static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static T CmpEq(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
    static T CmpGt(T a, T b) { return _mm256_cmpgt_epi8(a, b); }  // signed
    static uint64_t MoveMask(T a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};

}  // namespace
}  // namespace File::FindKernel

#include "FindKernelLoop.h"

namespace File::FindKernel {

std::size_t FindFirstAvx2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    return Dispatch<true>(needle, block, n, budget);
}

std::size_t FindLastAvx2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    return Dispatch<false>(needle, block, n, budget);
}

}  // namespace File::FindKernel

#endif
