#include "FoldedUnitSearch.h"

#include "CaseFold.h"
#include "FindKernel.h"

#include <string>
#include <vector>

namespace File {

namespace {

// The count units from bytes on, each folded.
std::u16string FoldedUnitsOf(const uint8_t* bytes, std::size_t count, bool bigEndian)
{
    std::u16string units(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* unit = bytes + 2 * i;
        const auto value = static_cast<char16_t>(bigEndian ? unit[0] << 8 | unit[1] : unit[1] << 8 | unit[0]);
        // Every fold keeps a unit a unit, and no surrogate half folds.
        units[i] = static_cast<char16_t>(FoldCase(static_cast<wchar_t>(value)));
    }
    return units;
}

// Knuth, Morris and Pratt's search: where needle (not empty) first or last occurs in hay, or
// kNotFound. No unit of hay is looked at more than twice, however both repeat themselves.
std::size_t FindUnitsIn(const std::u16string& hay, const std::u16string& needle, bool last)
{
    // border[i]: the length of the longest proper prefix of needle[0, i] that is also its suffix.
    std::vector<std::size_t> border(needle.size(), 0);
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && needle[i] != needle[k])
            k = border[k - 1];
        if (needle[i] == needle[k])
            ++k;
        border[i] = k;
    }
    std::size_t found = FindKernel::kNotFound;
    for (std::size_t i = 0, k = 0; i < hay.size(); ++i) {
        while (k > 0 && hay[i] != needle[k])
            k = border[k - 1];
        if (hay[i] == needle[k])
            ++k;
        if (k == needle.size()) {
            found = i + 1 - needle.size();
            if (!last)
                return found;
            k = border[k - 1];
        }
    }
    return found;
}

}  // namespace

std::size_t SearchFoldedUnits(const uint8_t* block, std::size_t n, const uint8_t* pattern, std::size_t length,
                              bool bigEndian, bool forward)
{
    constexpr std::size_t kNone = FindKernel::kNotFound;
    const std::u16string needle = FoldedUnitsOf(pattern, length / 2, bigEndian);
    std::size_t best = kNone;
    for (std::size_t alignment = 0; alignment < 2 && alignment < n; ++alignment) {
        const std::u16string hay = FoldedUnitsOf(block + alignment, (n - alignment) / 2, bigEndian);
        const std::size_t unit = FindUnitsIn(hay, needle, !forward);
        if (unit == kNone)
            continue;
        const std::size_t start = alignment + 2 * unit;
        if (best == kNone || (forward ? start < best : start > best))
            best = start;
    }
    return best;
}

}  // namespace File
