// Painting through the recording drawing surface, and the keyboard, wheel, bars and zoom.
// Lines are handed to the view as the forward reader would, so that their positions are chosen.

#include "ViewFixture.h"

#include <algorithm>
#include <climits>

using Drawing = TestSupport::CRecordingDrawing;

namespace {

class ViewPaint : public ViewFixture {
protected:
    // An empty screen that fills downward from row 0, like GoToTop without a file.
    void FillFromTop(const std::vector<std::tuple<std::wstring, File::TPosition, File::TPosition>>& lines)
    {
        view->Document().GoToTop();
        for (const auto& [text, start, end] : lines)
            Deliver(text, start, end);
    }

    Drawing Paint()
    {
        Drawing drawing;
        view->OnPaint(drawing);
        return drawing;
    }
};

// Measures as a fixed-pitch font would (a width past the int range comes back as INT_MAX) and
// keeps the longest text it was asked to measure.
class CBoundedDrawing : public Drawing {
public:
    explicit CBoundedDrawing(int charWidth) : charWidth_(charWidth) {}
    TSize MeasureText(const std::wstring& text) override
    {
        longestMeasured = std::max(longestMeasured, text.size());
        return TSize{int(std::min<int64_t>(int64_t(text.size()) * charWidth_, INT_MAX)), kRowHeight};
    }
    std::vector<TOp> Of(EOp kind, TColor color) const
    {
        std::vector<TOp> found;
        for (const TOp& op : ops)
            if (op.op == kind && (kind == EOp::eRoundRect || op.color == color))
                found.push_back(op);
        return found;
    }
    static constexpr int kRowHeight = 13;
    std::size_t longestMeasured = 0;

private:
    int charWidth_;
};

// A font whose characters are 100000 pixels wide: column 21475 already lies past INT_MAX.
class CWideFontWindow : public TestSupport::CFakeViewWindow {
public:
    static constexpr int kCharWidth = 100000;
    using CFakeViewWindow::CFakeViewWindow;
    TSize MeasureText(const TFont&, const std::wstring& text) override
    {
        return TSize{int(std::min<int64_t>(int64_t(text.size()) * kCharWidth, INT_MAX)), 13};
    }
};

TEST_F(ViewPaint, MarginTakesTheWidestPositionAndTheChangingPaintDrawsNoLineText)
{
    const File::TPosition far = 1234567890123;  // 13 digits
    FillFromTop({{L"a", 0, 57}, {L"b", 57, 60}, {L"c", far, far + 2}});
    view->OnCommand(Ulka::Commands::ID_VIEW_SHOW_FILE_POSITIONS);
    EXPECT_TRUE(view->IsCommandChecked(Ulka::Commands::ID_VIEW_SHOW_FILE_POSITIONS));
    EXPECT_EQ(settings.GetInt(L"Settings", L"ShowFilePosition", -1), 1);
    EXPECT_EQ(settings.GetInt(L"Settings", L"KeepSearchResultsCentered", -1), 0);

    window.ClearRecords();
    Drawing first = Paint();
    std::vector<std::wstring> texts;
    for (const auto& op : first.Texts())
        texts.push_back(op.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"1234567890123", L"57", L"0"}));
    EXPECT_EQ(view->MarginWidth(), 13 * kChar + 8);
    EXPECT_EQ(window.invalidateAllCount, 1);
    // Row 1 holds the first line (GoToTop leaves row 0 empty): its position sits in row 1.
    EXPECT_EQ(first.Texts().back().rect, (TRect{4, kRow, CUlkaView::kDefaultMarginWidth, 2 * kRow}));

    for (const auto& op : first.ops)
        EXPECT_NE(op.op, Drawing::EOp::eClip) << "the paint that changed the margin ends before the text";

    Drawing second = Paint();
    // Everything after the margin pass is clipped to the text area.
    const auto clip = std::find_if(second.ops.begin(), second.ops.end(),
                                   [](const auto& op) { return op.op == Drawing::EOp::eClip; });
    ASSERT_NE(clip, second.ops.end());
    EXPECT_EQ(clip->rect, (TRect{view->MarginWidth(), 0, 800, kRow * kRows}));
    EXPECT_EQ(std::count_if(clip, second.ops.end(), [](const auto& op) { return op.op == Drawing::EOp::eText; }), 3);
    const auto lineTexts = second.Texts();
    ASSERT_EQ(lineTexts.size(), 6u);  // three positions, three lines
    EXPECT_EQ(lineTexts[5].text, L"a");
    EXPECT_EQ(lineTexts[5].rect.left, view->MarginWidth() + 4);
    EXPECT_EQ(lineTexts[5].rect.top, kRow);

    // Off again: the margin strip comes back at 20 pixels in the scroll-bar colour.
    view->OnCommand(Ulka::Commands::ID_VIEW_SHOW_FILE_POSITIONS);
    EXPECT_EQ(view->MarginWidth(), CUlkaView::kDefaultMarginWidth);
    Drawing third = Paint();
    EXPECT_EQ(third.ops.front().rect, (TRect{0, 0, 20, kRow * kRows}));
    EXPECT_EQ(third.ops.front().color, Drawing::kScrollBar);
}

