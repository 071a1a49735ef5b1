// The copy dialog offscreen, with the real copy task on real files: the text reaches the
// clipboard and the dialog closes; failures stay shown; Cancel closes at once, also in the instant
// the task ends, and the clipboard keeps what it had. Copy in the frame copies the selection.

#include "CDlgCopy.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CUlkaFrame.h"
#include "CUlkaViewWnd.h"
#include "CommandIds.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "QtWaitFor.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Ulka::Shell;
using TestSupport::WaitFor;
using TestSupport::Wide;

namespace {

QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

// Every worker parked: the copy task has ended, whatever it queued still waits for the GUI.
bool WaitForIdleWorkers()
{
    auto& pool = CWorkerThreadPool::Instance();
    return TestSupport::PollUntil([&] { return pool.IdleCount() == pool.ThreadCount(); });
}

class CopyDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        CWorkerThreadPool::Instance().Activate();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    TestSupport::TempDir dir;
};

TEST_F(CopyDialog, PutsTheTextOnTheClipboardAndClosesItself)
{
    const auto path = dir / "two lines";
    TestSupport::WriteFile(path, "first line\r\nsecond line \xC3\xA9\r\nthird\n");
    struct Case {
        File::TPosition start, end;
        QString text;
    };
    const Case cases[] = {
        {6, 15, QStringLiteral("line\nsec")},
        {0, 30, QString::fromUtf8("first line\nsecond line \xC3\xA9\nth")},  // the file's text
        {12, 28, QString::fromUtf8("second line \xC3\xA9\n")},              // its end of line an LF
        {14, 14, QString()},                                                        // an empty range
    };
    for (const Case& c : cases) {
        CDlgCopy dialog(Wide(path), c.end, c.start, {});  // either order
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copying..."));
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(ClipboardText(), c.text);
        EXPECT_EQ(dialog.Progress(), 1000);
    }
}

TEST_F(CopyDialog, AFailureStaysShownUntilTheUserClosesTheDialog)
{
    const auto path = dir / "file";
    TestSupport::WriteFile(path, "some text\n");
    const auto missing = dir / "missing";
    struct Case {
        std::filesystem::path path;
        File::TPosition end;
        bool clipboardRefuses;
        QString message;  // the copy's words, then the reason
    };
    const Case cases[] = {
        {missing, 5, false,
         "Unable to read from file\nCannot open " + QString::fromStdString(missing.string()) + ": No such file or directory"},
        {path, 50, false,  // the file is shorter than the range
         "Unable to read from file\n" + QString::fromStdString(path.string()) + " changed while it was being read"},
        {path, 5, true, QStringLiteral("Unable to copy the selected text to the clipboard")},
    };
    for (const Case& c : cases) {
        CDlgCopy dialog(Wide(c.path), 0, c.end, {});
        if (c.clipboardRefuses)
            dialog.SetPutText([](const QByteArray&) { return false; });
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return !dialog.ErrorText().isEmpty(); }));
        EXPECT_EQ(dialog.ErrorText(), c.message);
        ASSERT_TRUE(TestSupport::WaitForPostedEvents());
        EXPECT_TRUE(dialog.isVisible()) << "the error stays until it is read";
        EXPECT_EQ(ClipboardText(), QStringLiteral("before"));
        dialog.findChild<QPushButton*>()->click();
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(CopyDialog, CancelClosesAtOnceAndTheClipboardKeepsItsText)
{
    std::string lines;
    for (int i = 0; lines.size() < (1u << 20); ++i)
        lines += "line " + std::to_string(i) + "\n";
    const auto path = dir / "long";
    TestSupport::WriteFile(path, lines);
    const auto size = static_cast<File::TPosition>(lines.size());

    // Mid-way, by Escape, the close box and the button: a slow line test keeps the copy running.
    const std::function<void(CDlgCopy&)> cancels[] = {
        [](CDlgCopy& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CDlgCopy& d) { d.close(); },
        [](CDlgCopy& d) { d.findChild<QPushButton*>()->click(); },
    };
    for (const auto& cancel : cancels) {
        std::atomic<int> judged{0};
        CDlgCopy dialog(Wide(path), 0, size, [&](const std::wstring&) {
            ++judged;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            return true;
        });
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return dialog.Progress() > 0; }));
        cancel(dialog);
        EXPECT_FALSE(dialog.isVisible());
        const int judgedAtCancel = judged;
        ASSERT_TRUE(WaitForIdleWorkers());
        EXPECT_LT(judged - judgedAtCancel, 2) << "the task stopped with the dialog";
        ASSERT_TRUE(TestSupport::WaitForPostedEvents());
        EXPECT_EQ(ClipboardText(), QStringLiteral("before"));
    }

    // In the instant the task ends: its text is handed over but not yet on the clipboard.
    CDlgCopy dialog(Wide(path), 0, 100, {});
    dialog.show();
    ASSERT_TRUE(WaitForIdleWorkers());
    dialog.reject();
    ASSERT_TRUE(TestSupport::WaitForPostedEvents());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ClipboardText(), QStringLiteral("before"));
}

TEST_F(CopyDialog, CopyInTheFrameCopiesTheSelectionWithoutTheRejectedLines)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
    const auto path = dir / "view.log";
    std::string bytes;
    for (int i = 1; i <= 200; ++i)
        bytes += "line " + std::to_string(i) + (i % 2 ? " keep\n" : " drop\n");
    TestSupport::WriteFile(path, bytes);
    CProfile profile;
    CRecentFileList recent{16};
    TCommandLine startup;
    startup.fileToOpen = Wide(path);
    CUlkaFrame frame(profile, recent, nullptr, startup);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CUlkaViewWnd* view = frame.View();
    ASSERT_TRUE(WaitFor([&] {
        CFrameworkLockGuard lock;
        return view->View().Document().Lines().GetCount() > 5 && !view->View().Document().IsReadingBackward();
    }));
    {
        // The filter set as the Filter menu leaves it: Copy leaves out the lines it rejects.
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
        CFilters::Instance().Add(L"keep", CFilters::eAnd);
        CFilters::Instance().SetEnabled(true);
        // From inside line 196 (" drop") to the start of line 200.
        const auto lineStart = [&](int n) { return static_cast<File::TPosition>(bytes.find("line " + std::to_string(n) + " ")); };
        view->View().Document().SetSelection(lineStart(200), lineStart(196) + 4, false);
    }
    // A modal dialog that never finished would hang the test: close it after a long while.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(20000);
    frame.UpdateCommandStates();
    ASSERT_TRUE(frame.Action(Ulka::Commands::ID_EDIT_COPY)->isEnabled());
    frame.Action(Ulka::Commands::ID_EDIT_COPY)->trigger();
    EXPECT_TRUE(guard.isActive());
    EXPECT_EQ(ClipboardText(), QStringLiteral("line 197 keep\nline 199 keep\n"));
    CFrameworkLockGuard lock;
    CFilters::Instance().Reset();
}

}  // namespace
