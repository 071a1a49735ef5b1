// Marked lines in the view, on real files and the settings map: marks come back when the file is
// opened again in a new view, F2 and Shift+F2 walk them and wrap with a word, a replaced file drops
// the marks that no longer match (when it opens again, and while it is open: truncated or
// renamed over), a selection marks each line it touches, Copy Marked Lines gives
// the lines in file order, and a marked row shows its bar in the margin.

#include "ViewFixture.h"

#include "FrameworkLock.h"
#include "RecordingMessageBar.h"
#include "ViewMarks.h"

using TestSupport::Wide;
using File::TPosition;
using namespace Ulka::Commands;

namespace {

// Where line n of MakeLineFile starts ("line 1\n" is 7 bytes, "line 10\n" 8), for n below 100.
TPosition StartOfLine(int n) { return n <= 9 ? 7 * (n - 1) : 63 + 8 * (n - 10); }
TPosition EndOfLine(int n) { return StartOfLine(n + 1); }

class Marks : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
    }
    void TearDown() override
    {
        view->SetMessageBar(nullptr);
        ViewFixture::TearDown();
    }

    void Open(const std::filesystem::path& path)
    {
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitSettled());
    }
    // The view is closed and another one opens the file, as after a restart.
    void Reopen(const std::filesystem::path& path)
    {
        view->SetMessageBar(nullptr);
        view.reset();
        view = std::make_unique<CUlkaView>(window, settings);
        view->SetMessageBar(&bar);
        Open(path);
    }
    void MarkLine(int n)
    {
        view->Document().Select(StartOfLine(n), EndOfLine(n), true);
        view->OnCommand(ID_EDIT_TOGGLE_MARK);
    }
    TPosition SelectedFrom()
    {
        CFrameworkLockGuard lock;
        return view->Document().Selection().from;
    }
    std::vector<TPosition> Marked() { return view->Marks().Positions(); }
    // A file of six lines, nothing stored for any file before.
    std::filesystem::path OpenWithLinesTwoAndFiveMarked(const std::string& name)
    {
        settings.strings.clear();
        const auto path = MakeLineFile(name, 6);
        Open(path);
        MarkLine(2);
        MarkLine(5);
        return path;
    }
    std::wstring LastMessage()
    {
        std::lock_guard l(bar.m);
        return bar.texts.empty() ? std::wstring() : bar.texts.back();
    }

    CRecordingMessageBar bar;
};

TEST_F(Marks, ComeBackWhenTheFileOpensAgainAndF2WalksThemWrappingWithAWord)
{
    const auto path = MakeLineFile("walk.log", 99);
    Open(path);
    for (int n : {50, 3, 90})
        MarkLine(n);
    const std::vector<TPosition> marked = {StartOfLine(3), StartOfLine(50), StartOfLine(90)};
    ASSERT_EQ(Marked(), marked);

    Reopen(path);
    ASSERT_EQ(Marked(), marked);
    EXPECT_TRUE(view->Commands().State(ID_EDIT_MARKS).enabled);

    // Without a selection F2 starts at the file's start, then goes from mark to mark.
    const struct {
        unsigned command;
        int line;
        const wchar_t* said;  // null: no word about wrapping
    } steps[] = {
        {ID_EDIT_NEXT_MARK, 3, nullptr},
        {ID_EDIT_NEXT_MARK, 50, nullptr},
        {ID_EDIT_NEXT_MARK, 90, nullptr},
        {ID_EDIT_NEXT_MARK, 3, CViewMarks::kWrappedToFirst},
        {ID_EDIT_PREVIOUS_MARK, 90, CViewMarks::kWrappedToLast},
        {ID_EDIT_PREVIOUS_MARK, 50, nullptr},
    };
    for (const auto& step : steps) {
        const std::size_t before = bar.Count();
        view->OnCommand(int(step.command));
        EXPECT_EQ(SelectedFrom(), StartOfLine(step.line)) << "going to line " << step.line;
        if (step.said)
            EXPECT_TRUE(bar.Said(step.said, before)) << "going to line " << step.line;
        else
            EXPECT_EQ(bar.Count(), before) << "going to line " << step.line << " said " << LastMessage();
        // The mark's line comes onto the screen, selected whole.
        ASSERT_TRUE(window.WaitUntil([&] {
            CFrameworkLockGuard lock;
            return view->Document().FindLineIndex(StartOfLine(step.line)) >= 0;
        }));
        CFrameworkLockGuard lock;
        EXPECT_TRUE(view->Document().Selection().wholeLines);
        EXPECT_EQ(view->Document().Selection().to, EndOfLine(step.line));
    }
}

TEST_F(Marks, WithoutAnyMarkF2SaysHowToMakeOne)
{
    Open(MakeLineFile("none.log", 5));
    view->OnCommand(ID_EDIT_NEXT_MARK);
    EXPECT_EQ(LastMessage(), CViewMarks::kNoMarks);
    view->OnCommand(ID_EDIT_PREVIOUS_MARK);
    EXPECT_EQ(LastMessage(), CViewMarks::kNoMarks);
    EXPECT_FALSE(view->Commands().State(ID_EDIT_MARKS).enabled);
    EXPECT_FALSE(view->Commands().State(ID_EDIT_COPY_MARKED_LINES).enabled);
    // Nothing selected: nothing to mark, and the bar says why.
    view->OnCommand(ID_EDIT_TOGGLE_MARK);
    EXPECT_EQ(LastMessage(), CViewMarks::kNothingSelected);
    EXPECT_TRUE(Marked().empty());
}

