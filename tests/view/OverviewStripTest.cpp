// The overview strip through the view on the fake window and real files: the rule that maps a
// file position to a pixel row at both ends, ticks in the highlight's and the search text's
// colours where the hits lie, a pass that starts over when the texts change, growth scanned on,
// a truncated file counted again, the click selecting the nearest hit, the tooltip, the View
// menu's switch, and the grey ticks of the lines that pass the Hide filters.

#include "Filters.h"
#include "RegexPattern.h"
#include "SearchFakes.h"
#include "ViewFixture.h"
#include "ViewHighlight.h"
#include "ViewOverviewStrip.h"

#include <map>
#include <set>

using File::TPosition;
using SearchTesting::CFakeFindBox;
using TestSupport::CRecordingDrawing;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

constexpr int kStripWidth = 12;
constexpr int kStripToggle = CViewOverviewStrip::kCommandToggle;

struct TRowCase {
    TPosition size;
    int height;
};

TEST(OverviewStripRowsTest, TheFirstAndLastByteLieInTheFirstAndLastRowAndEveryRowHoldsItsPositions)
{
    const TRowCase cases[] = {{1, 520}, {100, 520}, {520, 520}, {521, 520}, {1'000'003, 520}, {int64_t{5} << 40, 777}};
    for (const auto& c : cases) {
        EXPECT_EQ(CViewOverviewStrip::RowOf(0, c.size, c.height), 0) << c.size;
        EXPECT_EQ(CViewOverviewStrip::RowStart(0, c.size, c.height), 0) << c.size;
        EXPECT_EQ(CViewOverviewStrip::RowStart(c.height, c.size, c.height), c.size) << c.size;
        if (c.size >= c.height) {
            EXPECT_EQ(CViewOverviewStrip::RowOf(c.size - 1, c.size, c.height), c.height - 1) << c.size;
        }
        for (TPosition pos : {TPosition{0}, c.size / 3, c.size / 2, c.size - 1}) {
            const int row = CViewOverviewStrip::RowOf(pos, c.size, c.height);
            EXPECT_LE(CViewOverviewStrip::RowStart(row, c.size, c.height), pos) << c.size << " " << pos;
            EXPECT_GT(CViewOverviewStrip::RowStart(row + 1, c.size, c.height), pos) << c.size << " " << pos;
        }
    }
}

}  // namespace

class OverviewStripTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetFindBox(&box);
        view->SetMessageBar(&bar);
    }

    CViewOverviewStrip& Strip() { return view->OverviewStrip(); }

    // Lines of 100 bytes; "needle" planted at the start of the lines holding the given positions.
    static std::string Needles(TPosition size, const std::vector<TPosition>& at)
    {
        std::string bytes(static_cast<std::size_t>(size), 'x');
        for (std::size_t i = 99; i < bytes.size(); i += 100)
            bytes[i] = '\n';
        for (TPosition pos : at)
            bytes.replace(static_cast<std::size_t>(pos / 100 * 100), 6, "needle");
        return bytes;
    }

    void Open(const std::string& name, const std::string& bytes)
    {
        path = dir / name;
        WriteFile(path, bytes);
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitSettled());
    }

    // Paints (which syncs the strip, as every paint does) until the strip covers size bytes and
    // its pass is idle.
    bool WaitCovered(TPosition size)
    {
        return window.WaitUntil([&] {
            CRecordingDrawing drawing;
            view->OnPaint(drawing);
            CFrameworkLockGuard lock;
            return !Strip().IsFilling() && Strip().Covered() == size;
        });
    }

    // The strip's ticks of the last paint: colour by pixel row.
    std::map<int, TColor> Ticks()
    {
        CRecordingDrawing drawing;
        view->OnPaint(drawing);
        const TRect strip = Strip().Rect();
        std::map<int, TColor> ticks;
        for (const auto& op : drawing.ops)
            if (op.op == CRecordingDrawing::EOp::eFill && op.rect.left > strip.left && op.rect.right < strip.right &&
                op.rect.Height() == 1)
                ticks[op.rect.top] = op.color;
        return ticks;
    }

    int RowOf(TPosition pos, TPosition size) { return CViewOverviewStrip::RowOf(pos, size, kRow * kRows); }

    CFakeFindBox box;
    SearchTesting::CFakeMessageBar bar;
    std::filesystem::path path;
};

