// Follow mode and rotated trace files: the view's reaction to a rotation with real folders and
// files (where the copy is looked for is tested with the engine's CMovedFileFinder).

#include "MarkStore.h"
#include "MessageBar.h"
#include "RecordingMessageBar.h"
#include "SearchFakes.h"
#include "ViewFixture.h"
#include "ViewFollow.h"
#include "ViewMarks.h"
#include "ViewSearch.h"
#include "WorkerThreadPool.h"

#include <ctime>
#include <filesystem>

using TestSupport::SetWriteTime;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

namespace fs = std::filesystem;

class FollowRotation : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        fs::create_directories(dir / "Trace");
        fs::create_directories(dir / "Backup" / "Trace");
        live = dir / "Trace" / "Name[33].trc";
        moved = dir / "Backup" / "Trace" / "Name[33].15040.trc";
        std::string bytes;
        for (int i = 1; i <= 100; ++i)
            bytes += "line " + std::to_string(i) + "\n";
        WriteFile(live, bytes);
        view->SetMessageBar(&bar);
        view->Document().OpenFile(Wide(live));
        ASSERT_TRUE(WaitForText(-1, L_(100)));
        ASSERT_TRUE(WaitSettled());
    }
    void TearDown() override
    {
        view.reset();
        ViewFixture::TearDown();
    }

    // The writer's rotation: move the file away and start a new one under the old name.
    void Rotate(const std::string& newContent)
    {
        fs::rename(live, moved);
        WriteFile(live, newContent);
    }

    fs::path live, moved;
    CRecordingMessageBar bar;
};

TEST_F(FollowRotation, WithFollowFileTheMovedFileIsFollowedAndTheBarSaysSo)
{
    const auto before = Texts();
    Rotate("");
    // The title is set by a call queued from the monitor's worker: wait for it too.
    ASSERT_TRUE(window.WaitUntil([&] {
        return view->Document().FileName() == Wide(moved) && window.title.find(Wide(moved)) != std::wstring::npos;
    }));
    EXPECT_EQ(Texts(), before);  // same lines at the same positions
    std::lock_guard l(bar.m);
    ASSERT_FALSE(bar.texts.empty());
    EXPECT_EQ(bar.texts.back(), L"File was moved to " + Wide(moved));
    EXPECT_EQ(bar.image, 230u);
    EXPECT_TRUE(bar.closeBox);
    EXPECT_FALSE(bar.button);
    EXPECT_TRUE(bar.shown);
}

// The marks go on with the lines in the moved file and are stored under its path, while what was
// stored under the old path stays there.
TEST_F(FollowRotation, MarksFollowTheMovedFileAndStayStoredUnderTheOldPath)
{
    // "line 3" starts at 14, "line 50" at 63 + 8 * 40.
    const std::vector<File::TPosition> marked = {14, 383};
    for (File::TPosition start : marked) {
        view->Document().SetSelection(start, start, false);
        view->OnCommand(Ulka::Commands::ID_EDIT_TOGGLE_MARK);
    }
    ASSERT_EQ(view->Marks().Positions(), marked);
    Rotate("");
    ASSERT_TRUE(window.WaitUntil([&] { return !MarkStore::Read(settings, Wide(moved)).empty(); }));
    EXPECT_EQ(view->Document().FileName(), Wide(moved));
    EXPECT_EQ(view->Marks().Positions(), marked);
    EXPECT_EQ(MarkStore::Read(settings, Wide(moved)).size(), 2u);
    EXPECT_EQ(MarkStore::Read(settings, Wide(live)).size(), 2u);
    // F2 walks them in the moved file.
    view->Document().SetSelection(14, 14, false);
    view->OnCommand(Ulka::Commands::ID_EDIT_NEXT_MARK);
    CFrameworkLockGuard lock;
    EXPECT_EQ(view->Document().Selection().from, 383);
}

