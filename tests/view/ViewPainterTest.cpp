// The painter on its own, with screens made by hand: the margin of byte positions and the paint
// it ends when the margin no longer fits, a selection across two rows of which one the filters
// reject, and marks under every text. No view, window or file takes part.

#include "LineText.h"
#include "ViewHarness.h"
#include "ViewPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using Drawing = TestSupport::CRecordingDrawing;
using EOp = Drawing::EOp;

namespace {

constexpr int kChar = 6;  // the recording surface's width of a character at the default font
constexpr int kRow = 13;
constexpr int kClientWidth = 300;

// Three rows from the top of a 39-pixel client: "alpha" [0, 6), "beta" [6, 11), "gamma" [11, 17).
TScreenSnapshot ThreeRows()
{
    TScreenSnapshot screen;
    screen.client = TSize{kClientWidth, 3 * kRow};
    screen.font = TFont{{L"DejaVu Sans Mono"}, -11};
    screen.charWidth = kChar;
    screen.marginWidth = 20;
    const std::vector<std::pair<const wchar_t*, File::TPosition>> lines = {
        {L"alpha", 0}, {L"beta", 6}, {L"gamma", 11}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = int(i) * kRow;
        const File::TPosition end = i + 1 < lines.size() ? lines[i + 1].second : 17;
        screen.rows.push_back(TScreenRow{lines[i].first, lines[i].second, end,
                                         TRect{0, top, kClientWidth, top + kRow}, true});
    }
    return screen;
}

}  // namespace

TEST(ViewPainter, PositionsFillTheMarginAndAMarginThatNoLongerFitsEndsThePaint)
{
    TScreenSnapshot screen = ThreeRows();
    screen.showFilePositions = true;
    for (TScreenRow& row : screen.rows)
        row.start += 99990;
    const int fitting = 6 * kChar + 8;  // the widest position, and 8 pixels

    Drawing first;
    EXPECT_EQ(CViewPainter(first, screen).Paint(), fitting);
    ASSERT_EQ(first.ops.size(), 5u);  // the two backgrounds and the positions, from the last row up
    EXPECT_EQ(first.ops[0].rect, (TRect{0, 0, 20, 3 * kRow}));
    EXPECT_EQ(first.ops[0].color, Drawing::kScrollBar);
    EXPECT_EQ(first.ops[1].rect, (TRect{20, 0, kClientWidth, 3 * kRow}));
    const std::vector<std::wstring> positions = {L"100001", L"99996", L"99990"};
    for (int i = 0; i < 3; ++i) {
        const Drawing::TOp& op = first.ops[std::size_t(2 + i)];
        EXPECT_EQ(op.text, positions[std::size_t(i)]);
        EXPECT_EQ(op.rect, (TRect{4, (2 - i) * kRow, 20, (3 - i) * kRow}));
        EXPECT_EQ(op.color, CViewPainter::kPositionTextColor);
    }

    screen.marginWidth = fitting;
    Drawing second;
    EXPECT_EQ(CViewPainter(second, screen).Paint(), fitting);
    ASSERT_EQ(second.ops[5].op, EOp::eClip);
    EXPECT_EQ(second.ops[5].rect, (TRect{fitting, 0, kClientWidth, 3 * kRow}));
    EXPECT_EQ(second.ops.back().op, EOp::eClearClip);
    const auto texts = second.Texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[5].text, L"alpha");
    EXPECT_EQ(texts[5].rect.left, fitting + 4);

    screen.rows.clear();  // nothing held: the margin closes
    Drawing empty;
    EXPECT_EQ(CViewPainter(empty, screen).Paint(), 0);
}

TEST(ViewPainter, SelectionAcrossTwoRowsKeepsARejectedLineGreyOutsideIt)
{
    TScreenSnapshot screen = ThreeRows();
    screen.horizontalOffset = kChar;  // one column scrolled off the left
    screen.selectionFrom = 3;         // "ha" of alpha and "be" of beta
    screen.selectionTo = 8;
    screen.rows[0].accepted = false;
    const int x0 = 20 + 4 - kChar;

    Drawing drawing;
    EXPECT_EQ(CViewPainter(drawing, screen).Paint(), 20);
    std::vector<Drawing::TOp> painted;  // the selection's fills and all texts, in order
    for (const Drawing::TOp& op : drawing.ops)
        if (op.op == EOp::eText || (op.op == EOp::eFill && op.color == Drawing::kHighlight))
            painted.push_back(op);
    const std::vector<Drawing::TOp> expected = {
        {EOp::eText, {x0, 2 * kRow, x0 + 5 * kChar, 3 * kRow}, Drawing::kWindowText, L"gamma"},
        {EOp::eFill, {x0, kRow, x0 + 2 * kChar, 2 * kRow}, Drawing::kHighlight, L""},
        {EOp::eText, {x0, kRow, x0 + 2 * kChar, 2 * kRow}, Drawing::kHighlightText, L"be"},
        {EOp::eText, {x0 + 2 * kChar, kRow, x0 + 4 * kChar, 2 * kRow}, Drawing::kWindowText, L"ta"},
        {EOp::eText, {x0, 0, x0 + 3 * kChar, kRow}, CViewPainter::kRejectedTextColor, L"alp"},
        {EOp::eFill, {x0 + 3 * kChar, 0, x0 + 5 * kChar, kRow}, Drawing::kHighlight, L""},
        {EOp::eText, {x0 + 3 * kChar, 0, x0 + 5 * kChar, kRow}, Drawing::kHighlightText, L"ha"},
    };
    ASSERT_EQ(painted.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(painted[i].op, expected[i].op) << i;
        EXPECT_EQ(painted[i].rect, expected[i].rect) << i;
        EXPECT_EQ(painted[i].color, expected[i].color) << i;
        EXPECT_EQ(painted[i].text, expected[i].text) << i;
    }

    // As whole lines the same selection takes the rows that start inside it (beta's only), to the
    // client's right edge.
    screen.wholeLines = true;
    Drawing rows;
    CViewPainter(rows, screen).Paint();
    std::vector<TRect> fills;
    for (const Drawing::TOp& op : rows.ops)
        if (op.op == EOp::eFill && op.color == Drawing::kHighlight)
            fills.push_back(op.rect);
    EXPECT_EQ(fills, (std::vector<TRect>{{x0 - 4, kRow, kClientWidth, 2 * kRow}}));
}

