// The "Marks" dialog offscreen, and the marks' strings in the real settings file: each row shows
// a mark's position and text, choosing a row (the button, Enter, a double-click) leaves its
// position, and a file's marks written by one profile are read back by another. In the frame,
// the Edit menu's commands mark lines and copy them to the clipboard.

#include "CMarksDlg.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CUlkaFrame.h"
#include "CUlkaViewWnd.h"
#include "CommandIds.h"
#include "FrameworkLock.h"
#include "MarkStore.h"
#include "QtWaitFor.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using Ulka::Shell::CMarksDlg;

namespace {

// Three marks as the dialog is given them: position 0, a text with a non-ASCII letter, and
// position 5000000000, beyond 32-bit range, with an empty text. Rows 1 and 2 are checked for these
// values below.
const std::vector<CViewMarks::TListedMark> kListed = {{0, L"first line"}, {120, L"caf\u00e9 second"}, {5000000000LL, L""}};

}  // namespace

// Each way of choosing is tried on a fresh dialog, so an accepted result left by one way cannot
// let the next one pass.
TEST(MarksDlg, EachRowShowsItsPositionAndTextAndTheChosenRowIsGoneTo)
{
    const struct {
        const char* how;
        std::function<void(CMarksDlg&)> choose;
    } rows[] = {
        {"the Go to button", [](CMarksDlg& d) { QTest::mouseClick(d.GoButton(), Qt::LeftButton); }},
        {"Enter in the list", [](CMarksDlg& d) { QTest::keyClick(d.List(), Qt::Key_Return); }},
        {"a double-click",
         [](CMarksDlg& d) {
             // The double-click reaches the dialog as the list's itemActivated signal for row 1.
             // The dialog must take that as choosing the row.
             QListWidgetItem* item = d.List()->item(1);
             emit d.List()->itemActivated(item);
         }},
    };
    for (const auto& row : rows) {
        CMarksDlg dialog(kListed);
        dialog.show();
        ASSERT_EQ(dialog.List()->count(), 3);
        EXPECT_TRUE(dialog.List()->item(1)->text().contains(QStringLiteral("120")));
        EXPECT_TRUE(dialog.List()->item(1)->text().endsWith(QStringLiteral("caf\u00e9 second")));
        EXPECT_TRUE(dialog.List()->item(2)->text().contains(QStringLiteral("5000000000")));
        // Row 1 is made current first, because the button and Enter act on the current row; its
        // position is 120.
        dialog.List()->setCurrentRow(1);
        row.choose(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.how;
        EXPECT_EQ(dialog.Chosen(), 120) << row.how;
    }
}

TEST(MarksDlg, CancelChoosesNothing)
{
    CMarksDlg dialog(kListed);
    dialog.show();
    QTest::keyClick(dialog.List(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A cancelled dialog reports -1 rather than any listed position.
    EXPECT_EQ(dialog.Chosen(), -1);
}

TEST(ProfileStrings, MarksWrittenByOneProfileAreReadByAnother)
{
    // Emptying the settings file first keeps marks stored by earlier runs from being read back.
    QSettings(Ulka::Shell::CProfile::FileName(), QSettings::IniFormat).clear();
    const std::wstring path = L"/var/log/with space/and\ttab.log";
    // The first text is built with an explicit length, so its leading zero byte and other non-text
    // bytes are kept; they must survive the round trip through the file.
    const MarkStore::TMarks marks = {{0, std::string("\0\x01\xff line", 9)}, {42, "second"}};
    {
        // The writing profile lives only in this block, so the second profile below has to read
        // the marks through the settings file.
        Ulka::Shell::CProfile profile;
        MarkStore::Write(profile, path, marks);
        // A name never written in the Marks group reads back as an empty string.
        EXPECT_EQ(profile.GetString(L"Marks", L"absent"), L"");
    }
    Ulka::Shell::CProfile other;
    EXPECT_EQ(MarkStore::Read(other, path), marks);
    // Written empty, the value goes.
    MarkStore::Write(other, path, {});
    EXPECT_TRUE(MarkStore::Read(other, path).empty());
    // The key is the Marks group plus the name MarkStore gives the path, so its absence shows the
    // entry was removed, not just emptied.
    EXPECT_FALSE(QSettings(Ulka::Shell::CProfile::FileName(), QSettings::IniFormat)
                     .contains(QStringLiteral("Marks/") + QString::fromStdWString(MarkStore::NameOf(path))));
}

TEST(MarksInTheFrame, TheEditMenuMarksLinesAndCopiesThemInFileOrder)
{
    using namespace Ulka::Commands;
    CWorkerThreadPool::Instance().Activate();
    QSettings(Ulka::Shell::CProfile::FileName(), QSettings::IniFormat).clear();
    // A known text on the clipboard beforehand makes a copy that put nothing there fail the check.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TestSupport::TempDir dir;
    const auto path = dir / "marked.log";
    std::string bytes;
    // Nine lines of the form "line N" plus a newline, seven bytes each, so line N starts at byte
    // 7*(N-1).
    for (int i = 1; i <= 9; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    TestSupport::WriteFile(path, bytes);
    Ulka::Shell::CProfile profile;
    Ulka::Shell::CRecentFileList recent{16};
    TCommandLine startup;
    startup.fileToOpen = TestSupport::Wide(path);
    Ulka::Shell::CUlkaFrame frame(profile, recent, nullptr, startup);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CUlkaView& view = frame.View()->View();
    // The document fills in after the frame opens it. The test polls, under the framework lock,
    // until all nine lines are in and the backward read has finished.
    ASSERT_TRUE(TestSupport::WaitFor([&] {
        CFrameworkLockGuard lock;
        return view.Document().Lines().GetCount() == 9 && !view.Document().IsReadingBackward();
    }));
    // Enabled states are refreshed by this call, so it runs before each check; with no marks yet,
    // both commands are off.
    frame.UpdateCommandStates();
    EXPECT_FALSE(frame.Action(ID_EDIT_COPY_MARKED_LINES)->isEnabled());
    EXPECT_FALSE(frame.Action(ID_EDIT_MARKS)->isEnabled());
    // Line 5, then line 2, each selected as a click selects it.
    for (File::TPosition start : {28, 7}) {
        view.Document().Select(start, start + 7, true);
        frame.Action(ID_EDIT_TOGGLE_MARK)->trigger();
    }
    frame.UpdateCommandStates();
    ASSERT_TRUE(frame.Action(ID_EDIT_COPY_MARKED_LINES)->isEnabled());
    EXPECT_TRUE(frame.Action(ID_EDIT_MARKS)->isEnabled());
    frame.Action(ID_EDIT_COPY_MARKED_LINES)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("line 2\nline 5\n"));
}
