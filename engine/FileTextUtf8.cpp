#include "FileTextUtf8.h"

#include "Utf8Sequence.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace File {

TFileTextStep EncodeFileTextUtf8(const unsigned char* bytes, std::size_t n, char* out, bool more)
{
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Runs of ASCII, the bulk of any log, 16 bytes at a time.
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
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
