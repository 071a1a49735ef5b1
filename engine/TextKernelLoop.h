// The vector loops of line reading, written once over a small set of vector operations. Each
// kernel source defines the struct V (its vector type, width and operations, and the loops it
// leaves pieces shorter than its width to) and then includes this file, so every instruction set
// gets its own private copy, compiled for that set alone. Not a header to include anywhere else.

#include "TextKernel.h"

namespace File::TextKernel {
namespace {

inline std::size_t LowestBit(unsigned mask)
{
    return static_cast<std::size_t>(__builtin_ctz(mask));
}

std::size_t FindEndOfLineWith(const unsigned char* p, std::size_t n)
{
    if (n < V::kWidth)
        return V::FindEndOfLineShort(p, n);
    std::size_t i = 0;
    for (; i + V::kWidth <= n; i += V::kWidth) {
        if (const unsigned mask = V::EndOfLineMask(V::Load(p + i)))
            return i + LowestBit(mask);
    }
    if (i == n)
        return n;
    // The last bytes in one step that overlaps those already looked at, which hold no end of line.
    if (const unsigned mask = V::EndOfLineMask(V::Load(p + n - V::kWidth)))
        return n - V::kWidth + LowestBit(mask);
    return n;
}

template <ERule Rule>
std::size_t AsciiSlotsFor(const unsigned char* p, std::size_t n, wchar_t* out)
{
    if (n < V::kWidth)
        return V::AsciiSlotsShort(p, n, out, Rule);
    std::size_t i = 0;
    for (; i + V::kWidth <= n; i += V::kWidth) {
        const typename V::T v = V::Load(p + i);
        V::template StoreSlots<Rule>(v, out + i);
        if constexpr (Rule == ERule::eAsciiRun) {
            if (const unsigned high = V::HighBytes(v))
                return i + LowestBit(high);
        }
    }
    if (i == n)
        return n;
    // The last bytes in one step that overlaps those done already, which come out the same again.
    const typename V::T v = V::Load(p + n - V::kWidth);
    V::template StoreSlots<Rule>(v, out + n - V::kWidth);
    if constexpr (Rule == ERule::eAsciiRun) {
        if (const unsigned high = V::HighBytes(v))
            return n - V::kWidth + LowestBit(high);
    }
    return n;
}

std::size_t AsciiSlotsWith(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule)
{
    return rule == ERule::eAsciiRun ? AsciiSlotsFor<ERule::eAsciiRun>(p, n, out) : AsciiSlotsFor<ERule::eEveryByte>(p, n, out);
}

}  // namespace
}  // namespace File::TextKernel
