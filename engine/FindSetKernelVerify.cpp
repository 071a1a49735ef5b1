// The comparison of the candidates of the several-text scan, compiled for the base instruction set.
#include "FindSetKernel.h"

namespace File::FindKernel {

void VerifyCandidates(const TNeedleSet& set, uint8_t bits, std::size_t p, const uint8_t* block, std::size_t n,
                      THitSink sink, void* context, std::size_t& spent)
{
    for (; bits; bits = static_cast<uint8_t>(bits & (bits - 1))) {
        const auto k = static_cast<std::size_t>(__builtin_ctz(bits));
        const TNeedle& needle = *set.needles[k];
        if (p < set.anchorOffset[k])
            continue;
        const std::size_t start = p - set.anchorOffset[k];
        if (start + needle.length > n)
            continue;
        const std::size_t j = FirstDifference(needle, block + start);
        if (j == needle.length)
            sink(context, k, start);
        else
            spent += j + 1;
    }
}

}  // namespace File::FindKernel
