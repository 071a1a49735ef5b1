#include "TextColumns.h"

#include "LineText.h"

#include <algorithm>
#include <utf8proc.h>

int CharColumns(wchar_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return 1;
    if (File::IsFollowingByte(c))
        return 0;
    if (c == File::kMiddleDot)
        return 1;
    if (c < 0 || c > 0x10FFFF)
        return 1;
    // utf8proc gives 0 for combining marks and other zero-width characters (and for anything not
    // printable, which the decoder never hands out), 2 for wide and full-width ones.
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

CTextColumns::CTextColumns(std::wstring_view text, int tabWidth) : size_(text.size())
{
    const int tab = std::clamp(tabWidth, kMinTabWidth, kMaxTabWidth);
    // Most log lines are printable ASCII (or the byte view's dots), where slot and column are one
    // number: no table for them.
    const auto plain = [](wchar_t c) { return (c >= 0x20 && c < 0x7F) || c == File::kMiddleDot; };
    const auto first = std::find_if_not(text.begin(), text.end(), plain);
    if (first == text.end())
        return;
    columns_.resize(size_ + 1);
    std::size_t i = 0;
    for (; i < std::size_t(first - text.begin()); ++i)
        columns_[i] = int64_t(i);
    int64_t column = int64_t(i);
    for (; i < size_; ++i) {
        columns_[i] = column;
        const wchar_t c = text[i];
        if (c == L'\t')
            column += tab - column % tab;
        else
            column += CharColumns(c);
    }
    columns_[size_] = column;
}

int64_t CTextColumns::ColumnOf(std::size_t slot) const
{
    slot = std::min(slot, size_);
    return columns_.empty() ? int64_t(slot) : columns_[slot];
}

std::size_t CTextColumns::SlotAt(int64_t column) const
{
    if (column <= 0)
        return 0;
    if (columns_.empty())
        return std::size_t(std::min<int64_t>(column, int64_t(size_)));
    if (column >= columns_[size_])
        return size_;
    // A character's width belongs to its first slot, which ends the run of slots that start at
    // its column (the zero-width ones before it belong to the character before): the last slot
    // that starts at or before column is the one whose cells hold it.
    const auto after = std::upper_bound(columns_.begin(), columns_.end() - 1, column);
    const std::size_t slot = std::size_t(after - columns_.begin()) - 1;
    return slot;
}

std::size_t CTextColumns::BoundaryAt(int64_t column) const
{
    const std::size_t slot = SlotAt(column);
    if (slot >= size_ || ColumnOf(slot) == column || column <= 0)
        return slot;
    // Past the first cell of a wide character or a tab: after it, and after the zero-width slots
    // that belong to it.
    std::size_t next = slot + 1;
    while (next < size_ && columns_[next] == columns_[next + 1])
        ++next;
    return std::min(next, size_);
}
