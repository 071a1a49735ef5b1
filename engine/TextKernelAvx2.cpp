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
    template <ERule Rule>
    static void StoreSlots(T v, wchar_t* out)
    {
        // Signed compares: bytes from 0x80 up are negative and fail the first test.
        T kept = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(0x1F)),
                                  _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7F), v));
        if constexpr (Rule == ERule::eAsciiRun)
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

// The classes of a block's bytes (0xFF where a byte is of the class) and the two blocks one and two
// bytes on, whose bytes finish the sequences that the leads start.
struct TBlock {
    __m128i bytes, next, afterNext;
    __m128i lead2, lead3, continuation;
};

// The slots of a block whose sequences were checked to be whole and valid; ThreeByte: it holds
// some three-byte sequences (without any, the work for them is left out).
template <bool ThreeByte>
inline void StoreBlockSlots(const TBlock& block, wchar_t* out)
{
    // ASCII slots as StoreSlots makes them; the lanes of other bytes are replaced below.
    const __m128i kept = _mm_or_si128(
        _mm_and_si128(_mm_cmpgt_epi8(block.bytes, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(block.bytes, _mm_set1_epi8(0x7F))),
        _mm_cmpeq_epi8(block.bytes, _mm_set1_epi8('\t')));
    const __m128i ascii = _mm_blendv_epi8(_mm_set1_epi8(kDotByte), block.bytes, kept);
    const __m256i following = _mm256_set1_epi32(static_cast<int>(kFollowingByte));
    const __m256i low6 = _mm256_set1_epi32(0x3F);
    for (int half = 0; half < 2; ++half) {
        const auto lanes = [half](__m128i v) { return half ? _mm_srli_si128(v, 8) : v; };
        const __m256i first = _mm256_cvtepu8_epi32(lanes(block.bytes));
        const __m256i second = _mm256_and_si256(_mm256_cvtepu8_epi32(lanes(block.next)), low6);
        const __m256i code2 = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(first, _mm256_set1_epi32(0x1F)), 6), second);
        __m256i slots = _mm256_cvtepu8_epi32(lanes(ascii));
        slots = _mm256_blendv_epi8(slots, code2, _mm256_cvtepi8_epi32(lanes(block.lead2)));
        if constexpr (ThreeByte) {
            const __m256i third = _mm256_and_si256(_mm256_cvtepu8_epi32(lanes(block.afterNext)), low6);
            const __m256i code3 = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(first, _mm256_set1_epi32(0x0F)), 12), _mm256_slli_epi32(second, 6)),
                third);
            slots = _mm256_blendv_epi8(slots, code3, _mm256_cvtepi8_epi32(lanes(block.lead3)));
        }
        slots = _mm256_blendv_epi8(slots, following, _mm256_cvtepi8_epi32(lanes(block.continuation)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * half), slots);
    }
}

// Out of line, so that the loop keeps its registers for the blocks of one- and two-byte text.
__attribute__((noinline)) void StoreThreeByteBlockSlots(const TBlock& block, wchar_t* out)
{
    StoreBlockSlots<true>(block, out);
}

inline __m128i Load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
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

std::size_t Utf8BlockSlotsAvx2(const unsigned char* p, std::size_t n, wchar_t* out)
{
    // Blocks follow each other every 16 bytes whatever they hold, so that no block waits for the
    // one before it to be judged; a sequence may run from one block into the next.
    std::size_t i = 0;
    unsigned carried = 0;  // the continuation bytes that the last block's leads want in this one
    std::size_t open = 0;  // bytes that start those sequences at the end of the last block
    while (i + 17 <= n) {
        TBlock block;
        block.bytes = Load16(p + i);
        // Bytes from 0x80 up shifted to 0x00..0x7F, so that signed compares sort them; ASCII goes
        // negative and falls in no class.
        const __m128i shifted = _mm_xor_si128(block.bytes, _mm_set1_epi8(static_cast<char>(0x80)));
        const auto within = [&shifted](int above, int below) {
            return _mm_and_si128(_mm_cmpgt_epi8(shifted, _mm_set1_epi8(static_cast<char>(above))),
                                 _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(below))));
        };
        block.continuation = within(-1, 0x40);  // 80..BF
        block.lead2 = within(0x41, 0x60);       // C2..DF
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(block.bytes));
        const auto leads2 = static_cast<unsigned>(_mm_movemask_epi8(block.lead2));
        const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(block.continuation));
        unsigned leads3 = 0;
        if ((leads2 | continuations) != high) {
            // E1..EF but ED: every continuation byte fits them.
            block.lead3 = _mm_andnot_si128(_mm_cmpeq_epi8(block.bytes, _mm_set1_epi8(static_cast<char>(0xED))), within(0x60, 0x70));
            leads3 = static_cast<unsigned>(_mm_movemask_epi8(block.lead3));
            if ((leads2 | leads3 | continuations) != high)
                break;  // a lead of a four-byte sequence, of E0 or ED, or a byte no sequence has
        }
        // The continuation bytes are exactly those the leads want, so no lead stands where another
        // sequence wants one (the classes do not overlap) and none is left without its own.
        const unsigned wanted = carried | (leads2 << 1) | (leads3 << 1) | (leads3 << 2);
        if ((wanted & 0xFFFF) != continuations)
            break;
        block.next = Load16(p + i + 1);
        if (leads3 != 0) {
            if (i + 18 > n)
                break;  // the byte after the block's end is the last one there is
            block.afterNext = Load16(p + i + 2);
            StoreThreeByteBlockSlots(block, out + i);
        } else {
            StoreBlockSlots<false>(block, out + i);
        }
        carried = wanted >> 16;
        open = (leads3 & 0x4000) != 0 ? 2 : carried != 0 ? 1 : 0;
        i += 16;
    }
    // A sequence that the last block began and the next one did not finish is left to the caller.
    return i - open;
}

}  // namespace File::TextKernel

#endif