TEST_F(Marks, AReplacedFileDropsTheMarksWhoseLinesChangedAndSaysHowMany)
{
    const struct {
        const char* name;
        std::string replacement;  // the file's new bytes
        std::vector<TPosition> kept;
        std::size_t dropped;
    } rows[] = {
        // Other first bytes in every line, the same positions.
        {"every line other", "LINE 1\nLINE 2\nLINE 3\nLINE 4\nLINE 5\nLINE 6\n", {}, 2},
        {"the later line other", "line 1\nline 2\nline 3\nline 4\nLINE 5\nline 6\n", {StartOfLine(2)}, 1},
        // Line 2's bytes are still at its position, but it no longer starts a line.
        {"the first two lines joined", "line 1Xline 2\nline 3\nline 4\nline 5\nline 6\n", {StartOfLine(5)}, 1},
        {"a shorter file", "line 1\nline 2\n", {StartOfLine(2)}, 1},
        {"nothing changed", "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n", {StartOfLine(2), StartOfLine(5)}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = OpenWithLinesTwoAndFiveMarked("replaced.log");
        TestSupport::WriteFile(path, row.replacement);
        const std::size_t before = bar.Count();
        Reopen(path);
        EXPECT_EQ(Marked(), row.kept);
        if (row.dropped > 0)
            EXPECT_TRUE(bar.Said(CViewMarks::DroppedText(row.dropped), before)) << LastMessage();
        else
            EXPECT_FALSE(bar.Said(CViewMarks::DroppedText(2), before) || bar.Said(CViewMarks::DroppedText(1), before));
        // What was dropped is gone from the settings too: it is not told again.
        const std::size_t again = bar.Count();
        Reopen(path);
        EXPECT_EQ(Marked(), row.kept);
        EXPECT_FALSE(bar.Said(CViewMarks::DroppedText(1), again) || bar.Said(CViewMarks::DroppedText(2), again));
    }
}

// The open file changes under the view: truncated and written again in place, or replaced by a
// rename. The marks are checked then, without waiting for the file to be opened again.
TEST_F(Marks, WhileTheFileIsOpenATruncatedOrReplacedFileDropsTheMarksWhoseLinesChanged)
{
    const struct {
        const char* name;
        bool rename;              // the new bytes come in another file renamed over the path
        std::string replacement;  // the file's new bytes
        std::vector<TPosition> kept;
        std::size_t dropped;
    } rows[] = {
        {"truncated below the later mark", false, "line 1\nline 2\nline 3\n", {StartOfLine(2)}, 1},
        {"truncated and written again, other bytes", false, "LINE 1\nLINE 2\nline 3\nline 4\nline 5\n", {StartOfLine(5)}, 1},
        {"truncated to nothing", false, "", {}, 2},
        {"replaced by a rename, the later line other", true, "line 1\nline 2\nline 3\nline 4\nLINE 5\nline 6\nline 7\n",
         {StartOfLine(2)}, 1},
        {"replaced by a rename, the same lines", true, "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline 7\n",
         {StartOfLine(2), StartOfLine(5)}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = OpenWithLinesTwoAndFiveMarked("changed.log");
        const std::size_t before = bar.Count();
        if (row.rename) {
            const auto other = dir / "changed.log.new";
            TestSupport::WriteFile(other, row.replacement);
            std::filesystem::rename(other, path);
        } else {
            TestSupport::WriteFile(path, row.replacement);
        }
        // The view has met the change (it watches the new file at its size), and the marks were
        // checked against it.
        ASSERT_TRUE(window.WaitUntil([&] {
            CFrameworkLockGuard lock;
            return view->Document().KnownFileSize() == TPosition(row.replacement.size()) &&
                   view->Document().WatchedIdentity() == File::StatusOf(Wide(path)).identity &&
                   (row.dropped == 0 || bar.Said(CViewMarks::DroppedText(row.dropped), before));
        })) << LastMessage();
        EXPECT_EQ(Marked(), row.kept);
        // What was dropped is gone from the settings too: opened again, nothing more is said.
        const std::size_t again = bar.Count();
        Reopen(path);
        EXPECT_EQ(Marked(), row.kept);
        EXPECT_FALSE(bar.Said(CViewMarks::DroppedText(1), again) || bar.Said(CViewMarks::DroppedText(2), again));
    }
}

TEST_F(Marks, ASelectionMarksEveryLineItTouchesAndASecondToggleClearsThem)
{
    const auto path = MakeLineFile("lines.log", 20);
    Open(path);
    const struct {
        const char* name;
        TPosition from, to;
        bool wholeLines;
        std::vector<int> lines;
    } rows[] = {
        {"characters from inside line 3 to inside line 6", StartOfLine(3) + 2, StartOfLine(6) + 3, false, {3, 4, 5, 6}},
        {"whole lines 3 to 5, ending at line 6's start", StartOfLine(3), StartOfLine(6), true, {3, 4, 5}},
        {"an empty selection inside line 7", StartOfLine(7) + 1, StartOfLine(7) + 1, false, {7}},
        {"backwards over the file's start", StartOfLine(2) + 1, 0, false, {1, 2}},
        {"the last line, which ends the file", StartOfLine(20), EndOfLine(20), true, {20}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view->Document().SetSelection(row.from, row.to, row.wholeLines);
        view->OnCommand(ID_EDIT_TOGGLE_MARK);
        std::vector<TPosition> expected;
        for (int n : row.lines)
            expected.push_back(StartOfLine(n));
        EXPECT_EQ(Marked(), expected);
        view->OnCommand(ID_EDIT_TOGGLE_MARK);
        EXPECT_TRUE(Marked().empty());
    }
    // A selection partly marked is marked whole, not cleared.
    MarkLine(4);
    view->Document().SetSelection(StartOfLine(3), EndOfLine(5), true);
    view->OnCommand(ID_EDIT_TOGGLE_MARK);
    EXPECT_EQ(Marked(), (std::vector<TPosition>{StartOfLine(3), StartOfLine(4), StartOfLine(5)}));
}

TEST_F(Marks, ASelectionOfMoreLinesThanAFileKeepsIsRefused)
{
    const int count = int(CViewMarks::kMaxMarks) + 10;
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "x\n";
    const auto path = dir / "many.log";
    TestSupport::WriteFile(path, bytes);
    Open(path);
    view->Document().SetSelection(0, TPosition(bytes.size()), true);
    view->OnCommand(ID_EDIT_TOGGLE_MARK);
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(LastMessage(), CViewMarks::TooManyText());
}

TEST_F(Marks, CopyMarkedLinesGivesTheLinesInFileOrderEachEndingWithLineFeed)
{
    // CR LF and a lone CR end lines too; the copy ends each with LF and keeps UTF-8 as it is.
    const std::string bytes = "first\r\nsecond caf\xC3\xA9\rthird\nfourth";
    const auto path = dir / "copy.log";
    TestSupport::WriteFile(path, bytes);
    Open(path);
    const TPosition second = 7, third = 21, fourth = 27;
    for (TPosition start : {fourth, second, third}) {
        view->Document().SetSelection(start, start, false);
        view->OnCommand(ID_EDIT_TOGGLE_MARK);
    }
    std::string text;
    std::wstring why;
    ASSERT_TRUE(view->Marks().MarkedLinesText(text, why)) << std::filesystem::path(why).string();
    EXPECT_EQ(text, "second caf\xC3\xA9\nthird\nfourth\n");
}

TEST_F(Marks, TheListNamesEachMarkByItsStartAndTheHeadOfItsText)
{
    std::string bytes = "short\n" + std::string(200, 'a') + "\n";
    const auto path = dir / "list.log";
    TestSupport::WriteFile(path, bytes);
    Open(path);
    view->Document().SetSelection(0, TPosition(bytes.size()), true);
    view->OnCommand(ID_EDIT_TOGGLE_MARK);
    const auto list = view->Marks().List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].start, 0);
    EXPECT_EQ(list[0].text, L"short");
    EXPECT_EQ(list[1].start, 6);
    EXPECT_EQ(list[1].text.substr(0, CViewMarks::kListedChars), std::wstring(CViewMarks::kListedChars, L'a'));
    EXPECT_LE(list[1].text.size(), CViewMarks::kListedChars + 1);  // the head, and at most the mark of a cut line

    // Going to one from the list selects it.
    view->Marks().GoTo(6);
    EXPECT_EQ(SelectedFrom(), 6);
}

TEST_F(Marks, AMarkedRowHasItsBarInTheMarginWithOrWithoutFilePositions)
{
    const auto path = MakeLineFile("bar.log", 10);
    Open(path);
    MarkLine(10);
    for (bool positions : {false, true}) {
        SCOPED_TRACE(positions ? "positions shown" : "positions off");
        TDisplayOptions options = view->DisplayOptions();
        options.showFilePositions = positions;
        view->SetDisplayOptions(options);
        TestSupport::CRecordingDrawing drawing;
        view->OnPaint(drawing);
        if (positions) {  // the first paint measures the margin
            drawing.ops.clear();
            view->OnPaint(drawing);
        }
        TRect row;
        {
            CFrameworkLockGuard lock;
            row = view->GetLineRect(view->Document().FindLineIndex(StartOfLine(10)));
        }
        int bars = 0;
        for (const auto& op : drawing.ops)
            if (op.op == TestSupport::CRecordingDrawing::EOp::eFill && op.color == CViewPainter::kLineMarkColor) {
                ++bars;
                EXPECT_EQ(op.rect.left, 0);
                EXPECT_GT(op.rect.top, row.top - 1);
                EXPECT_LT(op.rect.bottom, row.bottom + 1);
            }
        EXPECT_EQ(bars, 1);
    }
}

}  // namespace
