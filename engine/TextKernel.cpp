/*
 * Routes the three hot line-reading loops through a table of function pointers. The table is
 * chosen on first use: AVX2 when the processor has it, SSE2 otherwise on SSE2 builds, and the
 * scalar loops elsewhere. The scalar loops here are the reference answers that the vector loops
 * must match.
 */
#include "TextKernel.h"

#include "LineText.h"

namespace File::TextKernel {

namespace {

constexpr bool IsPrintableAscii(unsigned c)
{
    return c >= 0x20 && c <= 0x7E;
}

constexpr wchar_t Slot(unsigned c, ERule rule)
{
    // TAB is kept only under eAsciiRun, and any byte from 0x80 up becomes the middle dot.
    return IsPrintableAscii(c) || (c == '\t' && rule == ERule::eAsciiRun) ? static_cast<wchar_t>(c) : kMiddleDot;
}

struct TKernels {
    std::size_t (*findEndOfLine)(const unsigned char*, std::size_t);
    std::size_t (*asciiSlots)(const unsigned char*, std::size_t, wchar_t*, ERule);
    std::size_t (*utf8BlockSlots)(const unsigned char*, std::size_t, wchar_t*);
};

std::size_t NoUtf8BlockSlots(const unsigned char*, std::size_t, wchar_t*)
{
    // Returning 0 makes the caller decode byte by byte.
    return 0;
}

TKernels ChooseKernels()
{
#if defined(__SSE2__)
    if (HasAvx2())
        return {FindEndOfLineAvx2, AsciiSlotsAvx2, Utf8BlockSlotsAvx2};
    return {FindEndOfLineSse2, AsciiSlotsSse2, NoUtf8BlockSlots};
#else
    return {FindEndOfLineScalar, AsciiSlotsScalar, NoUtf8BlockSlots};
#endif
}

const TKernels& Kernels()
{
    // Built once, on the first call, with thread-safe static initialisation.
    static const TKernels kernels = ChooseKernels();
    return kernels;
}

}  // namespace

bool HasAvx2()
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    // Sets up the processor data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::size_t FindEndOfLine(const unsigned char* p, std::size_t n)
{
    return Kernels().findEndOfLine(p, n);
}

std::size_t AsciiSlots(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
{
    return Kernels().asciiSlots(p, n, out, rule);
}

std::size_t Utf8BlockSlots(const unsigned char* p, std::size_t n, wchar_t* out)
{
    return Kernels().utf8BlockSlots(p, n, out);
}

std::size_t FindEndOfLineScalar(const unsigned char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\r' || p[i] == '\n')
            return i;
    return n;
}

std::size_t AsciiSlotsScalar(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
{
    for (std::size_t i = 0; i < n; ++i) {
        // For example, "a\xC3" under eAsciiRun writes out[0] = 'a' and returns 1.
        if (rule == ERule::eAsciiRun && p[i] >= 0x80)
            return i;
        out[i] = Slot(p[i], rule);
    }
    return n;
}

}  // namespace File::TextKernel
