#pragma once
// The block scan of several search texts at once, for counting every occurrence of each (the
// overview): each needle is found by a fingerprint of three of its bytes, at the same distances
// from each other in every needle, and one vector pass looks up the block's bytes in nibble
// tables that say which needles' fingerprint bytes they may be, so the cost of a pass hardly
// grows with the number of texts; each candidate is then compared in full as FindKernel.h
// compares it. AVX2 only (the lookups are byte shuffles): elsewhere the texts are searched one
// after another. The block must stay readable for kFindBlockPadding bytes past its n bytes.

#include "FindKernel.h"

#include <cstddef>
#include <cstdint>

namespace File::FindKernel {

// Needles looked for together, with the tables of their fingerprints. Built by CFindPatternSet.
struct TNeedleSet {
    static constexpr std::size_t kMost = 8;  // one bit per needle in a table byte
    static constexpr std::size_t kBytes = 3;
    const TNeedle* needles[kMost] = {};
    std::size_t count = 0;
    // The fingerprint of needle k: its bytes at anchorOffset[k] + distance[j], j < kBytes.
    std::size_t anchorOffset[kMost] = {};
    // Not decreasing, from 0; the last less than every needle's length (a needle of two bytes
    // has its second byte twice).
    std::size_t distance[kBytes] = {};
    // Bit k of low[j][b & 15] and of high[j][b >> 4] is set for every block byte b that byte j of
    // needle k's fingerprint takes in: together a superset of the bytes it takes in.
    uint8_t low[kBytes][16] = {};
    uint8_t high[kBytes][16] = {};
    // No fingerprint byte takes in a byte from 0x80 up (high[j][8..15] are all zero).
    bool ascii = false;
};

// Hands out the start of one occurrence of needle `needle`.
using THitSink = void (*)(void* context, std::size_t needle, std::size_t start);

// Hands every occurrence of each needle in block[0, n) to sink (in no particular order), and
// returns kNotFound; or kGaveUp once the budget (none when null) is spent, with budget->resume
// the first fingerprint position not looked at: every occurrence of needle k that starts before
// resume - anchorOffset[k] has been handed out, none after.
using TFindAllFunction = std::size_t (*)(const TNeedleSet& set, const uint8_t* block, std::size_t n,
                                         THitSink sink, void* context, TBudget* budget);

#if defined(__x86_64__) || defined(__i386__)
std::size_t FindAllAvx2(const TNeedleSet& set, const uint8_t* block, std::size_t n, THitSink sink,
                        void* context, TBudget* budget);
#endif

// The full comparison of the candidates whose fingerprint starts at p in block[0, n), for the
// needles of bits (bit k: needle k), as the single-text kernels compare; hands the matches to
// sink and adds the bytes compared in failed ones to spent. Out of line, compiled for the base
// instruction set: candidates are rare.
void VerifyCandidates(const TNeedleSet& set, uint8_t bits, std::size_t p, const uint8_t* block, std::size_t n,
                      THitSink sink, void* context, std::size_t& spent);

}  // namespace File::FindKernel
