#pragma once
// The block scan of the search: candidates are found by two anchor bytes of the pattern, tested
// many positions at a time with vector instructions, and each candidate is then compared in full
// through the direction's fold table. One implementation per instruction set, chosen at run time.
// The block must stay readable for kFindBlockPadding bytes past its n bytes (their values do not
// matter).

#include <cstddef>
#include <cstdint>

namespace File::FindKernel {

constexpr std::size_t kFindBlockPadding = 64;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// One anchor: the block byte b matches when (b | orMask) == byte, or, for a blank anchor, when the
// forward rule turns b into a space (a space, or a byte outside CR, LF and 0x20..0x7E).
struct TAnchor {
    std::size_t offset = 0;  // within the pattern
    uint8_t byte = 0;
    uint8_t orMask = 0;      // 0x20 for a letter, whose two cases differ only in that bit
    bool blank = false;
};

// A character of a UTF-8 or UTF-16 text that has several case forms, which no byte table can fold
// to one: each is two bytes long (a UTF-8 sequence or a UTF-16 unit in the file's byte order, the
// byte that comes first in memory in the high half), like the folded form in the pattern.
struct TCaseForms {
    static constexpr std::size_t kMost = 4;  // as many as any letter that folds has
    std::size_t offset = 0;  // of its first byte within the pattern
    std::size_t count = 0;
    uint16_t forms[kMost] = {};
};

struct TNeedle {
    const uint8_t* bytes = nullptr;  // folded pattern
    std::size_t length = 0;          // at least 1
    const uint8_t* fold = nullptr;   // 256 entries: a block byte as the comparison sees it
    TAnchor first;
    TAnchor second;
    // In the order of their offsets; where one lies, its two bytes are compared with its forms
    // instead of through the fold table. None for a text of one byte per character.
    const TCaseForms* caseForms = nullptr;
    std::size_t caseFormCount = 0;
};

// Where a needle with case forms first differs from the bytes at `at`, or needle.length where it
// agrees with them all: the full comparison of such a candidate. Out of line, for every kernel:
// these candidates are rare once both anchors agree.
std::size_t FirstDifferenceWithCaseForms(const TNeedle& needle, const uint8_t* at);

// Where the needle first differs from the bytes at `at`, or needle.length where it matches
// there: the full comparison of a candidate, out of line, for the scans whose candidates are rare.
std::size_t FirstDifference(const TNeedle& needle, const uint8_t* at);

// What a scan may spend on candidates that turn out not to match. A text that repeats itself (a
// selection of like lines, a run of '=') over a block that repeats it too makes candidates that
// agree for a long way, up to the text's length at every position; a scan that has compared more
// than `limit` bytes in such candidates gives up, and the caller finishes the block with a search
// whose time does not grow with the text's length.
struct TBudget {
    std::size_t limit = 0;
    // After kGaveUp: the match starts still open. Forward [resume, n - length], backward
    // [0, resume); every other start is known not to match.
    std::size_t resume = 0;
};
constexpr std::size_t kGaveUp = kNotFound - 1;

// Offsets of the first / last occurrence of the needle in block[0, n), or kNotFound, or kGaveUp
// once the budget (none when null) is spent.
using TSearchFunction = std::size_t (*)(const TNeedle& needle, const uint8_t* block, std::size_t n,
                                        TBudget* budget);

std::size_t FindFirstScalar(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget);
std::size_t FindLastScalar(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget);
#if defined(__x86_64__) || defined(__i386__)
std::size_t FindFirstSse2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget);
std::size_t FindLastSse2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget);
std::size_t FindFirstAvx2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget);
std::size_t FindLastAvx2(const TNeedle& needle, const uint8_t* block, std::size_t n, TBudget* budget);
#endif

}  // namespace File::FindKernel
