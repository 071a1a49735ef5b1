// The line reading's loops with SSE2, which every x86-64 processor has.
#include "TextKernel.h"

#include "LineText.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace File::TextKernel {
namespace {

struct V {
    using T = __m128i;
    static constexpr std::size_t kWidth = 16;
    static T Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static unsigned HighBytes(T v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
    static unsigned EndOfLineMask(T v)
    {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
    }
    // The 16 bytes as slots at out by the rule (a byte from 0x80 up a middle dot whatever the rule).
    template <ERule Rule>
    static void StoreSlots(T v, wchar_t* out)
    {
        // Signed compares: bytes from 0x80 up are negative and fail the first test.
        T kept = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
        if constexpr (Rule == ERule::eAsciiRun)
            kept = _mm_or_si128(kept, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
        const T dot = _mm_set1_epi8(static_cast<char>(kMiddleDot));
        const T slots = _mm_or_si128(_mm_and_si128(kept, v), _mm_andnot_si128(kept, dot));
        const T zero = _mm_setzero_si128();
        const T low = _mm_unpacklo_epi8(slots, zero);
        const T high = _mm_unpackhi_epi8(slots, zero);
        auto* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(high, zero));
    }
    static std::size_t FindEndOfLineShort(const unsigned char* p, std::size_t n) { return FindEndOfLineScalar(p, n); }
    static std::size_t AsciiSlotsShort(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
    {
        return AsciiSlotsScalar(p, n, out, rule);
    }
};

static_assert(sizeof(wchar_t) == 4, "text is decoded into 32-bit slots");
static_assert(kMiddleDot < 0x100, "the middle dot is widened from one byte");

}  // namespace
}  // namespace File::TextKernel

#include "TextKernelLoop.h"

namespace File::TextKernel {

std::size_t FindEndOfLineSse2(const unsigned char* p, std::size_t n)
{
    return FindEndOfLineWith(p, n);
}

std::size_t AsciiSlotsSse2(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
{
    return AsciiSlotsWith(p, n, out, rule);
}

}  // namespace File::TextKernel

#endif
