#include "TextColumns.h"

#include "LineFile.h"
#include "LineText.h"

#include <algorithm>
#include <utf8proc.h>

namespace {

inline bool TakesOneColumnInTheFont(wchar_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == File::kMiddleDot || c == File::kLineGoesOnMark;
}

}  // namespace

bool IsPlainCharacter(wchar_t c)
{
    return TakesOneColumnInTheFont(c);
}

int CharColumns(wchar_t c)
{
    if (IsPlainCharacter(c))
        return 1;
    if (File::IsFollowingByte(c))
        return 0;
    if (c < 0 || c > 0x10FFFF)
        return 1;
    // utf8proc gives 0 for combining marks and other zero-width characters (and for anything not
    // printable, which the decoder never hands out), 2 for wide and full-width ones.
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

CTextColumns::CTextColumns(std::wstring_view text, int tabWidth, int64_t columnLimit,
                           std::size_t knownOneColumnSlots)
    : size_(text.size()), laidOut_(text.size())
{
    const int tab = std::clamp(tabWidth, kMinTabWidth, kMaxTabWidth);
    // Most log lines are plain, where slot and column are one number: no table for them. Only the
    // slots up to the limit are looked at, so a long line costs what the screen shows of it.
    const std::size_t looked = columnLimit < int64_t(size_) ? std::size_t(std::max<int64_t>(columnLimit, 0)) + 1 : size_;
    const std::size_t known = std::min(knownOneColumnSlots, looked);
    const auto first = std::find_if_not(text.begin() + std::ptrdiff_t(known), text.begin() + std::ptrdiff_t(looked),
                                        [](wchar_t c) { return TakesOneColumnInTheFont(c); });
    if (first == text.begin() + std::ptrdiff_t(looked))
        return;
    const std::size_t plainSlots = std::size_t(first - text.begin());
    columns_.reserve(std::min(size_, plainSlots + std::size_t(std::max<int64_t>(columnLimit, 0))) + 1);
    std::size_t i = 0;
    for (; i < plainSlots; ++i)
        columns_.push_back(int64_t(i));
    int64_t column = int64_t(i);
    // Past the limit nobody asks for exact columns: the table stops there.
    for (; i < size_ && column <= columnLimit; ++i) {
        columns_.push_back(column);
        const wchar_t c = text[i];
        if (c == L'\t')
            column += tab - column % tab;
        else
            column += CharColumns(c);
    }
    laidOut_ = i;
    columns_.push_back(column);
}

int64_t CTextColumns::ColumnOf(std::size_t slot) const
{
    slot = std::min(slot, size_);
    if (columns_.empty())
        return int64_t(slot);
    if (slot > laidOut_)
        return columns_[laidOut_] + int64_t(slot - laidOut_);  // beyond the limit: one each
    return columns_[slot];
}

std::size_t CTextColumns::SlotAt(int64_t column) const
{
    if (column <= 0)
        return 0;
    if (columns_.empty())
        return std::size_t(std::min<int64_t>(column, int64_t(size_)));
    if (column >= columns_[laidOut_])
        return std::min(size_, laidOut_ + std::size_t(column - columns_[laidOut_]));
    // A character's width belongs to its first slot, which ends the run of slots that start at
    // its column (the zero-width ones before it belong to the character before): the last slot
    // that starts at or before column is the one whose cells hold it.
    const auto after = std::upper_bound(columns_.begin(), columns_.begin() + std::ptrdiff_t(laidOut_), column);
    return std::size_t(after - columns_.begin()) - 1;
}

std::size_t CTextColumns::BoundaryAt(int64_t column) const
{
    const std::size_t slot = SlotAt(column);
    if (slot >= laidOut_ || ColumnOf(slot) == column || column <= 0)
        return slot;
    // Past the first cell of a wide character or a tab: after it, and after the zero-width slots
    // that belong to it.
    std::size_t next = slot + 1;
    while (next < laidOut_ && columns_[next] == columns_[next + 1])
        ++next;
    return std::min(next, size_);
}