TEST(ViewPainter, MarksOfEveryRowLieUnderAllText)
{
    TScreenSnapshot screen = ThreeRows();
    screen.highlights = {{L"a", Rgb(1, 2, 3)}, {L"mm", Rgb(4, 5, 6)}};
    Drawing drawing;
    CViewPainter(drawing, screen).Paint();
    std::vector<std::pair<TRect, TColor>> marks;
    std::size_t lastMark = 0;
    std::size_t firstText = drawing.ops.size();
    for (std::size_t i = 0; i < drawing.ops.size(); ++i) {
        const Drawing::TOp& op = drawing.ops[i];
        if (op.op == EOp::eRoundRect) {
            marks.emplace_back(op.rect, op.color);
            lastMark = i;
        }
        if (op.op == EOp::eText)
            firstText = std::min(firstText, i);
    }
    EXPECT_LT(lastMark, firstText);
    const int x0 = 20 + 4;
    auto mark = [&](int row, int column, int length, TColor color) {
        return std::make_pair(TRect{x0 + column * kChar - 4, row * kRow - 4,
                                    x0 + (column + length) * kChar + 4, (row + 1) * kRow + 4},
                              color);
    };
    // From the last row up; in each row the highlights in the order added.
    const std::vector<std::pair<TRect, TColor>> expected = {
        mark(2, 1, 1, Rgb(1, 2, 3)), mark(2, 4, 1, Rgb(1, 2, 3)), mark(2, 2, 2, Rgb(4, 5, 6)),
        mark(1, 3, 1, Rgb(1, 2, 3)),
        mark(0, 0, 1, Rgb(1, 2, 3)), mark(0, 4, 1, Rgb(1, 2, 3)),
    };
    EXPECT_EQ(marks, expected);
}

// A tab reaches its stop, a wide character fills two cells and a combining mark shares its
// letter's cell: every glyph that is not printable ASCII is drawn alone in its own cells, so a
// fallback font of another width moves nothing after it; a highlight's mark covers the cells of
// the bytes it matched, whatever their case.
TEST(ViewPainter, CharactersAreDrawnInTheCellsOfTheirColumnsAndMarksCoverThem)
{
    constexpr wchar_t F = File::kFollowingByte;
    TScreenSnapshot screen = ThreeRows();
    screen.rows.resize(1);
    // Bytes: a 0, TAB 1, 日 2-4, e 5, U+0301 6-7, Ü 8-9, z 10. Columns: a 0, TAB 1-7, 日 8-9, é 10, Ü 11, z 12.
    const std::wstring text = std::wstring(L"a\t\u65E5") + F + F + L"e\u0301" + F + L"\u00DC" + F + L"z";
    screen.rows[0].text = text;
    screen.rows[0].end = 12;
    const std::wstring mark = std::wstring(L"\u00FC") + F + L"z";  // "üz", folded as the view keeps it
    screen.highlights.push_back(TScreenHighlight{mark, Rgb(255, 255, 0)});
    Drawing drawing;
    CViewPainter(drawing, screen).Paint();

    const int x0 = screen.marginWidth + 4;
    std::vector<std::pair<std::wstring, TRect>> texts;
    std::vector<TRect> marks;
    for (const Drawing::TOp& op : drawing.ops) {
        if (op.op == EOp::eText)
            texts.emplace_back(op.text, op.rect);
        if (op.op == EOp::eRoundRect)
            marks.push_back(op.rect);
    }
    const auto cells = [&](int from, int to) { return TRect{x0 + from * kChar, 0, x0 + to * kChar, kRow}; };
    const std::vector<std::pair<std::wstring, TRect>> expected = {
        {L"a", cells(0, 1)}, {L"\u65E5", cells(8, 10)}, {L"e\u0301", cells(10, 11)},
        {L"\u00DC", cells(11, 12)}, {L"z", cells(12, 13)}};
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].first, expected[i].first) << i;
        EXPECT_EQ(texts[i].second.left, expected[i].second.left) << i;
        EXPECT_EQ(texts[i].second.right, expected[i].second.right) << i;
    }
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].left, x0 + 11 * kChar - CViewPainter::kMarkOverhang);
    EXPECT_EQ(marks[0].right, x0 + 13 * kChar + CViewPainter::kMarkOverhang);
}