TEST_F(OverviewStripTest, TicksShowTheHitsOfHighlightsAndTheSearchTextInTheirColours)
{
    constexpr TPosition kSize = 2'000'000;
    std::string bytes = Needles(kSize, {0, 1'000'000});
    bytes.replace(1'500'000, 6, "SEARCH");  // a line of its own
    Open("ticks.log", bytes);
    EXPECT_EQ(Strip().Rect(), (TRect{800 - kStripWidth, 0, 800, kRow * kRows}));
    view->Highlights().Add(L"needle");
    box.text = L"search";
    ASSERT_TRUE(WaitCovered(kSize));
    // A hit is counted in the bin of its last byte; the rows that bin meets show it.
    std::map<int, TColor> expected;
    const auto tick = [&](TPosition hitEnd, TColor color) {
        const int shift = static_cast<int>(Strip().Counts().Shift());
        const TPosition bin = (hitEnd - 1) >> shift << shift;
        for (int row = RowOf(bin, kSize); row <= RowOf(bin + (TPosition{1} << shift) - 1, kSize); ++row)
            expected[row] = color;
    };
    tick(6, CViewHighlight::MarkColor(0));
    tick(1'000'006, CViewHighlight::MarkColor(0));
    tick(1'500'006, CRecordingDrawing::kHighlight);
    EXPECT_EQ(Ticks(), expected);
    EXPECT_EQ(Strip().ToolTipAt(TPoint{795, RowOf(1'000'005, kSize)}), L"1 hit of 'needle'");
    EXPECT_EQ(Strip().ToolTipAt(TPoint{795, 100}), L"No hits here");
    EXPECT_EQ(view->ToolTipAt(TPoint{795, RowOf(1'500'005, kSize)}), L"1 hit of 'search'");
}

TEST_F(OverviewStripTest, ChangedTextsStartThePassOverWithTheNewTexts)
{
    constexpr TPosition kSize = 24'000'000;
    Open("change.log", Needles(kSize, {100, 20'000'000}));
    box.text = L"needle";
    {
        // Held throughout, so that the pass can report nothing before the texts change.
        CFrameworkLockGuard lock;
        CRecordingDrawing drawing;
        view->OnPaint(drawing);
        ASSERT_TRUE(Strip().IsFilling());
        // The user types on while the pass runs: the running pass is dropped for one of the new text.
        box.text = L"xneedle";
        view->OnTimer(CUlkaView::eTimerTitle);
        EXPECT_TRUE(Strip().IsFilling());
        EXPECT_EQ(Strip().Counts().CountIn(0, 0, kSize), 0u);
    }
    ASSERT_TRUE(WaitCovered(kSize));
    CFrameworkLockGuard lock;
    EXPECT_EQ(Strip().Counts().Texts(), 1u);
    EXPECT_EQ(Strip().Counts().CountIn(0, 0, kSize), 0u);  // "xneedle" is nowhere: lines start with it
}

