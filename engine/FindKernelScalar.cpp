// The block scan one position at a time: for processors without a vector kernel, and the
// reference the vector kernels are tested against.
#include "FindKernel.h"

namespace File::FindKernel {

namespace {

bool MatchesAt(const TNeedle& needle, const uint8_t* at)
{
    for (std::size_t j = 0; j < needle.length; ++j) {
        if (needle.fold[at[j]] != needle.bytes[j])
            return false;
    }
    return true;
}

}  // namespace

std::size_t FindFirstScalar(const TNeedle& needle, const uint8_t* block, std::size_t n)
{
    if (n < needle.length)
        return kNotFound;
    for (std::size_t i = 0; i + needle.length <= n; ++i) {
        if (MatchesAt(needle, block + i))
            return i;
    }
    return kNotFound;
}

std::size_t FindLastScalar(const TNeedle& needle, const uint8_t* block, std::size_t n)
{
    if (n < needle.length)
        return kNotFound;
    for (std::size_t i = n - needle.length + 1; i-- > 0;) {
        if (MatchesAt(needle, block + i))
            return i;
    }
    return kNotFound;
}

}  // namespace File::FindKernel
