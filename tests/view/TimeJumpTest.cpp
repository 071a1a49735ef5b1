// "Go to Time..." in the view: the line found is shown and selected as a whole line with following
// off, Cancel stops the search, and a time outside the file goes on in its series neighbour.

#include "ViewFixture.h"

#include "FrameworkLock.h"
#include "SearchFakes.h"
#include "ViewCommands.h"
#include "ViewTimeJump.h"

#include <cstdio>
#include <cwchar>

using SearchTesting::CFakeMessageBar;
using TestSupport::Wide;

namespace {

class TimeJump : public ViewFixture {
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

    // One line a second from `first` on, "HH:MM:SS.000 tag n".
    std::filesystem::path MakeStampFile(const std::string& name, int first, int count, const std::string& tag)
    {
        std::string bytes;
        char stamp[40];
        for (int i = 0; i < count; ++i) {
            const int second = first + i;
            std::snprintf(stamp, sizeof stamp, "2026-12-12 %02d:%02d:%02d.000 ", second / 3600, second / 60 % 60,
                          second % 60);
            bytes += stamp + tag + " " + std::to_string(i) + "\n";
        }
        const auto path = dir / name;
        TestSupport::WriteFile(path, bytes);
        return path;
    }

    bool Jump(const std::wstring& text)
    {
        std::wstring why;
        CFrameworkLockGuard lock;
        return view->TimeJump().Start(text, why);
    }

    std::wstring SelectedLine()
    {
        CFrameworkLockGuard lock;
        const int index = view->Document().FindLineIndex(view->Document().Selection().from);
        return index < 0 ? std::wstring() : view->Document().Lines()[index]->text;
    }

    CFakeMessageBar bar;
};

TEST_F(TimeJump, TheLineFoundIsSelectedWholeWithFollowingOff)
{
    const auto path = MakeStampFile("jump.trc", 0, 5000, "line");
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(view->Document().IsFollowing());
    ASSERT_TRUE(Jump(L"2026-12-12 00:33:20"));
    ASSERT_TRUE(window.WaitUntil([&] { return SelectedLine() == L"2026-12-12 00:33:20.000 line 2000"; }));
    CFrameworkLockGuard lock;
    EXPECT_TRUE(view->Document().Selection().wholeLines);
    EXPECT_FALSE(view->Document().IsFollowing());
    EXPECT_EQ(bar.Text(), L"Went to 2026-12-12 00:33:20.000");
}

// A file with a UTF-16 mark is searched in the units the view reads it with.
TEST_F(TimeJump, AUtf16FileIsSearchedInItsUnits)
{
    std::string ascii;
    char line[64];
    for (int i = 0; i < 600; ++i) {
        std::snprintf(line, sizeof line, "2026-12-12 00:%02d:%02d.000 line %d\n", i / 60, i % 60, i);
        ascii += line;
    }
    std::string bytes = "\xFF\xFE";  // the mark of little-endian UTF-16
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    const auto path = dir / "jump16.trc";
    TestSupport::WriteFile(path, bytes);
    view->Document().SetEncoding(File::ETextEncoding::eUtf8);  // the automatic one, which a mark turns
    view->Document().OpenFile(Wide(path));
    ASSERT_EQ(view->Document().Encoding(), File::ETextEncoding::eUtf16Le);
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(Jump(L"2026-12-12 00:05:00"));
    ASSERT_TRUE(window.WaitUntil([&] {
        CFrameworkLockGuard lock;
        return !view->TimeJump().Running();
    }));
    EXPECT_EQ(bar.Text(), L"Went to 2026-12-12 00:05:00.000");
    ASSERT_TRUE(window.WaitUntil([&] { return File::VisibleText(SelectedLine()) == L"2026-12-12 00:05:00.000 line 300"; }));
}

TEST_F(TimeJump, ATimeBeforeTheFileGoesOnInTheEarlierFileOfTheSeries)
{
    MakeStampFile("server[1].7.trc", 0, 1000, "seven");
    const auto later = MakeStampFile("server[1].8.trc", 1000, 1000, "eight");
    view->Document().OpenFile(Wide(later));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(Jump(L"00:05:00"));
    ASSERT_TRUE(window.WaitUntil([&] { return SelectedLine() == L"2026-12-12 00:05:00.000 seven 300"; }));
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->Document().FileName(), Wide(dir / "server[1].7.trc"));
    EXPECT_EQ(bar.Text(), L"Went to 2026-12-12 00:05:00.000");
}

