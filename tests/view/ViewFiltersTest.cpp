// The view under filters: Hide drops rejected lines as they arrive and composes the screen again
// wherever it stands, Blur only greys, and the filter commands keep their enable rules and marks.

#include "ViewFixture.h"

#include "Filters.h"
#include "FrameworkLock.h"
#include "ViewCommands.h"
#include "ViewFilters.h"

#include <fstream>

using namespace Ulka::Commands;
using TestSupport::Wide;

namespace {

class ViewFilters : public ViewFixture {
protected:
    void SetUp() override
    {
        ResetFilters();
        ViewFixture::SetUp();
    }
    void TearDown() override
    {
        ViewFixture::TearDown();
        ResetFilters();
    }
    static void ResetFilters()
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
    }

    // "line N" for N = 1..count, and " keep" after every tenth.
    std::filesystem::path MakeKeepFile(int count)
    {
        std::string bytes;
        for (int i = 1; i <= count; ++i)
            bytes += "line " + std::to_string(i) + (i % 10 == 0 ? " keep\n" : "\n");
        const auto path = dir / "keep.log";
        TestSupport::WriteFile(path, bytes);
        return path;
    }

    void AddFilter(const std::wstring& text, int type)
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Add(text, type);
        view->Document().ApplyFilters(true);
    }

    // Every held line holds text, and the screen is full.
    ::testing::AssertionResult OnlyLinesWith(const std::wstring& text)
    {
        for (const auto& line : Texts())
            if (line.find(text) == std::wstring::npos)
                return ::testing::AssertionFailure() << "held: " << std::string(line.begin(), line.end());
        CFrameworkLockGuard lock;
        if (view->Document().Lines().GetCount() < kRows - 1)
            return ::testing::AssertionFailure() << view->Document().Lines().GetCount() << " lines held";
        return ::testing::AssertionSuccess();
    }

    bool Query(unsigned id, TCommandState& state) { return view->Commands().Query(id, state); }
};

// Hide composes the screen again in each of its three places: from the end while following,
// around the selection's first line (which keeps its row), and at the thumb's place otherwise.
TEST_F(ViewFilters, HideComposesAgainFromTheEndAroundTheSelectionOrAtTheThumb)
{
    const auto path = MakeKeepFile(3000);
    const File::TPosition size = File::TPosition(std::filesystem::file_size(path));
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L"line 3000 keep"));
    ASSERT_TRUE(WaitSettled());

    // Following: the end of the file, every line a kept one.
    AddFilter(L"KEEP", CFilters::eAnd);
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(OnlyLinesWith(L"keep"));
    EXPECT_EQ(Texts().back(), L"line 3000 keep");
    EXPECT_TRUE(view->Document().IsFollowing());

    // At the thumb: the middle of the file, without following.
    {
        CFrameworkLockGuard lock;
        view->Filters().SwitchOnOrOff();  // off: the whole file again
    }
    ASSERT_TRUE(WaitSettled());
    view->Document().GoToFraction(0.5);
    ASSERT_TRUE(WaitSettled());
    view->UpdateScrollBars();
    ASSERT_FALSE(view->Document().IsFollowing());
    {
        CFrameworkLockGuard lock;
        view->Filters().SwitchOnOrOff();  // on again
    }
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(OnlyLinesWith(L"keep"));
    {
        CFrameworkLockGuard lock;
        const File::TPosition middle = view->Document().Lines()[view->Document().Lines().GetCount() / 2]->start;
        EXPECT_GT(middle, size * 3 / 10);
        EXPECT_LT(middle, size * 7 / 10);
    }

    // Around the selection: a selected line that passes keeps its row; a selected line that the
    // filters now drop is not shown, and the first line after it that passes takes its row.
    for (const bool selectKept : {true, false}) {
        {
            CFrameworkLockGuard lock;
            view->Filters().SwitchOnOrOff();  // off
        }
        ASSERT_TRUE(WaitSettled());
        TRect rowBefore;
        std::wstring selected;
        File::TPosition selectedEnd = 0;
        {
            CFrameworkLockGuard lock;
            int index = 12;
            while ((view->Document().Lines()[index]->text.find(L"keep") != std::wstring::npos) != selectKept)
                ++index;
            const File::CLine& line = *view->Document().Lines()[index];
            selected = line.text;
            selectedEnd = line.end;
            rowBefore = view->GetLineRect(index);
            view->Document().Select(line.start, line.end, true);
        }
        {
            CFrameworkLockGuard lock;
            view->Filters().SwitchOnOrOff();  // on
        }
        ASSERT_TRUE(WaitSettled());
        EXPECT_TRUE(OnlyLinesWith(L"keep")) << (selectKept ? "kept" : "dropped") << " selection";
        CFrameworkLockGuard lock;
        const int index = view->Document().FindLineIndex(view->Document().Selection().from);
        if (selectKept) {
            ASSERT_GE(index, 0);
            EXPECT_EQ(view->Document().Lines()[index]->text, selected);
            EXPECT_EQ(view->GetLineRect(index), rowBefore);
        } else {
            EXPECT_EQ(index, -1);
            int next = 0;
            while (next < view->Document().Lines().GetCount() && view->Document().Lines()[next]->start < selectedEnd)
                ++next;
            ASSERT_LT(next, view->Document().Lines().GetCount());
            EXPECT_EQ(view->GetLineRect(next), rowBefore);
        }
    }
}