TEST_F(ViewPaint, MarginVanishesWithNoLineHeld)
{
    view->OnCommand(Ulka::Commands::ID_VIEW_SHOW_FILE_POSITIONS);
    Paint();
    EXPECT_EQ(view->MarginWidth(), 0);
    Paint();
    EXPECT_EQ(view->MarginWidth(), 0);
}

TEST_F(ViewPaint, CharacterSelectionPaintsTheSameInEitherDirection)
{
    FillFromTop({{L"0123456789ABCDEF", 0, 17}});
    const int x0 = CUlkaView::kDefaultMarginWidth + 4;
    for (auto [from, to] : {std::pair{10, 4}, std::pair{4, 10}}) {
        view->Document().SetSelection(from, to, false);
        const Drawing drawing = Paint();
        const auto texts = drawing.Texts();
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].text, L"0123");
        EXPECT_EQ(texts[0].color, Drawing::kWindowText);
        EXPECT_EQ(texts[1].text, L"456789");
        EXPECT_EQ(texts[1].color, Drawing::kHighlightText);
        EXPECT_EQ(texts[1].rect.left, x0 + 4 * kChar);
        EXPECT_EQ(texts[2].text, L"ABCDEF");
        EXPECT_EQ(texts[2].rect.left, x0 + 10 * kChar);
        bool filled = false;
        for (const auto& op : drawing.ops)
            filled |= op.op == Drawing::EOp::eFill && op.color == Drawing::kHighlight &&
                      op.rect == TRect{x0 + 4 * kChar, kRow, x0 + 10 * kChar, 2 * kRow};
        EXPECT_TRUE(filled);
    }
}

TEST_F(ViewPaint, SelectionsAcrossLinesAndWholeLines)
{
    FillFromTop({{L"first", 0, 6}, {L"second", 6, 13}, {L"third", 13, 19}});
    view->Document().SetSelection(3, 16, false);  // from inside "first" to inside "third"
    auto texts = Paint().Texts();     // drawn from the last line up
    std::vector<std::pair<std::wstring, TColor>> seen;
    for (const auto& op : texts)
        seen.emplace_back(op.text, op.color);
    EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, TColor>>{
                        {L"thi", Drawing::kHighlightText}, {L"rd", Drawing::kWindowText},
                        {L"second", Drawing::kHighlightText},
                        {L"fir", Drawing::kWindowText}, {L"st", Drawing::kHighlightText}}));

    view->Document().SetSelection(6, 13, true);  // the middle line as a whole row
    const Drawing drawing = Paint();
    int rows = 0;
    for (const auto& op : drawing.ops)
        if (op.op == Drawing::EOp::eFill && op.color == Drawing::kHighlight) {
            ++rows;
            EXPECT_EQ(op.rect, (TRect{CUlkaView::kDefaultMarginWidth, 2 * kRow, 800, 3 * kRow}));
        }
    EXPECT_EQ(rows, 1);
}

