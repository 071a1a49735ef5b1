// Screen composition and vertical movement, through the harness with real files and readers.

#include "ViewFixture.h"

#include <fcntl.h>
#include <unistd.h>

using TestSupport::AppendFile;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

using ViewScrolling = ViewFixture;

TEST_F(ViewScrolling, OpenShowsTheLastScreenBottomAnchoredThenGoToTopShowsLineOneInRowOne)
{
    const auto path = MakeLineFile("hundred.log", 100);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        ASSERT_EQ(view->Document().Lines().GetCount(), kRows);  // the backward read stopped at the top
        EXPECT_EQ(view->Document().Lines()[kRows - 1]->text, L_(100));
        EXPECT_EQ(view->GetLineRect(kRows - 1).bottom, kRow * kRows);
        EXPECT_EQ(view->GetLineRect(0).top, 0);
        EXPECT_EQ(view->Document().RowsToFill(), 0);
        EXPECT_TRUE(view->Document().IsFollowing());
    }
    EXPECT_EQ(window.recentFiles, std::vector<std::wstring>{Wide(path)});
    EXPECT_NE(window.title.find(Wide(path) + L" - "), std::wstring::npos);
    EXPECT_GE(window.focusCount, 1);

    view->Document().GoToTop();
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        ASSERT_EQ(view->Document().Lines().GetCount(), kRows - 1);
        EXPECT_EQ(view->Document().Lines()[0]->text, L_(1));
        EXPECT_EQ(view->GetLineRect(0).top, kRow);  // row 1; row 0 stays empty
        EXPECT_EQ(view->Document().RowsToFill(), 0);
        EXPECT_FALSE(view->Document().IsFollowing());
        EXPECT_FALSE(view->Document().CanScrollUp());
    }
    const auto before = Texts();
    window.ClearRecords();
    view->Document().GoToTop();
    EXPECT_FALSE(view->Document().IsReadingForward());
    EXPECT_EQ(window.invalidateAllCount, 0);
    EXPECT_EQ(Texts(), before);
}

TEST_F(ViewScrolling, ShortFileFillsTheBottomRowsAndHomeDoesNothing)
{
    view->Document().OpenFile(Wide(MakeLineFile("ten.log", 10)));
    ASSERT_TRUE(WaitForText(0, L_(1)));
    ASSERT_TRUE(WaitSettled());
    CFrameworkLockGuard lock;
    ASSERT_EQ(view->Document().Lines().GetCount(), 10);
    EXPECT_EQ(view->GetLineRect(0).top, kRow * (kRows - 10));
    view->Document().GoToTop();
    EXPECT_FALSE(view->Document().IsReadingForward());
    EXPECT_EQ(view->Document().Lines().GetCount(), 10);
    EXPECT_FALSE(view->Document().CanScrollUp());
    EXPECT_FALSE(view->Document().CanScrollDown());
}

TEST_F(ViewScrolling, ASecondLineDownBeforeTheReaderDeliveredMovesToo)
{
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitSettled());
    view->Document().GoToTop();
    ASSERT_TRUE(WaitSettled());
    window.ClearRecords();
    {
        // One hold of the lock: the reader cannot deliver between the two calls.
        CFrameworkLockGuard lock;
        view->Document().LineDown();
        view->Document().LineDown();
        EXPECT_EQ(view->Document().RowsToFill(), 2);
    }
    EXPECT_EQ(window.scrolls, (std::vector<std::pair<int, int>>(2, {0, -kRow})));
    ASSERT_TRUE(WaitForText(-1, L_(41)));
    ASSERT_TRUE(WaitSettled());
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->Document().RowsToFill(), 0);
    // Home's empty top row and one more: line 1 is the one line kept above the top for a moment.
    EXPECT_EQ(view->GetLineRect(0).top, -kRow);
    EXPECT_EQ(view->Document().Lines()[1]->text, L_(2));
}

TEST_F(ViewScrolling, ThreeLineUpsInARowAllMoveAndTheRowsAboveAreRead)
{
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());
    window.ClearRecords();
    {
        CFrameworkLockGuard lock;
        view->Document().LineUp();
        view->Document().LineUp();
        view->Document().LineUp();
        EXPECT_FALSE(view->Document().IsFollowing());
    }
    EXPECT_EQ(window.scrolls, (std::vector<std::pair<int, int>>(3, {0, kRow})));
    ASSERT_TRUE(WaitForText(0, L_(58)));
    ASSERT_TRUE(WaitSettled());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), size_t(kRows));
    EXPECT_EQ(texts.back(), L_(97));
}

