#pragma once
// The search of a UTF-16 text over the block's units folded by FoldCase, in time linear in the
// block whatever the text and the block repeat: how a block whose anchored scan gave up is
// finished (FindKernel.h, TBudget). The kernels try a start at every byte, so both alignments of
// units are tried here too; the caller keeps only the hits at a unit boundary of the file.

#include <cstddef>
#include <cstdint>

namespace File {

// The first (forward) or last start s in block[0, n) at which the units of block[s, s + length),
// folded, are those of pattern[0, length) folded; kNotFound (FindKernel.h) if none. length is
// even and not 0; the units are in the given byte order.
std::size_t SearchFoldedUnits(const uint8_t* block, std::size_t n, const uint8_t* pattern, std::size_t length,
                              bool bigEndian, bool forward);

}  // namespace File
