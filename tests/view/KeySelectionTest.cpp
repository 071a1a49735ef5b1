// Selection with the keyboard: Shift with the arrows, the page keys and Home/End extends a
// whole-line selection from its anchor and scrolls its moved end into view, also when keys come
// faster than the readers; Ctrl+A takes the whole file. Real files and readers.

#include "ViewFixture.h"

#include "Filters.h"
#include "FrameworkLock.h"

#include <filesystem>

using TestSupport::Wide;
using EKey = CViewInput::EKey;

namespace {

class KeySelection : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        path = MakeLineFile("keys.log", 1000);
        view->Document().OpenFile(Wide(path));
        EXPECT_TRUE(WaitForText(-1, L_(1000)));
        EXPECT_TRUE(WaitSettled());
    }
    void TearDown() override
    {
        ViewFixture::TearDown();
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
    }

    // Where "line n\n" starts in the file.
    static File::TPosition StartOf(int n)
    {
        File::TPosition start = 0;
        for (int i = 1; i < n; ++i)
            start += 6 + File::TPosition(std::to_string(i).size());
        return start;
    }

    void Shift(EKey key, bool ctrl = false, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            view->Input().OnShiftKeyDown(key, ctrl, {});
            ASSERT_TRUE(WaitSettled());
        }
    }

    // The selection as the numbers of its first and last lines, in file order.
    std::pair<int, int> SelectedLines()
    {
        CFrameworkLockGuard lock;
        const TSelection& selection = view->Document().Selection();
        if (!selection.Exists() || !selection.wholeLines)
            return {0, 0};
        int first = 0, last = 0;
        for (int n = 1; n <= 1001; ++n) {
            if (StartOf(n) == selection.from)
                first = n;
            if (StartOf(n) == selection.to)
                last = n - 1;
        }
        return {first, last};
    }

    // The line holding the selection's moved end is held and wholly on the screen.
    bool MovedEndShown()
    {
        CFrameworkLockGuard lock;
        const TSelection& selection = view->Document().Selection();
        const File::TPosition end = selection.backwards ? selection.from : selection.to - 1;
        const int index = view->Document().FindLineIndex(end);
        return index >= 0 && view->GetLineRect(index).top >= 0 &&
               view->GetLineRect(index).bottom <= window.GetClientSize().cy;
    }

    std::filesystem::path path;
};

TEST_F(KeySelection, ShiftArrowsGrowAndShrinkTheSelectionFromItsAnchor)
{
    Shift(EKey::ePageUp);  // no selection: from the bottom line shown a screen up
    EXPECT_EQ(SelectedLines(), std::make_pair(1000 - kRows + 1, 1000));
    view->Document().Select(-1, -1, false);

    Shift(EKey::eDown);  // no selection: the top line shown
    const int top = SelectedLines().first;
    ASSERT_GT(top, 1);
    EXPECT_EQ(SelectedLines().second, top);
    Shift(EKey::eDown, false, 3);
    EXPECT_EQ(SelectedLines(), std::make_pair(top, top + 3));
    Shift(EKey::eUp, false, 5);  // back past the anchor: now above it
    EXPECT_EQ(SelectedLines(), std::make_pair(top - 2, top));
    {
        CFrameworkLockGuard lock;
        EXPECT_TRUE(view->Document().Selection().backwards);
        EXPECT_FALSE(view->Document().IsFollowing());
    }
    EXPECT_TRUE(MovedEndShown());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
}

TEST_F(KeySelection, TheMovedEndIsScrolledIntoViewAlsoWhenKeysComeFasterThanTheReads)
{
    {
        CFrameworkLockGuard lock;
        view->Document().SetFollowing(false);
        view->Document().ShowPosition(StartOf(500));
    }
    ASSERT_TRUE(WaitSettled());
    int bottom;
    {
        CFrameworkLockGuard lock;
        const File::CLine& line = *view->Document().Lines()[view->Document().Lines().GetCount() - 1];
        bottom = std::stoi(line.text.substr(5));
        view->Document().Select(line.start, line.end, true);
    }
    Shift(EKey::eUp, false, 1);
    {
        CFrameworkLockGuard lock;  // the readers cannot deliver between the keys
        for (int i = 0; i < 60; ++i)
            view->Input().OnShiftKeyDown(EKey::eUp, false, {});
    }
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(SelectedLines(), std::make_pair(bottom - 61, bottom));
    EXPECT_TRUE(MovedEndShown());
    EXPECT_TRUE(ScreenIsFullAndContiguous());

    Shift(EKey::ePageDown, false, 3);
    EXPECT_EQ(SelectedLines(), std::make_pair(bottom, bottom + 3 * (kRows - 1) - 61));
    EXPECT_TRUE(MovedEndShown());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
}

TEST_F(KeySelection, ShiftHomeAndEndReachTheFilesEndsAndCtrlASelectsItAll)
{
    const File::TPosition size = File::TPosition(std::filesystem::file_size(path));
    view->Document().Select(StartOf(500), StartOf(501), true);
    view->Document().ShowPosition(StartOf(500));
    ASSERT_TRUE(WaitSettled());

    Shift(EKey::eEnd, true);
    EXPECT_EQ(SelectedLines(), std::make_pair(500, 1000));
    EXPECT_TRUE(MovedEndShown());
    EXPECT_EQ(Texts().back(), L_(1000));
    EXPECT_FALSE(view->Document().IsFollowing());

    Shift(EKey::eHome, true);
    EXPECT_EQ(SelectedLines(), std::make_pair(1, 500));
    EXPECT_TRUE(MovedEndShown());
    EXPECT_TRUE(ScreenIsFullAndContiguous());

    view->Input().SelectAll();
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->Document().Selection().from, 0);
    EXPECT_EQ(view->Document().Selection().to, size);
    EXPECT_TRUE(view->Document().Selection().wholeLines);
}

TEST_F(KeySelection, HiddenLinesArePassedOverOnAndOffTheScreen)
{
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Add(L"line 1", CFilters::eAnd);  // 1, 10..19, 100..199, 1000
        view->Document().ApplyFilters(true);
    }
    ASSERT_TRUE(WaitSettled());
    view->Document().GoToTop();
    ASSERT_TRUE(WaitSettled());
    Shift(EKey::eDown);
    EXPECT_EQ(SelectedLines(), std::make_pair(1, 1));
    Shift(EKey::eDown);  // on the screen: the next line shown
    EXPECT_EQ(SelectedLines(), std::make_pair(1, 10));
    // Off the screen the lines come from the file: up from line 1000 over 200..999.
    view->Document().Select(StartOf(1000), File::TPosition(std::filesystem::file_size(path)), true);
    Shift(EKey::eUp);
    EXPECT_EQ(SelectedLines(), std::make_pair(199, 1000));
    EXPECT_TRUE(MovedEndShown());
}

}  // namespace