// Blur greys what Hide would drop: switching filtering in Blur repaints and reads nothing, while
// a new filter reads the screen again (and keeps every line, greyed or not).
TEST_F(ViewFilters, BlurSwitchingRepaintsWithoutReadingAndANewFilterReadsAgain)
{
    MakeKeepFile(500);
    view->Document().OpenFile(Wide(dir / "keep.log"));
    ASSERT_TRUE(WaitForText(-1, L"line 500 keep"));
    ASSERT_TRUE(WaitSettled());
    const auto before = Texts();
    {
        CFrameworkLockGuard lock;
        view->Filters().SetMode(CViewDocument::eBlur);
        CFilters::Instance().Add(L"keep", CFilters::eAnd);
        const int paints = window.invalidateAllCount;
        view->Document().ApplyFilters(true);  // the switch goes on: a repaint, no read
        EXPECT_FALSE(view->Document().IsReadingBackward());
        EXPECT_FALSE(view->Document().IsReadingForward());
        window.Pump();
        EXPECT_GT(window.invalidateAllCount, paints);
    }
    EXPECT_EQ(Texts(), before);
    AddFilter(L"line", CFilters::eOr);  // filtering stays on: the screen is composed again
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(Texts(), before);
}

// Following a growing file while a filter hides most of it: the screen takes only the lines
// that pass, and the newest of them is at the bottom.
TEST_F(ViewFilters, FollowingAGrowingFileHoldsOnlyTheLinesThatPass)
{
    const auto path = MakeKeepFile(100);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L"line 100 keep"));
    AddFilter(L"keep", CFilters::eAnd);
    ASSERT_TRUE(WaitSettled());
    for (int batch = 0; batch < 20; ++batch) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (int i = 1; i <= 50; ++i) {
            const int n = 100 + batch * 50 + i;
            out << "line " << n << (n % 10 == 0 ? " keep\n" : "\n");
        }
    }
    ASSERT_TRUE(WaitForText(-1, L"line 1100 keep"));
    for (const auto& line : Texts())
        EXPECT_NE(line.find(L"keep"), std::wstring::npos);
}

// The commands' enable rules and marks, and the changes that leave the screen alone.
TEST_F(ViewFilters, CommandsEnableAndMarkByTheSetAndTheMode)
{
    MakeKeepFile(200);
    view->Document().OpenFile(Wide(dir / "keep.log"));
    ASSERT_TRUE(WaitSettled());
    TCommandState state;
    ASSERT_TRUE(Query(ID_FILTERS_ENABLED, state));
    EXPECT_FALSE(state.enabled);
    EXPECT_FALSE(state.checked);
    ASSERT_TRUE(Query(ID_FILTER_ADD_AND, state));
    EXPECT_FALSE(state.enabled);  // no text in a find box, nothing selected
    ASSERT_TRUE(Query(ID_FILTER_MODE_BLOCK, state));
    EXPECT_FALSE(state.enabled);
    ASSERT_TRUE(Query(ID_FILTER_MODE_HIDE, state));
    EXPECT_TRUE(state.checked);

    // A piece of one line selected: the commands add it, and filtering goes on.
    {
        CFrameworkLockGuard lock;
        const File::CLine& line = *view->Document().Lines()[view->Document().Lines().GetCount() - 1];
        view->Document().Select(line.start + 9, line.start + 13, false);  // "keep" of "line 200 keep"
    }
    ASSERT_TRUE(Query(ID_FILTER_ADD_NOT, state));
    EXPECT_TRUE(state.enabled);
    view->OnCommand(ID_FILTER_ADD_NOT);
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(Query(ID_FILTERS_ENABLED, state));
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(state.checked);
    // The selected line is one the new filter drops: it goes, and the lines read around its
    // place all pass.
    const auto afterNot = Texts();
    ASSERT_FALSE(afterNot.empty());
    EXPECT_EQ(afterNot.back(), L"line 199");
    for (std::size_t i = 0; i < afterNot.size(); ++i)
        EXPECT_EQ(afterNot[i].find(L"keep"), std::wstring::npos) << i;

    // The option on while filters remain, then off: the screen stays as it is.
    view->OnCommand(ID_FILTER_WITHOUT_TRACING);
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(Query(ID_FILTER_WITHOUT_TRACING, state));
    EXPECT_TRUE(state.checked);
    const auto held = Texts();
    view->OnCommand(ID_FILTER_WITHOUT_TRACING);
    EXPECT_FALSE(view->Document().IsReadingBackward() || view->Document().IsReadingForward());
    EXPECT_EQ(Texts(), held);

    // Clearing all while filtering is on switches it off and brings every line back.
    view->OnCommand(ID_FILTERS_CLEAR_ALL);
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous());  // no line left out
    ASSERT_TRUE(Query(ID_FILTERS_CLEAR_ALL, state));
    EXPECT_FALSE(state.enabled);
    {
        CFrameworkLockGuard lock;
        EXPECT_FALSE(CFilters::Instance().Enabled());
    }
    view->OnCommand(ID_FILTER_MODE_BLUR);
    ASSERT_TRUE(Query(ID_FILTER_MODE_BLUR, state));
    EXPECT_TRUE(state.checked);
    ASSERT_TRUE(Query(ID_FILTER_MODE_HIDE, state));
    EXPECT_FALSE(state.checked);
}

}  // namespace