// In a log's rotated set the older copy holds the earlier lines, the newer one the later lines.
TEST_F(TimeJump, InARotatedSetATimeGoesOnInTheCopyThatHoldsIt)
{
    MakeStampFile("app.log.1", 0, 1000, "older");
    MakeStampFile("app.log", 1000, 1000, "live");
    struct TCase {
        const char* from;
        const wchar_t* time;
        const char* into;
        const wchar_t* line;
    } cases[] = {
        {"app.log", L"00:05:00", "app.log.1", L"2026-12-12 00:05:00.000 older 300"},
        {"app.log.1", L"00:20:00", "app.log", L"2026-12-12 00:20:00.000 live 200"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.from);
        view->Document().OpenFile(Wide(dir / c.from));
        ASSERT_TRUE(WaitSettled());
        ASSERT_TRUE(Jump(c.time));
        ASSERT_TRUE(window.WaitUntil([&] { return SelectedLine() == c.line; }));
        CFrameworkLockGuard lock;
        EXPECT_EQ(view->Document().FileName(), Wide(dir / c.into));
    }
}

TEST_F(TimeJump, ATimeAfterTheLastFileOfTheSeriesEndsOnItsLastLine)
{
    const auto path = MakeStampFile("server[1].8.trc", 1000, 100, "eight");
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(Jump(L"2026-12-12 05:00"));
    ASSERT_TRUE(window.WaitUntil([&] { return bar.Text().find(L"The file ends before") == 0; }));
    ASSERT_TRUE(window.WaitUntil([&] { return SelectedLine() == L"2026-12-12 00:18:19.000 eight 99"; }));
}

// A jump near either end of a file, or into a neighbour of the series, shows a full screen:
// the rows the first reads leave empty are read from wherever lines are left.
TEST_F(TimeJump, AJumpShowsAFullScreenNearTheFilesStartAndInANeighbour)
{
    MakeStampFile("full[1].1.trc", 0, 1000, "one");
    const auto later = MakeStampFile("full[1].2.trc", 3600, 1000, "two");
    const struct {
        const wchar_t* time;
        const wchar_t* selected;
    } jumps[] = {
        {L"2026-12-12 01:00:00", L"2026-12-12 01:00:00.000 two 0"},  // the first line
        {L"2026-12-12 01:00:02", L"2026-12-12 01:00:02.000 two 2"},  // near the start
        {L"2026-12-12 00:59:00", L"2026-12-12 00:16:39.000 one 999"},  // between the files
        {L"2026-12-12 00:00:03", L"2026-12-12 00:00:03.000 one 3"},  // in the earlier file
    };
    for (const auto& jump : jumps) {
        const std::string time(jump.time, jump.time + std::wcslen(jump.time));
        SCOPED_TRACE(time);
        view->Document().OpenFile(Wide(later));
        ASSERT_TRUE(WaitSettled());
        ASSERT_TRUE(Jump(jump.time));
        ASSERT_TRUE(window.WaitUntil([&] { return SelectedLine() == jump.selected; })) << "selected: "
            << std::string(SelectedLine().begin(), SelectedLine().end());
        ASSERT_TRUE(WaitSettled());
        EXPECT_TRUE(ScreenIsFullAndContiguous());
    }
}

TEST_F(TimeJump, TheMessageBarsCancelStopsIt)
{
    const auto path = MakeStampFile("cancel.trc", 0, 100, "line");
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitSettled());
    {
        CFrameworkLockGuard lock;
        std::wstring why;
        ASSERT_TRUE(view->TimeJump().Start(L"00:00:50", why));
        EXPECT_TRUE(bar.button);
        view->OnCommand(Ulka::Commands::ID_MESSAGE_BAR_CANCEL);
        EXPECT_FALSE(view->TimeJump().Running());
    }
    EXPECT_EQ(bar.Text(), L"Going to the time canceled.");
    window.Pump();
    EXPECT_EQ(SelectedLine(), L"");
}

}  // namespace
