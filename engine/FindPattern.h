#pragma once
// The search text prepared for one direction and one encoding, and the search of one block by
// that rule, which folds the text's bytes and the block's alike. Bytes (the Windows-1252 code
// page): letters A to Z fold to lower case; forward, every byte but CR, LF and 0x20..0x7E reads as
// a space; backward, the other bytes compare as they are. UTF-8: the text's UTF-8 bytes, case
// folded as FoldCase folds characters (A to Z by the byte, the other letters that fold by the
// character), every other byte as it is, in both directions. UTF-16: the text's units in the
// file's byte order, case folded as FoldCase folds characters, by the unit (no byte folds on its
// own, since a byte that reads as a letter may be half of any unit), in both directions; a hit may
// lie across two units, and the caller keeps only those at a unit boundary. Forward finds the
// first occurrence in a block, backward the last one.

#include "FindKernel.h"
#include "LineText.h"

#include <cstddef>
#include <string>
#include <vector>

namespace File {

class CFindPattern {
public:
    enum class EDirection { eForward, eBackward };

    CFindPattern(const std::wstring& text, EDirection direction, ETextEncoding encoding);
    CFindPattern(const CFindPattern&) = delete;  // the needle points into bytes_ and caseForms_
    CFindPattern& operator=(const CFindPattern&) = delete;

    // L: the length of the text in bytes of the encoding, which is the length of every match.
    std::size_t Length() const { return bytes_.size(); }
    bool CanMatch() const { return canMatch_; }
    // What the kernels are given (valid while the pattern lives; meaningless unless CanMatch).
    const FindKernel::TNeedle& Needle() const { return needle_; }

    // Offset of the first (forward) or last (backward) occurrence in block[0, n), or npos; safe on
    // several threads at once. An empty pattern occurs at 0 (forward) or at n (backward). The
    // block must be readable for kPadding bytes past n.
    std::size_t Search(const unsigned char* block, std::size_t n) const;
    // The same, one position at a time.
    std::size_t SearchScalar(const unsigned char* block, std::size_t n) const;

    // How often, roughly, the block bytes that the text's folded byte at offset stands for occur
    // in trace files (lower is rarer): what the anchors are chosen by. Only speed depends on it.
    int Commonness(std::size_t offset) const;

    static constexpr std::size_t npos = FindKernel::kNotFound;
    static constexpr std::size_t kPadding = FindKernel::kFindBlockPadding;

private:
    // budget: null for none.
    std::size_t Run(FindKernel::TSearchFunction forward, FindKernel::TSearchFunction backward,
                    const unsigned char* block, std::size_t n, FindKernel::TBudget* budget) const;
    // The rest of a block whose scan gave up (see TBudget): a linear-time search over a folded
    // copy of the match starts still open, reversed for the backward direction; in UTF-16 over
    // the folded units of both alignments (FoldedUnitSearch.h).
    std::size_t SearchFolded(const unsigned char* block, std::size_t n, std::size_t resume) const;

    // Folds block[0, n) into out the way bytes_ is folded (bytes and UTF-8; UTF-16 folds by the
    // unit, in SearchFoldedUnits).
    void FoldBlock(const unsigned char* block, std::size_t n, uint8_t* out) const;

    EDirection direction_;
    ETextEncoding encoding_;
    std::basic_string<uint8_t> bytes_;  // folded like the block bytes they must equal
    bool canMatch_ = true;              // false: a character the encoding has no bytes for
    // The text's characters that no byte table folds, by offset: in UTF-8 the two-byte letters, in
    // UTF-16 every letter that folds.
    std::vector<FindKernel::TCaseForms> caseForms_;
    std::basic_string<uint8_t> reversed_;  // bytes_ back to front, for the backward SearchFolded
    FindKernel::TNeedle needle_;        // points into bytes_ and caseForms_
};

}  // namespace File