TEST_F(ViewScrolling, PageUpAndPageDownMoveByAScreen)
{
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());
    view->Document().PageUp();  // the former top line becomes the bottom line
    ASSERT_TRUE(WaitForText(0, L_(22)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Texts().back(), L_(61));
    view->Document().PageDown();  // the former bottom line becomes the top line
    ASSERT_TRUE(WaitForText(-1, L_(100)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Texts().front(), L_(61));
}

TEST_F(ViewScrolling, ResizingTallerReadsRowsAboveAndShorterDropsTopLinesKeepingTheBottom)
{
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());

    window.SetClientSize({800, kRow * 60});
    view->OnSize();
    ASSERT_TRUE(WaitForText(0, L_(41)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Texts().size(), 60u);

    // 20.5 rows: 21 screen rows, the top one cut off.
    const int height = kRow * 20 + 6;
    window.SetClientSize({800, height});
    view->OnSize();
    CFrameworkLockGuard lock;
    ASSERT_EQ(view->Document().Lines().GetCount(), 21);
    EXPECT_EQ(view->Document().Lines()[0]->text, L_(80));
    EXPECT_EQ(view->GetLineRect(20).bottom, height);
    EXPECT_EQ(view->GetLineRect(0).top, height - 21 * kRow);
    EXPECT_TRUE(view->Document().CanScrollUp());
}

TEST_F(ViewScrolling, BackwardLineThatReachesTheTopIsKeptPartlyVisibleAndStopsTheRead)
{
    window.SetClientSize({800, kRow * 10 + 5});  // 11 screen rows, row 0 cut off
    view->OnSize();
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(90)));
    ASSERT_TRUE(WaitSettled());
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->Document().Lines().GetCount(), 11);
    EXPECT_LT(view->GetLineRect(0).top, 0);
}

TEST_F(ViewScrolling, ShowPositionPlacesOffScreenResultsTenPercentFromTheEdge)
{
    view->Document().OpenFile(Wide(MakeLineFile("thousand.log", 1000)));
    ASSERT_TRUE(WaitSettled());
    view->Document().LineUp();  // leaves follow mode, as the search does before it shows a hit
    ASSERT_TRUE(WaitSettled());
    // A hit three characters into line 100, above the screen: 40 * 10 / 100 = 4 rows from the bottom.
    const File::TPosition line100 = 9 * 7 + 90 * 8;  // after "line 1\n" .. "line 99\n"
    view->Document().ShowPosition(line100 + 3);
    ASSERT_TRUE(WaitForText(-1, L_(104)));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        const int i = view->Document().FindLineIndex(line100 + 3);
        ASSERT_GE(i, 0);
        EXPECT_EQ(view->Document().Lines()[i]->text, L_(100));
        EXPECT_EQ(view->GetLineRect(i).bottom, kRow * (kRows - 4));
        EXPECT_EQ(view->Document().Lines().GetCount(), kRows);
    }
    // Below the screen: 40 - 4 = 36 rows from the bottom, so row 3.
    const File::TPosition line500 = line100 + 400 * 9;  // lines 100..499 are 9 bytes each
    view->Document().ShowPosition(line500 + 2);
    ASSERT_TRUE(WaitForText(-1, L_(536)));
    ASSERT_TRUE(WaitSettled());
    CFrameworkLockGuard lock;
    const int i = view->Document().FindLineIndex(line500 + 2);
    ASSERT_GE(i, 0);
    EXPECT_EQ(view->Document().Lines()[i]->text, L_(500));
    EXPECT_EQ(view->GetLineRect(i).top, kRow * 3);
}

