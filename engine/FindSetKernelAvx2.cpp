// The block scan of several texts with AVX2. Only called after a run-time check of the processor;
// the whole file is compiled for AVX2 and includes nothing with inline code that other files could
// share.
#if defined(__x86_64__) || defined(__i386__)

#pragma GCC target("avx2")

#include "FindSetKernel.h"

#include <immintrin.h>

namespace File::FindKernel {

namespace {

constexpr std::size_t kWidth = 32;

__m256i Table(const uint8_t (&table)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// Ascii: no fingerprint byte is 0x80 or above, so the shuffle's clearing of those is the answer
// and the low four bits need no mask.
template <bool Ascii>
std::size_t FindAll(const TNeedleSet& set, const uint8_t* block, std::size_t n, THitSink sink, void* context,
                    TBudget* budget)
{
    constexpr std::size_t kBytes = TNeedleSet::kBytes;
    const std::size_t span = set.distance[kBytes - 1];
    if (n <= span)
        return kNotFound;
    __m256i low[kBytes];
    __m256i high[kBytes];
    for (std::size_t j = 0; j < kBytes; ++j) {
        low[j] = Table(set.low[j]);
        high[j] = Table(set.high[j]);
    }
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    // The needles whose fingerprint byte j the bytes at p may be. The shuffle looks up by the low
    // four bits of each byte (its top bit would clear the result; the mask keeps it clear).
    const auto lookUp = [&](const uint8_t* p, std::size_t j) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + set.distance[j]));
        return _mm256_and_si256(_mm256_shuffle_epi8(low[j], Ascii ? x : _mm256_and_si256(x, nibble)),
                                _mm256_shuffle_epi8(high[j], _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
    };
    const std::size_t positions = n - span;  // fingerprint positions [0, positions)
    const auto candidates = [&](std::size_t i) {
        __m256i all = lookUp(block + i, 0);
        for (std::size_t j = 1; j < kBytes; ++j)
            all = _mm256_and_si256(all, lookUp(block + i, j));
        return all;
    };
    std::size_t spent = 0;
    alignas(32) uint8_t bytes[kWidth];
    // Verifies the candidates of the positions from i on that all names, as far as positions.
    const auto verify = [&](__m256i all, std::size_t i) {
        auto mask = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, zero)));
        if (positions - i < kWidth)
            mask &= (uint32_t(1) << (positions - i)) - 1;
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), all);
        for (; mask; mask &= mask - 1) {
            const auto j = static_cast<std::size_t>(__builtin_ctz(mask));
            VerifyCandidates(set, bytes[j], i + j, block, n, sink, context, spent);
        }
        return !budget || spent <= budget->limit;
    };
    std::size_t i = 0;
    for (; i + 2 * kWidth <= positions; i += 2 * kWidth) {
        const __m256i first = candidates(i);
        const __m256i second = candidates(i + kWidth);
        const __m256i either = _mm256_or_si256(first, second);
        if (_mm256_testz_si256(either, either))
            continue;
        if (!verify(first, i)) {
            budget->resume = i + kWidth;
            return kGaveUp;
        }
        if (!verify(second, i + kWidth)) {
            budget->resume = i + 2 * kWidth;
            return kGaveUp;
        }
    }
    for (; i < positions; i += kWidth) {
        if (!verify(candidates(i), i)) {
            budget->resume = i + kWidth;
            return kGaveUp;
        }
    }
    return kNotFound;
}

}  // namespace

std::size_t FindAllAvx2(const TNeedleSet& set, const uint8_t* block, std::size_t n, THitSink sink,
                        void* context, TBudget* budget)
{
    return set.ascii ? FindAll<true>(set, block, n, sink, context, budget)
                     : FindAll<false>(set, block, n, sink, context, budget);
}

}  // namespace File::FindKernel

#endif
