/*
 * Keeps, per text, kBins counts each covering 2^shift_ bytes; Add halves the bins until a hit
 * fits, and the queries turn a byte range into bins by shifting, so a range is widened to whole
 * bins.
 */
#include "OverviewCounts.h"

#include <algorithm>

namespace File {

namespace {

uint16_t SaturatedSum(uint32_t a, uint32_t b)
{
    // Adding in 32 bits keeps two 16-bit counts from wrapping before the clamp.
    return static_cast<uint16_t>(std::min<uint32_t>(a + b, COverviewCounts::kMostCount));
}

}  // namespace

COverviewCounts::COverviewCounts(std::size_t texts, TPosition size) : counts_(texts, std::vector<uint16_t>(kBins))
{
    Cover(size);
}

void COverviewCounts::Cover(TPosition size)
{
    // At shift 6 the bins cover 262144 bytes; a size of 300000 takes one halving, to shift 7 and
    // 524288 bytes.
    while (size > Capacity())
        Halve();
}

void COverviewCounts::Halve()
{
    for (auto& bins : counts_) {
        // Bin i is built from bins 2i and 2i+1, never below i, so filling upwards overwrites only
        // bins already read.
        for (std::size_t i = 0; i < kBins / 2; ++i)
            bins[i] = SaturatedSum(bins[2 * i], bins[2 * i + 1]);
        std::fill(bins.begin() + kBins / 2, bins.end(), uint16_t{0});
    }
    ++shift_;
}

void COverviewCounts::Add(std::size_t text, TPosition pos)
{
    if (pos < 0 || text >= counts_.size())
        return;
    Cover(pos + 1);
    uint16_t& count = counts_[text][static_cast<std::size_t>(pos >> shift_)];
    if (count < kMostCount)
        ++count;
}

uint32_t COverviewCounts::CountIn(std::size_t text, TPosition from, TPosition to) const
{
    if (text >= counts_.size() || to <= from || from >= Capacity())
        return 0;
    const auto first = static_cast<std::size_t>(std::max<TPosition>(from, 0) >> shift_);
    const auto last = static_cast<std::size_t>(std::min(to - 1, Capacity() - 1) >> shift_);
    uint32_t sum = 0;
    for (std::size_t i = first; i <= last; ++i)
        sum = SaturatedSum(sum, counts_[text][i]);
    return sum;
}

bool COverviewCounts::SaturatedIn(std::size_t text, TPosition from, TPosition to) const
{
    if (text >= counts_.size() || to <= from || from >= Capacity())
        return false;
    const auto first = static_cast<std::size_t>(std::max<TPosition>(from, 0) >> shift_);
    const auto last = static_cast<std::size_t>(std::min(to - 1, Capacity() - 1) >> shift_);
    uint32_t sum = 0;
    for (std::size_t i = first; i <= last; ++i) {
        sum += counts_[text][i];
        // A full bin or a total at the limit means CountIn's sum may have been clamped.
        if (counts_[text][i] == kMostCount || sum >= kMostCount)
            return true;
    }
    return false;
}

TPosition COverviewCounts::NearestHitBin(std::size_t text, TPosition pos) const
{
    if (text >= counts_.size())
        return -1;
    const auto& bins = counts_[text];
    const auto at = static_cast<std::ptrdiff_t>(std::clamp<TPosition>(pos, 0, Capacity() - 1) >> shift_);
    // Of two bins at the same distance the lower wins; pos 1000 at shift 6 starts at bin 15, whose
    // start is 960.
    for (std::ptrdiff_t d = 0; d < static_cast<std::ptrdiff_t>(kBins); ++d) {
        if (at - d >= 0 && bins[static_cast<std::size_t>(at - d)] != 0)
            return static_cast<TPosition>(at - d) << shift_;
        if (at + d < static_cast<std::ptrdiff_t>(kBins) && bins[static_cast<std::size_t>(at + d)] != 0)
            return static_cast<TPosition>(at + d) << shift_;
    }
    return -1;
}

void COverviewCounts::Merge(const COverviewCounts& other)
{
    // A copy is coarsened so other stays as it is; after both Cover calls the shifts are equal and
    // the bins line up.
    COverviewCounts scaled = other;
    scaled.Cover(Capacity());
    Cover(scaled.Capacity());
    for (std::size_t t = 0; t < std::min(counts_.size(), scaled.counts_.size()); ++t)
        for (std::size_t i = 0; i < kBins; ++i)
            counts_[t][i] = SaturatedSum(counts_[t][i], scaled.counts_[t][i]);
}

}  // namespace File
