#pragma once
// The columns of a line's slot text (see LineText.h) on the fixed-pitch screen. A TAB reaches the
// next multiple of the tab width; East Asian wide and full-width characters take two columns;
// combining marks, other zero-width characters and the slots of following bytes take none; every
// other character one. The painter, the mouse, word selection, the horizontal scroll range and
// "make the column visible" all go through this, so they agree on where each character is.

#include <cstddef>
#include <cstdint>
#include <climits>
#include <string_view>
#include <vector>

// The tab width when the settings give none, and its bounds.
constexpr int kDefaultTabWidth = 8;
constexpr int kMinTabWidth = 1;
constexpr int kMaxTabWidth = 16;

// The columns one character other than TAB takes: 0, 1 or 2.
int CharColumns(wchar_t c);
// Printable ASCII, the byte view's dot and the mark of a cut line: one column each, drawn by the
// fixed-pitch font in runs.
bool IsPlainCharacter(wchar_t c);

class CTextColumns {
public:
    // Columns are exact up to columnLimit (and a little past it); beyond, every slot counts one,
    // which keeps the layout of a long line as cheap as the part of it that is on the screen.
    // knownOneColumnSlots: how many leading slots the caller already knows to take one column each
    // (none looked at again).
    CTextColumns(std::wstring_view text, int tabWidth, int64_t columnLimit = INT64_MAX,
                 std::size_t knownOneColumnSlots = 0);

    // The column where slot starts; for text.size(), the width of the whole text (exact when no
    // limit cut the layout short). A following byte's slot starts where its character ends.
    int64_t ColumnOf(std::size_t slot) const;
    int64_t Width() const { return ColumnOf(size_); }
    // The slot of the character whose cells hold column: 0 left of the text, size() right of it.
    std::size_t SlotAt(int64_t column) const;
    // The character boundary for a pointer in column: the start of the character there when the
    // column is its first cell, else the end of that character (so a click on the right half of a
    // wide character or past the first cell of a tab lands after it).
    std::size_t BoundaryAt(int64_t column) const;
    // Whether every slot up to the limit is one column, so that slot and column are one number.
    bool IsPlain() const { return columns_.empty(); }

private:
    std::size_t size_;
    std::size_t laidOut_;           // slots [0, laidOut_) have exact columns
    std::vector<int64_t> columns_;  // column of each laid-out slot and of the next; empty when plain
};
