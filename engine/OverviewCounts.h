#pragma once
// How many hits of each of a few texts lie where in a file, in memory that does not grow with the
// file: per text a fixed number of bins of 2^shift bytes each, with counts that stop at their
// largest value. When a hit lies beyond the last bin, neighbouring bins are merged and the bin
// size doubles, so the bins always cover the file with at most kBins entries. A reader asks for
// the hits in a byte range; a range that cuts a bin counts the whole bin. Also keeps which bytes
// have been looked at, as one range around where the look started plus a prefix (growth scans).
// A value: copied freely; not thread-safe.

#include "ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace File {

class COverviewCounts {
public:
    static constexpr std::size_t kBins = 4096;
    static constexpr unsigned kFirstShift = 6;  // 64-byte bins for a file of up to 256 KiB
    static constexpr uint16_t kMostCount = 0xFFFF;

    COverviewCounts() = default;
    // texts: how many texts are counted; size: the bytes the bins must cover at first.
    COverviewCounts(std::size_t texts, TPosition size);

    std::size_t Texts() const { return counts_.size(); }
    unsigned Shift() const { return shift_; }
    // The bytes the bins cover now: [0, Capacity()).
    TPosition Capacity() const { return static_cast<TPosition>(kBins) << shift_; }
    // Makes the bins cover [0, size), merging them as often as that takes.
    void Cover(TPosition size);
    // One hit of text at pos (covered first when beyond Capacity()).
    void Add(std::size_t text, TPosition pos);
    // The hits of text in the bins that meet [from, to); saturated at kMostCount.
    uint32_t CountIn(std::size_t text, TPosition from, TPosition to) const;
    // Whether the count of CountIn(text, from, to) may be larger than it says.
    bool SaturatedIn(std::size_t text, TPosition from, TPosition to) const;
    // The start of the bin of text nearest to pos that holds a hit, or -1 when there is none.
    TPosition NearestHitBin(std::size_t text, TPosition pos) const;
    // Adds every count of other, which has as many texts, into these bins.
    void Merge(const COverviewCounts& other);

    // The bytes looked at: [0, scannedPrefix) and [scannedFrom, scannedTo).
    TPosition scannedPrefix = 0;
    TPosition scannedFrom = 0;
    TPosition scannedTo = 0;
    // Whether pos lies in the bytes looked at.
    bool Scanned(TPosition pos) const
    {
        return pos < scannedPrefix || (pos >= scannedFrom && pos < scannedTo);
    }

private:
    void Halve();  // merges neighbours and doubles the bin size

    unsigned shift_ = kFirstShift;
    std::vector<std::vector<uint16_t>> counts_;  // per text kBins counts
};

}  // namespace File
