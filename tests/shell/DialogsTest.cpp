// The shell's dialogs and boxes offscreen, each over a main window that stands partly outside the
// screen: every one opens inside the screen's available area, and every box that only tells
// something has a button that closes it.

#include "CAboutDlg.h"
#include "CDlgCopy.h"
#include "CDlgMessageBox.h"
#include "CDlgNetworkTrace.h"
#include "CDlgNewVersion.h"
#include "CGoToTimeDlg.h"
#include "CMarksDlg.h"
#include "QtWaitFor.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Ulka::Shell;
using TestSupport::WaitFor;

namespace {

struct TDialog {
    const char* name;
    // Makes the dialog over its owner and shows it as the program does.
    std::function<QDialog*(QWidget* owner)> open;
    bool onlyTells;  // a box with a text and nothing to choose
};

const TDialog kDialogs[] = {
    {"Copying...",
     [](QWidget* owner) {
         auto* dialog = new CDlgCopy(L"/nonexistent/ulka-dialog-test.log", 0, 100, {}, owner);
         dialog->open();
         return dialog;
     },
     false},
    {"Network Trace",
     [](QWidget* owner) {
         auto* dialog = new CDlgNetworkTrace(owner);
         dialog->open();
         return dialog;
     },
     false},
    {"New Version",
     [](QWidget* owner) {
         auto* dialog = new CDlgNewVersion(owner);
         dialog->show();
         return dialog;
     },
     true},
    {"About",
     [](QWidget* owner) {
         auto* dialog = new CAboutDlg(QStringLiteral("1.00 build 001"), owner);
         dialog->open();
         return dialog;
     },
     false},
    {"Go to Time",
     [](QWidget* owner) {
         auto* dialog = new CGoToTimeDlg(owner);
         dialog->open();
         return dialog;
     },
     false},
    {"Marks",
     [](QWidget* owner) {
         auto* dialog = new CMarksDlg({{0, L"a marked line"}}, owner);
         dialog->open();
         return dialog;
     },
     false},
    {"message box",
     [](QWidget* owner) {
         auto* box = new CDlgMessageBox(owner);
         box->Show(L"Ulka Viewer", L"Unable to check for new version (no update server is configured)");
         return box;
     },
     true},
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { CWorkerThreadPool::Instance().Activate(); }
};

TEST_F(Dialogs, OpenInsideTheScreenOverAMainWindowAtItsCorner)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect owners[] = {
        QRect(area.right() - 150, area.bottom() - 100, 400, 300),  // mostly beyond the bottom right
        QRect(area.left() - 300, area.top() - 200, 400, 300),      // mostly beyond the top left
    };
    for (const QRect& place : owners) {
        for (const TDialog& d : kDialogs) {
            QWidget owner;
            owner.setGeometry(place);
            owner.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
            QDialog* dialog = d.open(&owner);
            ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); })) << d.name;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog)) << d.name;
            QApplication::processEvents();
            const QRect frame = dialog->frameGeometry();
            EXPECT_TRUE(area.contains(frame)) << d.name << " over " << place.x() << "," << place.y() << ": at "
                                              << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                              << frame.height();
            dialog->reject();
            delete dialog;
        }
    }
}

// A box that only tells something ends with a button, not with Escape alone.
TEST_F(Dialogs, EveryBoxThatTellsHasAButtonThatClosesIt)
{
    for (const TDialog& d : kDialogs) {
        if (!d.onlyTells)
            continue;
        QWidget owner;
        owner.setGeometry(100, 100, 400, 300);
        owner.show();
        QDialog* box = d.open(&owner);
        ASSERT_TRUE(WaitFor([&] { return box->isVisible(); })) << d.name;
        QPushButton* ok = nullptr;
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->isVisible() && button->text().remove('&') == "OK")
                ok = button;
        ASSERT_NE(ok, nullptr) << d.name << ": no OK button";
        ok->click();
        EXPECT_FALSE(box->isVisible()) << d.name;
        delete box;
    }
}

}  // namespace
