// Opening what cannot be shown: the message bar says why (a folder, a FIFO, a device, a file the
// user may not read), without any box; a missing file is waited for, and once it appears its
// message goes and the file is followed like any other.

#include "SearchFakes.h"
#include "ViewFileCommands.h"
#include "ViewFileProblem.h"
#include "ViewFollow.h"
#include "ViewFixture.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using SearchTesting::CFakeMessageBar;
using TestSupport::Wide;
using TestSupport::WriteFile;

class FileProblemTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
    }
    void TearDown() override
    {
        view.reset();
        ViewFixture::TearDown();
    }

    bool Shown()
    {
        CFrameworkLockGuard lock;
        return bar.shown;
    }

    CFakeMessageBar bar;
};

TEST_F(FileProblemTest, TheMessageBarSaysWhyAPathShowsNothing)
{
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto locked = dir / "locked.log";
    WriteFile(locked, "secret\n");
    ::chmod(locked.c_str(), 0);
    ::chmod(dir.Path().c_str(), 0755);
    const auto good = MakeLineFile("good.log", 3);

    struct Case {
        std::filesystem::path path;
        std::wstring text;
    };
    const Case cases[] = {
        {dir.Path(), Wide(dir.Path()) + L" is a folder, not a file"},
        {fifo, Wide(fifo) + L" is a pipe (FIFO), not a file"},
        {"/dev/null", L"/dev/null is a device, not a file"},
        {locked, L"Permission denied: " + Wide(locked)},
    };
    // Root reads anything: the unreadable file is opened as an ordinary user (nobody).
    const bool asRoot = ::geteuid() == 0;
    for (const Case& c : cases) {
        const bool asNobody = asRoot && c.path == locked;
        if (asNobody) {
            ASSERT_EQ(::seteuid(65534), 0);
        }
        view->Document().OpenFile(Wide(c.path));
        if (asNobody) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        ASSERT_TRUE(WaitSettled());
        EXPECT_EQ(bar.Text(), c.text);
        EXPECT_EQ(bar.image, CViewFileProblem::kProblemBitmap) << c.path;
        EXPECT_TRUE(Shown()) << c.path;
        EXPECT_TRUE(bar.closeBox) << c.path;
        EXPECT_FALSE(bar.button) << c.path;
        EXPECT_TRUE(view->Document().Lines().IsEmpty()) << c.path;

        // A file that can be shown takes the message away.
        view->Document().OpenFile(Wide(good));
        EXPECT_FALSE(Shown()) << c.path;
        ASSERT_TRUE(WaitForText(-1, L_(3)));
    }
}

TEST_F(FileProblemTest, AMissingFileIsWaitedForAndFollowedOnceItAppears)
{
    const auto path = dir / "later.log";
    view->Document().OpenFile(Wide(path));
    EXPECT_EQ(bar.Text(), L"Waiting for " + Wide(path) + L" to appear");
    EXPECT_EQ(bar.image, CViewFileProblem::kWaitingBitmap);
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(WaitSettled());

    WriteFile(path, "first\nsecond\n");
    EXPECT_TRUE(WaitForText(-1, L"second"));
    EXPECT_TRUE(window.WaitUntil([&] { return !bar.shown; }));
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"first", L"second"}));

    TestSupport::AppendFile(path, "third\n");
    EXPECT_TRUE(WaitForText(-1, L"third"));
    EXPECT_TRUE(view->Document().IsFollowing());
}

TEST_F(FileProblemTest, AFollowedFileThatIsDeletedIsSaidToBeWaitedForAndToBeBackWhenItReturns)
{
    const auto path = MakeLineFile("gone.log", 50);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L_(50)));
    ASSERT_TRUE(WaitSettled());
    ASSERT_FALSE(Shown());

    std::filesystem::remove(path);
    ASSERT_TRUE(window.WaitUntil([&] { return bar.shown; }));
    EXPECT_EQ(bar.Text(), Wide(path) + L" was deleted; waiting for it to appear");
    EXPECT_EQ(bar.image, CViewFileProblem::kWaitingBitmap);
    EXPECT_TRUE(window.WaitUntil([&] { return view->Document().Lines().IsEmpty(); }));

    WriteFile(path, "back\nagain\n");
    EXPECT_TRUE(WaitForText(-1, L"again"));
    EXPECT_TRUE(window.WaitUntil([&] { return bar.Text() == Wide(path) + L" was created again; showing it from its start"; }));
    TestSupport::AppendFile(path, "more\n");
    EXPECT_TRUE(WaitForText(-1, L"more"));
}

// Deleted with the Delete command, the file is not announced again as gone: the command's own
// message stays. The monitor's report is played at once, so the test does not wait for it.
TEST_F(FileProblemTest, AFileTheUserDeletedKeepsTheDeleteCommandsMessage)
{
    const auto path = MakeLineFile("deleted.log", 50);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L_(50)));
    ASSERT_TRUE(CViewFileCommands::Delete(view->Document()));
    {
        CFrameworkLockGuard lock;
        view->ShowMessage(TMessage::Told(TMessage::kGoodImage, L"Deleted " + Wide(path)));
        view->FileChanged();
    }
    EXPECT_EQ(bar.Text(), L"Deleted " + Wide(path));

    // Removed by someone else later, it is announced as before.
    WriteFile(path, "again\n");
    ASSERT_TRUE(WaitForText(-1, L"again"));
    std::filesystem::remove(path);
    {
        CFrameworkLockGuard lock;
        view->FileChanged();
    }
    EXPECT_EQ(bar.Text(), Wide(path) + L" was deleted; waiting for it to appear");
}
