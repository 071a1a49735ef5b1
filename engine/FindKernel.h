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

struct TNeedle {
    const uint8_t* bytes = nullptr;  // folded pattern
    std::size_t length = 0;          // at least 1
    const uint8_t* fold = nullptr;   // 256 entries: a block byte as the comparison sees it
    TAnchor first;
    TAnchor second;
};

// Offsets of the first / last occurrence of the needle in block[0, n), or kNotFound.
using TSearchFunction = std::size_t (*)(const TNeedle& needle, const uint8_t* block, std::size_t n);

std::size_t FindFirstScalar(const TNeedle& needle, const uint8_t* block, std::size_t n);
std::size_t FindLastScalar(const TNeedle& needle, const uint8_t* block, std::size_t n);
#if defined(__x86_64__) || defined(__i386__)
std::size_t FindFirstSse2(const TNeedle& needle, const uint8_t* block, std::size_t n);
std::size_t FindLastSse2(const TNeedle& needle, const uint8_t* block, std::size_t n);
std::size_t FindFirstAvx2(const TNeedle& needle, const uint8_t* block, std::size_t n);
std::size_t FindLastAvx2(const TNeedle& needle, const uint8_t* block, std::size_t n);
#endif

}  // namespace File::FindKernel