TEST_F(ViewPaint, OnlyTheVisibleChunksOfALongLineAreDrawn)
{
    FillFromTop({{std::wstring(1200, L'x') + L"END", 0, 1204}});
    Paint();  // sets the horizontal range from the longest line
    const int scrolled = CUlkaView::kDefaultMarginWidth + 4 + 600 * kChar;  // 600 characters off the left
    window.SetScrollPos(EScrollBar::eHorizontal, scrolled);
    ASSERT_EQ(window.horizontal.pos, scrolled);
    const auto texts = Paint().Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rect.left, -100 * kChar);  // characters 500..999 start 100 characters left
    EXPECT_EQ(texts[0].text.size(), 500u);

    view->Input().ScrollToRightEdge();
    const auto end = Paint().Texts();
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.back().text.substr(end.back().text.size() - 3), L"END");
}

TEST_F(ViewPaint, ALineOfMegabytesIsHeldAsItsHeadAndPaintedWithoutMeasuringIt)
{
    // A word selected and highlighted inside a line of 3 million characters.
    const int column = 40000;
    std::wstring text(3000000, L'x');
    text.replace(column, 4, L"word");
    FillFromTop({{text, 0, File::TPosition(text.size()) + 1}});
    {
        CFrameworkLockGuard lock;
        const std::wstring& held = view->Document().Lines()[0]->text;
        EXPECT_EQ(held.size(), File::kLineHeadChars + 1);
        EXPECT_EQ(held.back(), File::kLineGoesOnMark);
        EXPECT_EQ(held.compare(0, File::kLineHeadChars, text, 0, File::kLineHeadChars), 0);
        EXPECT_EQ(view->Document().Lines()[0]->end, File::TPosition(text.size()) + 1);
        EXPECT_EQ(CViewDocument::HeldText(held), held);  // a head cut by the reader stays as it is
    }
    view->Highlights().Add(L"word");
    view->Document().SetSelection(column, column + 4, false);
    Paint();  // sets the horizontal range
    const int scrolled = (column - 10) * kChar;
    window.SetScrollPos(EScrollBar::eHorizontal, scrolled);
    ASSERT_EQ(window.horizontal.pos, scrolled);

    for (int round = 0; round < 2; ++round) {  // a follow repaint paints the same again
        CBoundedDrawing drawing(kChar);
        view->OnPaint(drawing);
        EXPECT_LE(drawing.longestMeasured, 64u) << "a line is laid out by counting its characters";
        for (const auto& op : drawing.Texts())
            EXPECT_LE(op.text.size(), 500u);
        const int x = CUlkaView::kDefaultMarginWidth + 4 - scrolled + column * kChar;
        const auto fills = drawing.Of(Drawing::EOp::eFill, Drawing::kHighlight);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].rect, (TRect{x, kRow, x + 4 * kChar, 2 * kRow}));
        const auto marks = drawing.Of(Drawing::EOp::eRoundRect, 0);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].rect, (TRect{x - 4, kRow - 4, x + 4 * kChar + 4, 2 * kRow + 4}));
        bool wordDrawn = false;
        for (const auto& op : drawing.Texts())
            wordDrawn |= op.text == L"word" && op.rect.left == x && op.color == Drawing::kHighlightText;
        EXPECT_TRUE(wordDrawn);
    }
}

