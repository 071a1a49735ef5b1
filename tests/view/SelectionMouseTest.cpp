// Selection with the mouse and the file commands, on the fake window (rows of 13 pixels,
// characters 6 pixels wide, text starting at x = 20 + 4) with real files.

#include "ViewFixture.h"
#include "ViewFileCommands.h"
#include "ViewSelection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

class SelectionMouse : public ViewFixture {
protected:
    static constexpr int kTextLeft = 24;

    void SetUp() override
    {
        ViewFixture::SetUp();
        selection = std::make_unique<CViewSelection>(view->Document(), *view, view->Input(), window);
    }
    void TearDown() override
    {
        selection.reset();
        ViewFixture::TearDown();
    }

    // Opens a file with the given lines and waits until the last one is on the bottom row.
    void Open(const std::vector<std::string>& lines)
    {
        std::string bytes;
        for (const auto& line : lines)
            bytes += line + "\n";
        path = dir / "sel.log";
        WriteFile(path, bytes);
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitForText(-1, std::wstring(lines.back().begin(), lines.back().end())));
        ASSERT_TRUE(WaitSettled());
    }

    // A point in the middle of character column `column` of held line `index`.
    TPoint At(int index, int column)
    {
        CFrameworkLockGuard lock;
        const TRect r = view->GetLineRect(index);
        return TPoint{kTextLeft + column * kChar + kChar / 2, (r.top + r.bottom) / 2};
    }
    File::TPosition StartOf(int index)
    {
        CFrameworkLockGuard lock;
        return view->Document().Lines()[index]->start;
    }
    std::pair<File::TPosition, File::TPosition> Selected()
    {
        CFrameworkLockGuard lock;
        return {view->Document().Selection().Start(), view->Document().Selection().End()};
    }
    bool WholeLines()
    {
        CFrameworkLockGuard lock;
        return view->Document().Selection().wholeLines;
    }
    void Click(TPoint p, bool shift = false)
    {
        selection->OnLButtonDown(p, shift);
        selection->OnLButtonUp(p, shift);
    }

    std::filesystem::path path;
    std::unique_ptr<CViewSelection> selection;
};

TEST_F(SelectionMouse, DragSelectsCharactersEitherWayAndEndsFollowMode)
{
    Open({"0123456789abcdefghij", "second line"});
    const int row = view->Document().Lines().GetCount() - 2;
    const File::TPosition s = StartOf(row);
    ASSERT_TRUE(view->Document().IsFollowing());

    // Press on character 5, release with the pointer on the left half of character 12.
    selection->OnLButtonDown(At(row, 5), false);
    const TPoint end{kTextLeft + 12 * kChar - 2, At(row, 12).y};
    EXPECT_TRUE(selection->OnMouseMove(end));
    selection->OnLButtonUp(end, false);
    EXPECT_EQ(Selected(), std::make_pair(s + 5, s + 12));
    EXPECT_FALSE(WholeLines());
    EXPECT_FALSE(view->Document().IsFollowing());
    EXPECT_EQ(selection->GetSelectedText(), L"56789ab");

    // Backwards: same characters, ends stored the other way round.
    selection->OnLButtonDown(TPoint{kTextLeft + 12 * kChar + 1, end.y}, false);
    selection->OnMouseMove(TPoint{kTextLeft + 5 * kChar - 2, end.y});
    selection->OnLButtonUp(TPoint{kTextLeft + 5 * kChar - 2, end.y}, false);
    EXPECT_EQ(Selected(), std::make_pair(s + 12, s + 5));
    EXPECT_EQ(selection->GetSelectedText(), L"56789ab");
    EXPECT_TRUE(CViewFileCommands::CanCopy(view->Document()));
}

TEST_F(SelectionMouse, ClickSelectsTheLineShiftClickExtendsWholeLinesBothWays)
{
    Open({"alpha", "bravo", "charlie", "delta", "echo"});
    const int n = view->Document().Lines().GetCount();
    const int b = n - 4, c = n - 3, e = n - 1;
    File::TPosition ends[5];
    {
        CFrameworkLockGuard lock;
        for (int i = 0; i < 5; ++i)
            ends[i] = view->Document().Lines()[n - 5 + i]->end;
    }
    // A small wobble under 10 pixels is still a click.
    selection->OnLButtonDown(At(c, 2), false);
    selection->OnMouseMove(TPoint{At(c, 2).x + 9, At(c, 2).y});
    selection->OnLButtonUp(At(c, 2), false);
    EXPECT_EQ(Selected(), std::make_pair(StartOf(c), ends[2]));
    EXPECT_TRUE(WholeLines());

    Click(At(e, 0), true);  // below the anchor
    EXPECT_EQ(Selected(), std::make_pair(StartOf(c), ends[4]));
    Click(At(b, 0), true);  // above the anchor
    EXPECT_EQ(Selected(), std::make_pair(ends[2], StartOf(b)));
    EXPECT_TRUE(WholeLines());

    // A click on an empty row (above a short file) clears the selection.
    Click(TPoint{100, 2});
    EXPECT_EQ(Selected(), std::make_pair(File::TPosition(-1), File::TPosition(-1)));
    EXPECT_FALSE(CViewFileCommands::CanCopy(view->Document()));
}

