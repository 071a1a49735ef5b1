// The columns of slot texts: tabs to their stops, wide characters two columns, following bytes
// and combining marks none; the character under a column and the boundary a pointer snaps to.

#include "LineText.h"
#include "TextColumns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t F = File::kFollowingByte;

struct Case {
    const char* name;
    std::wstring slots;
    int tabWidth;
    std::vector<int64_t> columnOf;    // for every slot and the end
    std::vector<size_t> slotAt;       // for columns 0, 1, ...
    std::vector<size_t> boundaryAt;   // for columns 0, 1, ...
};

TEST(TextColumns, TabsWideAndZeroWidthCharactersTakeTheirColumns)
{
    const Case cases[] = {
        {"ascii", L"abc", 8, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"byte view dots", L"a\u00B7b", 8, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"tab to the stop", L"a\tb", 4, {0, 1, 4, 5}, {0, 1, 1, 1, 2, 3}, {0, 1, 2, 2, 2, 3}},
        {"tab at a stop", L"abcd\tx", 4, {0, 1, 2, 3, 4, 8, 9}, {0, 1, 2, 3, 4, 4, 4, 4, 5, 6},
         {0, 1, 2, 3, 4, 5, 5, 5, 5, 6}},
        {"two-byte letter", std::wstring(L"x\u00FC") + F + L"y", 8, {0, 1, 2, 2, 3}, {0, 1, 3, 4}, {0, 1, 3, 4}},
        {"wide character", std::wstring(L"a\u65E5") + F + F + L"b", 8, {0, 1, 3, 3, 3, 4},
         {0, 1, 1, 4, 5}, {0, 1, 4, 4, 5}},
        {"emoji", std::wstring(L"\U0001F600") + F + F + F, 8, {0, 2, 2, 2, 2}, {0, 0, 4}, {0, 4, 4}},
        {"combining mark", std::wstring(L"e\u0301") + F + L"z", 8, {0, 1, 1, 1, 2}, {0, 3, 4}, {0, 3, 4}},
    };
    for (const Case& c : cases) {
        const CTextColumns columns(c.slots, c.tabWidth);
        for (size_t slot = 0; slot < c.columnOf.size(); ++slot)
            EXPECT_EQ(columns.ColumnOf(slot), c.columnOf[slot]) << c.name << " slot " << slot;
        EXPECT_EQ(columns.Width(), c.columnOf.back()) << c.name;
        for (size_t column = 0; column < c.slotAt.size(); ++column)
            EXPECT_EQ(columns.SlotAt(int64_t(column)), c.slotAt[column]) << c.name << " column " << column;
        for (size_t column = 0; column < c.boundaryAt.size(); ++column)
            EXPECT_EQ(columns.BoundaryAt(int64_t(column)), c.boundaryAt[column]) << c.name << " column " << column;
        EXPECT_EQ(columns.SlotAt(-3), 0u) << c.name;
    }
}

TEST(TextColumns, ATabWidthOutsideItsBoundsIsClamped)
{
    EXPECT_EQ(CTextColumns(L"\tx", 0).ColumnOf(1), 1);
    EXPECT_EQ(CTextColumns(L"\tx", 99).ColumnOf(1), kMaxTabWidth);
}

// The painter lays a row out only as far as the screen's right edge: up to there the columns are
// those of the whole layout, and beyond they still grow.
TEST(TextColumns, ALimitLaysOutOnlyTheColumnsUpToIt)
{
    std::wstring text;
    for (int i = 0; i < 1000; ++i)
        text += std::wstring(L"\u65E5") + F + F;  // two columns for every three slots
    const CTextColumns whole(text, 8);
    const CTextColumns limited(text, 8, 20);
    for (size_t slot = 0; slot <= 30; ++slot)
        EXPECT_EQ(limited.ColumnOf(slot), whole.ColumnOf(slot)) << slot;
    for (int64_t column = 0; column <= 20; ++column) {
        EXPECT_EQ(limited.SlotAt(column), whole.SlotAt(column)) << column;
        EXPECT_EQ(limited.BoundaryAt(column), whole.BoundaryAt(column)) << column;
    }
    EXPECT_GT(limited.ColumnOf(100), 20);
    EXPECT_GT(limited.ColumnOf(2000), limited.ColumnOf(100));
    EXPECT_EQ(limited.SlotAt(1 << 20), text.size());
}

}  // namespace