TEST_F(ViewScrolling, ShowPositionCentresWhenAskedOnAndOffTheScreen)
{
    settings.SetInt(L"Settings", L"KeepSearchResultsCentered", 1);
    view = std::make_unique<CUlkaView>(window, settings);
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(0, L_(61)));
    ASSERT_TRUE(WaitSettled());
    // On the screen in row 5 (line 66): moved up toward the middle row 20 by 15 LineUps.
    const File::TPosition line66 = 9 * 7 + 56 * 8;
    view->Document().ShowPosition(line66 + 1);
    ASSERT_TRUE(WaitForText(0, L_(46)));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        const int i = view->Document().FindLineIndex(line66 + 1);
        ASSERT_GE(i, 0);
        EXPECT_EQ(view->GetLineRect(i).top, 20 * kRow);
    }
    // Off the screen: S - S * 50 / 100 = 20 rows above the bottom.
    const File::TPosition line25 = 9 * 7 + 15 * 8;
    view->Document().ShowPosition(line25 + 2);
    ASSERT_TRUE(WaitForText(-1, L_(45)));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        const int i = view->Document().FindLineIndex(line25 + 2);
        ASSERT_GE(i, 0);
        EXPECT_EQ(view->GetLineRect(i).bottom, kRow * (kRows - 20));
    }
    // Too near the file's start to be centred: the file's first line goes to the top row and
    // the screen fills below it.
    const File::TPosition line5 = 4 * 7;
    view->Document().ShowPosition(line5 + 2);
    ASSERT_TRUE(WaitForText(-1, L_(40)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
    CFrameworkLockGuard lock;
    const int i = view->Document().FindLineIndex(line5 + 2);
    ASSERT_GE(i, 0);
    EXPECT_EQ(view->GetLineRect(i).top, kRow * 4);
}

// A 6 GiB sparse file with lines only around its middle and at its end.
TEST_F(ViewScrolling, ThumbAtHalfOfASixGigabyteFileComposesAroundThreeGigabytes)
{
    const File::TPosition size = File::TPosition(6) << 30;
    const File::TPosition middle = size / 2;
    const auto path = dir / "sparse.trc";
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        std::string lines;
        for (int i = 0; i < 2000; ++i)
            lines += "0123456789 middle line\n";  // 23 bytes
        ASSERT_EQ(::pwrite(fd, lines.data(), lines.size(), middle - 23 * 1000 + 5), ssize_t(lines.size()));
        std::string tail = "\n";
        for (int i = 0; i < 99; ++i)
            tail += "tail line\n";
        tail += "last line\n";
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size - File::TPosition(tail.size())), ssize_t(tail.size()));
        ::close(fd);
    }
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L"last line"));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == size; }));

    {
        // Held across the call: the readers it starts may fill the rows before a later look.
        CFrameworkLockGuard lock;
        view->Input().OnVScroll(CViewInput::EScrollAction::eThumbTrack, 5000);
        EXPECT_EQ(view->Document().RowsToFill(), kRows / 2);
        EXPECT_FALSE(view->Document().IsFollowing());
    }
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().Lines().GetCount() == kRows && view->Document().RowsToFill() == 0; }));
    ASSERT_TRUE(WaitSettled());
    TestSupport::CRecordingDrawing drawing;
    view->OnPaint(drawing);
    CFrameworkLockGuard lock;
    EXPECT_LT(view->Document().Lines()[19]->start, middle);
    EXPECT_GE(view->Document().Lines()[20]->start, middle);
    EXPECT_LE(view->Document().Lines()[19]->end, middle + 23);
    EXPECT_NEAR(window.vertical.pos, 5000, 1);
    EXPECT_EQ(window.vertical.max, CUlkaView::kScrollRange);
}

TEST_F(ViewScrolling, ThumbSitsAtTheEndsAtTheEndsAndAtZeroWhenTheWholeFileShows)
{
    TestSupport::CRecordingDrawing drawing;
    view->Document().OpenFile(Wide(MakeLineFile("ten.log", 10)));
    ASSERT_TRUE(WaitForText(0, L_(1)));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().KnownFileSize() == 71; }));
    view->OnPaint(drawing);
    EXPECT_EQ(window.vertical.pos, 0);

    const auto thousand = MakeLineFile("thousand.log", 1000);
    view->Document().OpenFile(Wide(thousand));
    ASSERT_TRUE(WaitForText(-1, L_(1000)));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(window.WaitUntil(
        [&] { return view->Document().KnownFileSize() == File::TPosition(std::filesystem::file_size(thousand)); }));
    view->OnPaint(drawing);
    EXPECT_EQ(window.vertical.pos, CUlkaView::kScrollRange);

    view->Input().OnVScroll(CViewInput::EScrollAction::eThumbTrack, 0);  // GoToTop
    ASSERT_TRUE(WaitForText(0, L_(1)));
    ASSERT_TRUE(WaitSettled());
    view->OnPaint(drawing);
    EXPECT_EQ(window.vertical.pos, 0);

    view->Input().OnVScroll(CViewInput::EScrollAction::eThumbTrack, CUlkaView::kScrollRange);  // GoToEnd
    ASSERT_TRUE(WaitForText(-1, L_(1000)));
    ASSERT_TRUE(WaitSettled());
    CFrameworkLockGuard lock;
    EXPECT_TRUE(view->Document().IsFollowing());
}

TEST_F(ViewScrolling, FollowModeAppendsWhileTheFileGrowsAndThrottlesRepaints)
{
    const auto path = MakeLineFile("growing.log", 50);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L_(50)));
    ASSERT_TRUE(WaitSettled());
    window.ClearRecords();
    std::string more;
    for (int i = 51; i <= 20000; ++i)
        more += "line " + std::to_string(i) + "\n";
    AppendFile(path, more.substr(0, more.size() / 2));
    AppendFile(path, more.substr(more.size() / 2));
    ASSERT_TRUE(WaitForText(-1, L_(20000)));
    ASSERT_TRUE(WaitSettled());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), size_t(kRows));
    EXPECT_EQ(texts.front(), L_(20000 - kRows + 1));
    EXPECT_LT(window.invalidateAllCount, 1000);  // at most one full repaint per 100 ms
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->GetLineRect(kRows - 1).bottom, kRow * kRows);
}