TEST_F(ViewPaint, ColumnsPastTheIntRangeOfPixelsLieRightOfTheWindowNeverWrapped)
{
    CWideFontWindow wide{TSize{800, kRow * kRows}};
    view.reset();
    view = std::make_unique<CUlkaView>(wide, settings);
    constexpr int64_t kWide = CWideFontWindow::kCharWidth;
    // Column 42950 starts 2^32 + 100 pixels right of the window's left edge with this scroll
    // position: wrapped to 32 bits it would land on screen at x = 100.
    const int column = 42950;
    const int scrolled = int(CUlkaView::kDefaultMarginWidth + 4 + column * kWide - (int64_t(1) << 32) - 100);
    std::wstring text(50000, L'a');
    text[column] = L'b';
    view->Document().GoToTop();
    Deliver(text, 0, File::TPosition(text.size()) + 1);
    view->Highlights().Add(L"b");
    {
        CBoundedDrawing drawing{int(kWide)};
        view->OnPaint(drawing);  // sets the horizontal range
    }
    wide.SetScrollPos(EScrollBar::eHorizontal, scrolled);
    ASSERT_EQ(wide.horizontal.pos, scrolled);
    const int textLeft = CUlkaView::kDefaultMarginWidth + 4 - scrolled;

    struct {
        File::TPosition from, to;
        int64_t left;  // where the fill starts, unclamped; its end lies far right of the window
    } cases[] = {
        {column, column + 1, textLeft + column * kWide},
        {0, column + 1, textLeft},
    };
    for (const auto& c : cases) {
        view->Document().SetSelection(c.from, c.to, false);
        CBoundedDrawing drawing{int(kWide)};
        view->OnPaint(drawing);
        const auto fills = drawing.Of(Drawing::EOp::eFill, Drawing::kHighlight);
        ASSERT_EQ(fills.size(), 1u) << c.from;
        const TRect fill = fills[0].rect;
        EXPECT_GE(fill.right, 800) << c.from;
        EXPECT_LE(fill.left, fill.right) << c.from;
        if (c.left < 800) {
            EXPECT_EQ(fill.left, c.left) << c.from;
        } else {
            EXPECT_GE(fill.left, 800) << c.from;
        }
        // The mark of the 'b' at the column is right of the window too, so not drawn at all.
        for (const auto& mark : drawing.Of(Drawing::EOp::eRoundRect, 0))
            EXPECT_FALSE(mark.rect.left < 800 && mark.rect.right > 0) << mark.rect.left;
        for (const auto& op : drawing.Texts()) {
            if (op.color == Drawing::kHighlightText) {
                EXPECT_LT(op.rect.left, 800) << "selected text drawn where it does not lie";
            }
        }
    }
    view.reset();
}

TEST_F(ViewPaint, WheelKeysAndZoom)
{
    FillFromTop({{std::wstring(300, L'x'), 0, 301}});
    Paint();
    window.wheelScrollLines = 3;
    view->Input().OnMouseWheel(-240, false, true);  // two notches right, three characters each
    EXPECT_EQ(window.horizontal.pos, 6 * kChar);
    window.wheelScrollLines = -1;  // counts as 1
    view->Input().OnMouseWheel(120, false, true);
    EXPECT_EQ(window.horizontal.pos, 5 * kChar);

    view->Input().OnKeyDown(CViewInput::EKey::eRight, false, {.down = true, .right = true});
    EXPECT_EQ(window.horizontal.pos, 6 * kChar);
    view->Input().OnKeyDown(CViewInput::EKey::eLeft, true, {.left = true});
    EXPECT_EQ(window.horizontal.pos, 0);
    view->Input().OnHScroll(CViewInput::EScrollAction::eBottom, 0);
    EXPECT_EQ(window.horizontal.pos, window.horizontal.max - window.horizontal.page + 1);

    view->Input().OnMouseWheel(120, true, false);  // Ctrl: zoom in
    EXPECT_EQ(view->FontHeight(), -12);
    {
        CFrameworkLockGuard lock;
        EXPECT_EQ(view->GetLineHeight(), TestSupport::HarnessRowHeight(-12));
        EXPECT_EQ(view->GetCharWidth(), TestSupport::HarnessCharWidth(-12));
    }
    EXPECT_EQ(view->Font().families.front(), L"Lucida Console");
    for (int i = 0; i < 30; ++i)
        view->Input().OnMouseWheel(-120, true, false);  // Ctrl+wheel back: smaller
    EXPECT_EQ(view->FontHeight(), -1);
}

}  // namespace