TEST_F(OverviewStripTest, GrowthIsScannedOnAndATruncatedFileIsCountedAgain)
{
    Open("grow.log", Needles(10'000, {500}));
    view->Highlights().Add(L"needle");
    ASSERT_TRUE(WaitCovered(10'000));
    TestSupport::AppendFile(path, Needles(5'000, {4'000}));
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == 15'000; }));
    ASSERT_TRUE(WaitCovered(15'000));
    {
        CFrameworkLockGuard lock;
        EXPECT_EQ(Strip().Counts().CountIn(0, 0, 15'000), 2u);
        EXPECT_EQ(Strip().Counts().CountIn(0, 14'000, 15'000), 1u);
    }
    // The writer starts the file over, shorter: its counts start over too.
    WriteFile(path, Needles(3'000, {100, 1'000, 2'000}));
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == 3'000; }));
    ASSERT_TRUE(WaitCovered(3'000));
    CFrameworkLockGuard lock;
    EXPECT_EQ(Strip().Counts().CountIn(0, 0, 3'000), 3u);
}

TEST_F(OverviewStripTest, BytesWrittenWhileThePassRunsAreScannedAfterIt)
{
    constexpr TPosition kSize = 24'000'000;
    Open("busy.log", Needles(kSize, {50}));
    view->Highlights().Add(L"needle");
    {
        // Held, so that the pass is still running when the writer appends.
        CFrameworkLockGuard lock;
        CRecordingDrawing drawing;
        view->OnPaint(drawing);
        ASSERT_TRUE(Strip().IsFilling());
        TestSupport::AppendFile(path, Needles(1'000, {700}));
    }
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == kSize + 1'000; }));
    ASSERT_TRUE(WaitCovered(kSize + 1'000));
    CFrameworkLockGuard lock;
    EXPECT_EQ(Strip().Counts().CountIn(0, 0, kSize + 1'000), 2u);
    EXPECT_EQ(Strip().Counts().CountIn(0, kSize, kSize + 1'000), 1u);
}

TEST_F(OverviewStripTest, AClickOnTheStripSelectsTheNearestHitAndSaysSoAsFindDoes)
{
    constexpr TPosition kSize = 3'000'000;
    Open("click.log", Needles(kSize, {400'000, 2'600'000}));
    view->Highlights().Add(L"needle");
    ASSERT_TRUE(WaitCovered(kSize));
    // Below the middle: the later hit is nearer.
    EXPECT_TRUE(Strip().OnClick(TPoint{795, RowOf(2'000'000, kSize)}));
    ASSERT_TRUE(window.WaitUntil([&] {
        CFrameworkLockGuard lock;
        return view->Document().Selection().from == 2'600'000;
    }));
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->Document().Selection().to, 2'600'006);
    EXPECT_FALSE(view->Document().IsFollowing());
    // Said as Find says it, with its sign.
    EXPECT_EQ(bar.Text(), L"'needle' was found.");
    EXPECT_EQ(bar.Count(CViewSearch::kFoundBitmap), 1);
    EXPECT_FALSE(Strip().OnClick(TPoint{700, 10})) << "a click beside the strip is the text's";
}

TEST_F(OverviewStripTest, TheViewMenuSwitchHidesTheStripAndStopsItsPass)
{
    EXPECT_TRUE(view->IsCommandChecked(kStripToggle));
    Open("switch.log", Needles(1'000'000, {10}));
    box.text = L"needle";
    view->OnCommand(kStripToggle);
    EXPECT_FALSE(view->IsCommandChecked(kStripToggle));
    EXPECT_EQ((settings.values[{L"Settings", L"ShowOverviewStrip"}]), 0);
    EXPECT_EQ(Strip().Width(), 0);
    CRecordingDrawing drawing;
    view->OnPaint(drawing);
    EXPECT_FALSE(Strip().IsFilling());
    EXPECT_TRUE(Ticks().empty());
}

TEST_F(OverviewStripTest, TheStripsWidthComesFromTheSettings)
{
    settings.values[{L"Settings", L"OverviewStripWidth"}] = 20;
    view = std::make_unique<CUlkaView>(window, settings);
    EXPECT_EQ(view->OverviewStrip().Width(), 20);
}

// Grey ticks where the lines that pass the Hide filters lie: a file whose rows are whole bins
// (the strip's 520 rows of 128 bytes each), a table of filters applied one after another to it
// (each change starts the pass over), and the view's own lines as the witness.
class OverviewStripFiltersTest : public OverviewStripTest {
protected:
    static constexpr TPosition kSize = 520 * 128;

    void SetUp() override
    {
        ResetFilters();
        OverviewStripTest::SetUp();
    }
    void TearDown() override
    {
        OverviewStripTest::TearDown();
        ResetFilters();
    }
    static void ResetFilters()
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
    }

    // Lines of 20 to 300 bytes, each holding one of four words, the file exactly kSize bytes.
    static std::string Lines()
    {
        static const char* const kWords[] = {"alpha", "beta", "gamma", "alllpha7"};
        std::string bytes;
        for (int i = 0; bytes.size() + 400 < kSize; ++i) {
            std::string line = "line " + std::to_string(i) + " " + kWords[(i * 7 + i / 5) % 4] + " ";
            line.append(static_cast<std::size_t>(20 + (i * 37) % 280), '.');
            bytes += line + "\n";
        }
        bytes.append(static_cast<std::size_t>(kSize) - bytes.size() - 1, 'z');
        return bytes + "\n";
    }

    // Paints until the grey ticks' pass has covered the file.
    bool WaitFiltered()
    {
        return window.WaitUntil([&] {
            CRecordingDrawing drawing;
            view->OnPaint(drawing);
            CFrameworkLockGuard lock;
            return !Strip().FilteredLines().IsFilling() && Strip().FilteredLines().Covered() == kSize;
        });
    }

    // The rows of the lines of bytes that pass the filters as they are now.
    static std::map<int, TColor> PassingRows(const std::string& bytes, std::set<TPosition>& starts)
    {
        std::map<int, TColor> rows;
        CFrameworkLockGuard lock;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\n', start);
            const std::string line = bytes.substr(start, end - start);
            if (CFilters::Instance().Accept(std::wstring(line.begin(), line.end()))) {
                starts.insert(static_cast<TPosition>(start));
                rows[CViewOverviewStrip::RowOf(static_cast<TPosition>(start), kSize, kRow * kRows)] =
                    CViewOverviewStrip::kFilteredLineColor;
            }
            start = end + 1;
        }
        return rows;
    }
};

struct TFilterCase {
    const char* name;
    std::vector<std::pair<std::wstring, int>> plain;  // text, type
    std::wstring regex;                                // and an AND expression, when not empty
};

TEST_F(OverviewStripFiltersTest, GreyTicksLieWhereTheLinesThatPassTheFiltersLieAndFollowEveryChange)
{
    const std::string bytes = Lines();
    ASSERT_EQ(static_cast<TPosition>(bytes.size()), kSize);
    Open("filtered.log", bytes);
    const TFilterCase cases[] = {
        {"and", {{L"gamma", CFilters::eAnd}}, L""},
        {"not", {{L"beta", CFilters::eNot}}, L""},
        {"or, or", {{L"alpha", CFilters::eOr}, {L"gamma", CFilters::eOr}}, L""},
        {"and of a selective text", {{L"line 4", CFilters::eAnd}}, L""},
        {"an expression", {}, L"al+pha\\d"},
    };
    for (const TFilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CFrameworkLockGuard lock;
            CFilters& filters = CFilters::Instance();
            filters.RemoveAll();
            for (const auto& [text, type] : c.plain)
                filters.Add(text, type);
            if (!c.regex.empty()) {
                auto compiled = File::CRegexPattern::Compile(c.regex, true, filters.Encoding());
                ASSERT_TRUE(compiled.Ok());
                filters.AddRegex(compiled.pattern, CFilters::eAnd);
            }
            view->Document().ApplyFilters(true);
        }
        ASSERT_TRUE(WaitFiltered());
        ASSERT_TRUE(WaitSettled());
        std::set<TPosition> starts;
        const std::map<int, TColor> expected = PassingRows(bytes, starts);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Ticks(), expected);
        // The lines the view shows are lines the ticks stand for.
        CFrameworkLockGuard lock;
        const File::CLineArray& shown = view->Document().Lines();
        ASSERT_GT(shown.GetCount(), 0);
        for (int i = 0; i < shown.GetCount(); ++i)
            EXPECT_EQ(starts.count(shown[i]->start), 1u) << i;
    }
    // Blur keeps every line on the screen: no grey ticks.
    view->Document().SetFilterMode(CViewDocument::eBlur);
    EXPECT_TRUE(Ticks().empty());
    view->Document().SetFilterMode(CViewDocument::eHide);
    ASSERT_TRUE(WaitFiltered());
    EXPECT_FALSE(Ticks().empty());
}

TEST_F(OverviewStripFiltersTest, GrowthIsJudgedOnAndATruncatedFileStartsOver)
{
    Open("filtered-grow.log", "one keep\ntwo\nthree keep");  // the last line still open
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Add(L"keep", CFilters::eAnd);
        view->Document().ApplyFilters(true);
    }
    const auto waitCovered = [&](TPosition size) {
        return window.WaitUntil([&] {
            CRecordingDrawing drawing;
            view->OnPaint(drawing);
            CFrameworkLockGuard lock;
            return !Strip().FilteredLines().IsFilling() && Strip().FilteredLines().Covered() == size;
        });
    };
    const auto counted = [&] {
        CFrameworkLockGuard lock;
        const File::COverviewCounts& counts = Strip().FilteredLines().Counts();
        return counts.CountIn(0, 0, counts.Capacity());
    };
    ASSERT_TRUE(waitCovered(23));
    EXPECT_EQ(counted(), 2u);
    // The open line goes on (and is counted once), and a line that passes follows.
    TestSupport::AppendFile(path, " still\nfour\nfive keep\n");
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == 45; }));
    ASSERT_TRUE(waitCovered(45));
    EXPECT_EQ(counted(), 3u);
    // Started over, shorter: counted again.
    WriteFile(path, "keep\n");
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == 5; }));
    ASSERT_TRUE(waitCovered(5));
    EXPECT_EQ(counted(), 1u);
}