TEST_F(SelectionMouse, DoubleClickSelectsAWordAndKeepsDoubleColonsInIt)
{
    Open({"call Queue::Push(item) now"});
    const int row = view->Document().Lines().GetCount() - 1;
    const File::TPosition s = StartOf(row);
    const struct {
        int column;
        const wchar_t* word;
    } cases[] = {
        {13, L"Push"},          // in "Push"
        {19, L"item"},          // in "item"
        {10, L"Queue::Push"},   // on the first colon
        {11, L"Queue::Push"},   // on the second colon
        {-3, L"call Queue::Push(item) now"},  // left of the text: the whole line
        {40, L"now"},           // right of the text: the last word
        {4, L"call"},           // on the blank after "call": the word before it
    };
    for (const auto& c : cases) {
        const TPoint p{kTextLeft + c.column * kChar + (c.column < 0 ? -kChar / 2 : kChar / 2), At(row, 0).y};
        selection->OnLButtonDblClk(p);
        EXPECT_EQ(selection->GetSelectedText(), c.word) << c.column;
        EXPECT_EQ(std::min(Selected().first, Selected().second) >= s, true);
    }
}

TEST_F(SelectionMouse, DragAboveTheWindowExtendsToLineZeroAndStartsTheUpTimer)
{
    Open({"one", "two", "three"});
    const int n = view->Document().Lines().GetCount();
    selection->OnLButtonDown(At(n - 1, 2), false);
    // 30 pixels above the client area: 2 rows of 13 per tick.
    EXPECT_TRUE(selection->OnMouseMove(TPoint{kTextLeft + 1, -30}));
    EXPECT_TRUE(selection->IsVScrollTimerRunning());
    EXPECT_EQ(window.timers.count(CUlkaView::eTimerAutoUp), 1u);
    EXPECT_EQ(selection->AutoScrollStepsV(), 2);
    EXPECT_EQ(Selected().second, StartOf(0));
    // Crossing below keeps the one timer of the axis.
    selection->OnMouseMove(TPoint{kTextLeft + 1, kRow * kRows + 5});
    EXPECT_EQ(window.timers.count(CUlkaView::eTimerAutoDown), 0u);
    selection->OnLButtonUp(TPoint{kTextLeft + 1, 5}, false);
    EXPECT_FALSE(selection->IsVScrollTimerRunning());
    EXPECT_TRUE(window.timers.empty() || window.timers.count(CUlkaView::eTimerAutoUp) == 0);
}

TEST_F(SelectionMouse, DeleteRemovesAnOpenFileAndReportsAFailureAfterTenAttempts)
{
    Open({"to be deleted"});
    ASSERT_TRUE(window.WaitUntil([&] { return CViewFileCommands::CanDelete(view->Document()); }));
    // Another process holding the file open does not keep it on Linux.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(CViewFileCommands::Delete(view->Document()));
    ::close(fd);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(Texts().empty());

    // Nothing left to delete: every attempt fails and the view keeps what it shows.
    EXPECT_FALSE(CViewFileCommands::Delete(view->Document()));
}

TEST_F(SelectionMouse, DeleteInAFolderWithoutWritePermissionFailsAndKeepsTheLines)
{
    Open({"kept"});
    const auto before = Texts();
    ::chmod(path.c_str(), 0644);
    ::chmod(dir.Path().c_str(), 0555);
    // Root may delete in any folder: the attempt is made as an ordinary user (nobody), who can
    // still read the file.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    const bool deleted = CViewFileCommands::Delete(view->Document());
    if (asRoot) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(Texts(), before);
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace

namespace {

// In UTF-8 a tab reaches its stop and a wide character takes two columns: the mouse selects the
// bytes of the characters drawn under it, whichever cell of a character it meets.
TEST_F(SelectionMouse, TheMouseSelectsTheBytesOfTheCharactersUnderItAcrossTabsAndWideCharacters)
{
    TDisplayOptions options = view->DisplayOptions();
    options.encoding = EEncodingChoice::eAutomatic;
    view->SetDisplayOptions(options);
    // Bytes: x 0, TAB 1, 日 2-4, 本 5-7, space 8, z 9. Columns: x 0, TAB 1-7, 日 8-9, 本 10-11, z 13.
    Open({"x\t\xE6\x97\xA5\xE6\x9C\xAC z", "end"});
    const int row = view->Document().Lines().GetCount() - 2;
    const File::TPosition s = StartOf(row);
    struct Case {
        const char* name;
        int fromColumn, toColumn;  // pressed in the middle of one cell, released in another's (a
                                   // release in a character's first cell ends before it)
        File::TPosition from, to;
    };
    const Case cases[] = {
        {"both cells of both wide characters", 8, 11, 2, 8},
        {"from the second cell of the first to the space", 9, 12, 2, 8},
        {"from inside the tab to the second cell of the first", 4, 9, 1, 5},
        {"from the second cell of the second to the line's end", 11, 14, 5, 10},
    };
    for (const Case& c : cases) {
        selection->OnLButtonDown(At(row, c.fromColumn), false);
        selection->OnMouseMove(At(row, c.toColumn));
        selection->OnLButtonUp(At(row, c.toColumn), false);
        EXPECT_EQ(Selected(), std::make_pair(s + c.from, s + c.to)) << c.name;
    }
    // A double click on a wide character selects the word of them.
    selection->OnLButtonDblClk(At(row, 9));
    EXPECT_EQ(Selected(), std::make_pair(s + 2, s + 8));
}

}  // namespace
