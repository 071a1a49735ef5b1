// The block scan one position at a time: for processors without a vector kernel, and, without a
// budget, the reference the vector kernels are tested against.
#include "FindKernel.h"

namespace File::FindKernel {

namespace {

// Whether the needle matches at `at`; a failed comparison is charged to the budget.
bool MatchesAt(const TNeedle& needle, const uint8_t* at, std::size_t& spent)
{
    for (std::size_t j = 0; j < needle.length; ++j) {
        if (needle.fold[at[j]] != needle.bytes[j]) {
            spent += j + 1;
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t FindFirstScalar(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    if (n < needle.length)
        return kNotFound;
    std::size_t spent = 0;
    for (std::size_t i = 0; i + needle.length <= n; ++i) {
        if (MatchesAt(needle, block + i, spent))
            return i;
        if (budget && spent > budget->limit) {
            budget->resume = i + 1;
            return kGaveUp;
        }
    }
    return kNotFound;
}

std::size_t FindLastScalar(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    if (n < needle.length)
        return kNotFound;
    std::size_t spent = 0;
    for (std::size_t i = n - needle.length + 1; i-- > 0;) {
        if (MatchesAt(needle, block + i, spent))
            return i;
        if (budget && spent > budget->limit) {
            budget->resume = i;
            return kGaveUp;
        }
    }
    return kNotFound;
}

}  // namespace File::FindKernel
