// The block scan one position at a time: for processors without a vector kernel, and, without a
// budget, the reference the vector kernels are tested against. Also the comparison of a candidate
// with case forms, which every kernel calls (compiled here for the base instruction set).
#include "FindKernel.h"

#include <algorithm>

namespace File::FindKernel {

namespace {

// The bytes from `from` up to `to` through the fold table.
std::size_t FirstFoldedDifference(const TNeedle& needle, const uint8_t* at, std::size_t from, std::size_t to)
{
    for (std::size_t j = from; j < to; ++j)
        if (needle.fold[at[j]] != needle.bytes[j])
            return j;
    return to;
}

// Whether the needle matches at `at`; a failed comparison is charged to the budget.
bool MatchesAt(const TNeedle& needle, const uint8_t* at, std::size_t& spent)
{
    const std::size_t j = FirstDifference(needle, at);
    if (j == needle.length)
        return true;
    spent += j + 1;
    return false;
}

}  // namespace

std::size_t FirstDifferenceWithCaseForms(const TNeedle& needle, const uint8_t* at)
{
    std::size_t j = 0;
    for (std::size_t k = 0; k < needle.caseFormCount; ++k) {
        const TCaseForms& character = needle.caseForms[k];
        if ((j = FirstFoldedDifference(needle, at, j, character.offset)) != character.offset)
            return j;
        const auto pair = static_cast<uint16_t>(at[j] << 8 | at[j + 1]);
        const uint16_t* end = character.forms + character.count;
        if (std::find(character.forms, end, pair) == end)
            return j;
        j += 2;
    }
    return FirstFoldedDifference(needle, at, j, needle.length);
}

std::size_t FirstDifference(const TNeedle& needle, const uint8_t* at)
{
    return needle.caseFormCount != 0 ? FirstDifferenceWithCaseForms(needle, at)
                                     : FirstFoldedDifference(needle, at, 0, needle.length);
}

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