// The writer's last lines before the move, one of them begun before the monitor's last report,
// are read from the moved file.
TEST_F(FollowRotation, LinesWrittenJustBeforeTheMoveAreReadFromTheMovedFile)
{
    TestSupport::AppendFile(live, "line 101\nline 10");
    ASSERT_TRUE(WaitForText(-1, L"line 10"));
    ASSERT_TRUE(WaitSettled());
    {
        // Under the lock the old monitor cannot report the growth before it is stopped.
        CFrameworkLockGuard lock;
        TestSupport::AppendFile(live, "2\nline 103\n");
        Rotate("");
        view->FileChanged();  // as the monitor reports it
    }
    ASSERT_TRUE(WaitForText(-1, L_(103)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(view->Document().FileName(), Wide(moved));
    EXPECT_TRUE(ScreenIsFullAndContiguous());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), size_t(kRows));
    EXPECT_EQ(texts.front(), L_(103 - kRows + 1));
    EXPECT_EQ(texts[kRows - 2], L_(102));
}

TEST_F(FollowRotation, WithoutFollowFileTheScreenEmptiesAndFillsWithTheNewFile)
{
    CViewFollow::OnFollowFileCommand(view->Document());
    EXPECT_FALSE(CViewFollow::IsFollowingFile(view->Document()));
    Rotate("fresh 1\nfresh 2\n");
    ASSERT_TRUE(WaitForText(-1, L"fresh 2"));
    EXPECT_EQ(view->Document().FileName(), Wide(live));
    EXPECT_TRUE(view->Document().IsFollowing());
    TestSupport::AppendFile(live, "fresh 3\n");
    ASSERT_TRUE(WaitForText(-1, L"fresh 3"));
    std::lock_guard l(bar.m);
    EXPECT_TRUE(bar.texts.empty());
}

TEST_F(FollowRotation, LookAlikeBackupWhoseTopLineDiffersIsNotTaken)
{
    // The newest copy in the backup folder holds other text at the top line's position.
    const fs::path lookAlike = dir / "Backup" / "Trace" / "Name[33].15041.trc";
    std::string other;
    for (int i = 1; i <= 100; ++i)
        other += "LINE " + std::to_string(i) + "\n";
    WriteFile(lookAlike, other);
    SetWriteTime(lookAlike, ::time(nullptr) + 100);
    fs::remove(live);
    WriteFile(live, "new 1\n");
    ASSERT_TRUE(WaitForText(-1, L"new 1"));
    EXPECT_EQ(view->Document().FileName(), Wide(live));
}

// A search of the file that went away is stopped whichever way the view goes on: it is never
// heard again. Held under the lock, so that the search cannot end before the change is reported.
TEST_F(FollowRotation, ARunningSearchIsStoppedWhenTheFileGoesAway)
{
    SearchTesting::CFakeFindBox box;
    box.text = L"absent";
    view->SetFindBox(&box);
    for (const bool followFile : {false, true}) {
        if (CViewFollow::IsFollowingFile(view->Document()) != followFile)
            CViewFollow::OnFollowFileCommand(view->Document());
        {
            CFrameworkLockGuard lock;
            view->OnCommand(CViewSearch::kCommandFindNext);
            if (followFile)
                Rotate("");
            view->FileChanged();  // as the monitor reports it
        }
        EXPECT_TRUE(window.WaitUntil([&] {
            CWorkerThreadPool& pool = CWorkerThreadPool::Instance();
            return pool.ThreadCount() - pool.IdleCount() <= 1 && !view->Document().IsReadingBackward();  // the monitor
        }));
        std::lock_guard l(bar.m);
        for (const std::wstring& text : bar.texts)
            EXPECT_EQ(text.find(L"was not found"), std::wstring::npos) << "follow file " << followFile;
    }
    EXPECT_EQ(view->Document().FileName(), Wide(moved));
    view->SetFindBox(nullptr);
}

TEST_F(FollowRotation, FollowCommandTogglesOnlyWhileLinesAreHeld)
{
    EXPECT_TRUE(CViewFollow::IsFollowing(view->Document()));
    CViewFollow::OnFollowCommand(view->Document());
    EXPECT_FALSE(CViewFollow::IsFollowing(view->Document()));
    CViewFollow::OnFollowCommand(view->Document());
    EXPECT_TRUE(CViewFollow::IsFollowing(view->Document()));
    // Opening a file switches Follow File back on.
    CViewFollow::OnFollowFileCommand(view->Document());
    view->Document().OpenFile(Wide(live));
    EXPECT_TRUE(CViewFollow::IsFollowingFile(view->Document()));
}

}  // namespace
