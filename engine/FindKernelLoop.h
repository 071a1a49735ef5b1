// The vector loops of the block scan, written once over a small set of vector operations. Each
// kernel source defines the struct V (its vector type, width and operations) and then includes
// this file, so every instruction set gets its own private copy, compiled for that set alone.
// Not a header to include anywhere else.

#include "FindKernel.h"

namespace File::FindKernel {
namespace {

// The block byte x as the anchor sees it: (x | orMask) == byte, or, for a blank anchor, any byte
// that the forward rule turns into a space.
template <bool Blank>
inline V::T MatchAnchor(V::T x, V::T byte, V::T orMask)
{
    V::T m = V::CmpEq(V::Or(x, orMask), byte);
    if constexpr (Blank) {
        // Signed compare: 0x80..0xFF are negative, so "below 0x20" takes them in as well.
        const V::T outside = V::Or(V::CmpGt(V::Set1(0x20), x), V::CmpEq(x, V::Set1(0x7F)));
        const V::T lineEnd = V::Or(V::CmpEq(x, V::Set1('\r')), V::CmpEq(x, V::Set1('\n')));
        m = V::Or(m, V::AndNot(lineEnd, outside));
    }
    return m;
}

// CaseForms: the needle has some (and then no blank anchor); its candidates are compared out of
// line.
template <bool Blank1, bool Blank2, bool CaseForms>
struct TScan {
    const TNeedle& needle;
    const uint8_t* block;
    TBudget* budget;  // none when null
    mutable std::size_t spent = 0;  // bytes compared in candidates that failed
    const V::T byte1 = V::Set1(needle.first.byte);
    const V::T or1 = V::Set1(needle.first.orMask);
    const V::T byte2 = V::Set1(needle.second.byte);
    const V::T or2 = V::Set1(needle.second.orMask);

    // Bit j set: both anchors agree with a match starting at i + j.
    uint64_t Candidates(std::size_t i) const
    {
        const V::T a = MatchAnchor<Blank1>(V::Load(block + needle.first.offset + i), byte1, or1);
        const V::T b = MatchAnchor<Blank2>(V::Load(block + needle.second.offset + i), byte2, or2);
        return V::MoveMask(V::And(a, b));
    }

    // The full comparison of a candidate; a failed one is charged to the budget.
    bool Verify(std::size_t at) const
    {
        const uint8_t* p = block + at;
        if constexpr (CaseForms) {
            const std::size_t j = FirstDifferenceWithCaseForms(needle, p);
            if (j == needle.length)
                return true;
            spent += j + 1;
            return false;
        }
        for (std::size_t j = 0; j < needle.length; ++j) {
            if (needle.fold[p[j]] != needle.bytes[j]) {
                spent += j + 1;
                return false;
            }
        }
        return true;
    }
    bool OverBudget() const { return budget && spent > budget->limit; }

    static uint64_t Below(std::size_t count, std::size_t i)
    {
        return count - i >= 64 ? ~uint64_t(0) : (uint64_t(1) << (count - i)) - 1;
    }

    std::size_t FirstIn(uint64_t mask, std::size_t i) const
    {
        for (; mask; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            if (Verify(at))
                return at;
            if (OverBudget()) {
                budget->resume = at + 1;
                return kGaveUp;
            }
        }
        return kNotFound;
    }

    std::size_t LastIn(uint64_t mask, std::size_t i) const
    {
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(63 - __builtin_clzll(mask));
            if (Verify(at))
                return at;
            if (OverBudget()) {
                budget->resume = at;
                return kGaveUp;
            }
            mask &= ~(uint64_t(1) << (at - i));
        }
        return kNotFound;
    }

    // count: the number of possible match starts, [0, count). kGaveUp passes through as a result.
    std::size_t First(std::size_t count) const
    {
        constexpr std::size_t W = V::kWidth;
        std::size_t i = 0;
        for (; i + 2 * W <= count; i += 2 * W) {
            const uint64_t low = Candidates(i);
            const uint64_t high = Candidates(i + W);
            if ((low | high) == 0)
                continue;
            std::size_t at = FirstIn(low, i);
            if (at == kNotFound)
                at = FirstIn(high, i + W);
            if (at != kNotFound)
                return at;
        }
        for (; i < count; i += W) {
            const std::size_t at = FirstIn(Candidates(i) & Below(count, i), i);
            if (at != kNotFound)
                return at;
        }
        return kNotFound;
    }

    std::size_t Last(std::size_t count) const
    {
        constexpr std::size_t W = V::kWidth;
        std::size_t i = (count - 1) / W * W;  // the topmost, possibly partial, chunk
        std::size_t at = LastIn(Candidates(i) & Below(count, i), i);
        if (at != kNotFound)
            return at;
        for (; i >= 2 * W; i -= 2 * W) {
            const uint64_t high = Candidates(i - W);
            const uint64_t low = Candidates(i - 2 * W);
            if ((low | high) == 0)
                continue;
            at = LastIn(high, i - W);
            if (at == kNotFound)
                at = LastIn(low, i - 2 * W);
            if (at != kNotFound)
                return at;
        }
        if (i == W)
            return LastIn(Candidates(0), 0);
        return kNotFound;
    }
};

template <bool Forward, bool Blank1, bool Blank2, bool CaseForms = false>
std::size_t Run(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    if (n < needle.length)
        return kNotFound;
    const TScan<Blank1, Blank2, CaseForms> scan{needle, block, budget};
    const std::size_t count = n - needle.length + 1;
    return Forward ? scan.First(count) : scan.Last(count);
}

template <bool Forward>
std::size_t Dispatch(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget)
{
    if (needle.caseFormCount != 0)
        return Run<Forward, false, false, true>(needle, block, n, budget);
    if (needle.first.blank)
        return needle.second.blank ? Run<Forward, true, true>(needle, block, n, budget)
                                   : Run<Forward, true, false>(needle, block, n, budget);
    return needle.second.blank ? Run<Forward, false, true>(needle, block, n, budget)
                               : Run<Forward, false, false>(needle, block, n, budget);
}

}  // namespace
}  // namespace File::FindKernel