// A writer far faster than the screen: megabytes at a time while the view follows. The screen
// goes on a little before each new end instead of reading through everything in between, and is
// full and contiguous at the end, however long the new lines are.
TEST_F(ViewScrolling, FollowingMegabytesAtATimeKeepsAFullContiguousScreenAtTheEnd)
{
    const auto path = MakeLineFile("fast.log", 100);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L_(100)));
    ASSERT_TRUE(WaitSettled());
    const struct {
        int lineLength;  // of the appended lines, end of line not counted
        int count;
    } bursts[] = {{40, 60000}, {3000, 1200}, {40, 100000}};
    int n = 100;
    for (const auto& burst : bursts) {
        std::string more;
        for (int i = 0; i < burst.count; ++i) {
            const std::string head = "line " + std::to_string(++n) + " ";
            more += head + std::string(std::size_t(std::max<int>(0, burst.lineLength - int(head.size()))), 'x') + "\n";
        }
        AppendFile(path, more);
        const std::string last = "line " + std::to_string(n) + " ";
        ASSERT_TRUE(window.WaitUntil([&] {
            const auto& lines = view->Document().Lines();
            return !lines.IsEmpty() && lines[lines.GetCount() - 1]->text.rfind(std::wstring(last.begin(), last.end()), 0) == 0 &&
                   !view->Document().IsReadingBackward() && !view->Document().IsReadingForward();
        })) << burst.lineLength;
        EXPECT_TRUE(ScreenIsFullAndContiguous()) << burst.lineLength;
        EXPECT_TRUE(view->Document().IsFollowing());
    }
}

TEST_F(ViewScrolling, MissingFileFillsInWhenItAppearsAndReloadsItsEndWhenItShrinksOrVanishes)
{
    const auto path = dir / "later.log";
    view->Document().OpenFile(Wide(path));
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(window.recentFiles.empty());
    // The monitor took its first look in OpenFile, when the file was missing: the file appearing
    // is growth, which brings its lines. The next growth comes once they are read: growth that
    // comes while the first read from the end is still under way is not read on.
    WriteFile(path, "first\n");
    ASSERT_TRUE(WaitForText(-1, L"first"));
    ASSERT_TRUE(WaitSettled());
    AppendFile(path, "second\n");
    ASSERT_TRUE(WaitForText(-1, L"second"));

    WriteFile(path, "short\n");  // shrinks
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().Lines().GetCount() == 1 && view->Document().Lines()[0]->text == L"short"; }));

    std::filesystem::remove(path);
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().Lines().IsEmpty() && view->Document().KnownFileSize() == 0; }));
    WriteFile(path, "back again\n");
    ASSERT_TRUE(WaitForText(-1, L"back again"));
}

// Windows and files at their limits: no crash, no hang, one screen held.
TEST_F(ViewScrolling, DegenerateWindowsAndFilesStayBounded)
{
    window.SetClientSize({0, 5});  // no width, shorter than a row
    view->OnSize();
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitForText(-1, L_(100)));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        EXPECT_EQ(view->GetScreenLines(), 1);
        EXPECT_EQ(view->Document().Lines().GetCount(), 1);
    }
    view->Document().LineUp();
    view->Document().PageUp();
    view->Document().LineDown();
    view->Document().PageDown();
    TestSupport::CRecordingDrawing drawing;
    view->OnPaint(drawing);
    ASSERT_TRUE(WaitSettled());

    window.SetClientSize({800, kRow * kRows});
    view->OnSize();
    view->Document().OpenFile(Wide(MakeLineFile("one.log", 1, false)));
    ASSERT_TRUE(WaitForText(-1, L_(1)));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        EXPECT_EQ(view->Document().Lines().GetCount(), 1);
        EXPECT_EQ(view->Document().Lines()[0]->end, 6);
    }

    // One line of 20 MB without end of line: held whole, painted in a few chunks only.
    const auto big = dir / "big.log";
    WriteFile(big, std::string(20 << 20, 'x'));
    view->Document().OpenFile(Wide(big));
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().Lines().GetCount() == 1; }));
    ASSERT_TRUE(WaitSettled());
    TestSupport::CRecordingDrawing bigDrawing;
    view->OnPaint(bigDrawing);
    EXPECT_LT(bigDrawing.measureCount, 10);
    EXPECT_EQ(bigDrawing.Texts().size(), 1u);
}

}  // namespace
