// The filter overview offscreen, through its real table: rows by the filter set, the check box,
// Delete of several rows with one composition of the screen, its stored place and its moving
// along with the main window.

#include "CFilterOverView.h"
#include "CProfile.h"
#include "Filters.h"
#include "FrameworkLock.h"

#include <QApplication>
#include <QHeaderView>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Ulka::Shell;

namespace {

class FilterOverView : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
        ResetFilters();
        main.setGeometry(100, 80, 400, 300);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        overview = std::make_unique<CFilterOverView>(&main, profile, [this] { ++compositions; });
    }
    void TearDown() override
    {
        overview.reset();
        ResetFilters();
    }
    static void ResetFilters()
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
    }
    void AddFilters(std::initializer_list<std::pair<const wchar_t*, int>> list, bool enabled)
    {
        CFrameworkLockGuard lock;
        for (const auto& [text, type] : list)
            CFilters::Instance().Add(text, type);
        CFilters::Instance().SetEnabled(enabled);
    }
    QStringList Column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < overview->List()->rowCount(); ++row)
            texts << overview->List()->item(row, column)->text();
        return texts;
    }
    void PressSpaceOn(int row)
    {
        QTableWidget* list = overview->List();
        list->setFocus();
        list->setCurrentCell(row, 0);
        QTest::keyClick(list, Qt::Key_Space);
    }
    void ClickRow(int row, Qt::KeyboardModifiers modifiers)
    {
        QTableWidget* list = overview->List();
        const QRect cell = list->visualItemRect(list->item(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    int Stored(const char* name) { return profile.GetInt(CFilterOverView::kSection, QString::fromLatin1(name), -12345); }

    QWidget main;
    CProfile profile;
    int compositions = 0;  // the view's ApplyFilters(true); declared before the window that calls it
    std::unique_ptr<CFilterOverView> overview;
};

TEST_F(FilterOverView, ShowsTheFilterSetAsATableBesideTheMainWindow)
{
    AddFilters({{L"Error", CFilters::eAnd}, {L"100% of %s", CFilters::eOr}, {L"debug", CFilters::eNot}}, true);
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    EXPECT_TRUE(overview->IsShown());
    EXPECT_EQ(overview->windowTitle(), "Filters");
    QTableWidget* list = overview->List();
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Active");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Text");
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "Type");
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(Column(1), QStringList({"error", "100% of %s", "debug"}));
    EXPECT_EQ(Column(2), QStringList({"and", "or", "not"}));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->item(row, 0)->checkState(), Qt::Checked);

    // First use: right of the main window, 10 pixels off its edge, aligned with its top.
    const QRect mainPlace = main.frameGeometry();
    EXPECT_EQ(overview->frameGeometry().topLeft(), QPoint(mainPlace.right() + 1 + 10, mainPlace.top()));
    EXPECT_EQ(overview->size(), QSize(300, 300));

    // A filter added while it is shown lands in the last row.
    AddFilters({{L"new", CFilters::eOr}}, true);
    overview->Refresh();
    EXPECT_EQ(Column(1), QStringList({"error", "100% of %s", "debug", "new"}));

    // Hiding by the command stores nothing.
    overview->ShowOrHide();
    EXPECT_FALSE(overview->IsShown());
    EXPECT_EQ(Stored("left"), -12345);
}

TEST_F(FilterOverView, TheCheckBoxSwitchesItsFilterAndComposesOnlyWhileFiltering)
{
    AddFilters({{L"a", CFilters::eAnd}, {L"b", CFilters::eOr}}, true);
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));

    PressSpaceOn(1);
    EXPECT_EQ(overview->List()->item(1, 0)->checkState(), Qt::Unchecked);
    {
        CFrameworkLockGuard lock;
        EXPECT_FALSE(CFilters::Instance().GetAt(1)->active);
        EXPECT_TRUE(CFilters::Instance().GetAt(0)->active);
    }
    EXPECT_EQ(compositions, 1);
    PressSpaceOn(1);
    {
        CFrameworkLockGuard lock;
        EXPECT_TRUE(CFilters::Instance().GetAt(1)->active);
        CFilters::Instance().SetEnabled(false);
    }
    EXPECT_EQ(compositions, 2);

    // Filtering off: the filter changes, the screen is left alone.
    PressSpaceOn(0);
    {
        CFrameworkLockGuard lock;
        EXPECT_FALSE(CFilters::Instance().GetAt(0)->active);
    }
    EXPECT_EQ(compositions, 2);
}

TEST_F(FilterOverView, DeleteRemovesEverySelectedRowAndComposesOnce)
{
    AddFilters({{L"one", 0}, {L"two", 1}, {L"three", 2}, {L"four", 0}, {L"five", 1}}, true);
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    ClickRow(0, Qt::NoModifier);
    ClickRow(2, Qt::ControlModifier);
    ClickRow(4, Qt::ControlModifier);
    ASSERT_EQ(overview->List()->selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(overview->List(), Qt::Key_Delete);

    EXPECT_EQ(Column(1), QStringList({"two", "four"}));
    EXPECT_EQ(Column(2), QStringList({"or", "and"}));
    EXPECT_EQ(compositions, 1);
    {
        CFrameworkLockGuard lock;
        ASSERT_EQ(CFilters::Instance().GetCount(), 2);
        EXPECT_EQ(CFilters::Instance().GetAt(0)->text, L"two");
        EXPECT_EQ(CFilters::Instance().GetAt(1)->text, L"four");
    }

    // Deleting the rest leaves filtering on.
    ClickRow(0, Qt::NoModifier);
    ClickRow(1, Qt::ShiftModifier);
    QTest::keyClick(overview->List(), Qt::Key_Delete);
    EXPECT_EQ(overview->List()->rowCount(), 0);
    EXPECT_EQ(compositions, 2);
    CFrameworkLockGuard lock;
    EXPECT_TRUE(CFilters::Instance().Enabled());
}

TEST_F(FilterOverView, KeepsItsPlaceBesideTheMainWindowAcrossShowings)
{
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    // The main window moves: the overview keeps its offset.
    const QPoint before = overview->frameGeometry().topLeft();
    main.move(main.frameGeometry().topLeft() + QPoint(30, 20));
    QTRY_COMPARE(overview->frameGeometry().topLeft(), before + QPoint(30, 20));

    // The user moves and sizes it; the close box hides it and stores its place.
    overview->resize(250, 180);
    overview->move(main.frameGeometry().topLeft() + QPoint(-40, 55));
    QTRY_COMPARE(overview->frameGeometry().topLeft(), main.frameGeometry().topLeft() + QPoint(-40, 55));
    overview->close();
    EXPECT_FALSE(overview->IsShown());
    EXPECT_EQ(Stored("left"), -40);
    EXPECT_EQ(Stored("top"), 55);
    EXPECT_EQ(Stored("width"), 250);
    EXPECT_EQ(Stored("height"), 180);

    // A hidden overview stays where it was while the main window moves.
    const QPoint hiddenAt = overview->frameGeometry().topLeft();
    main.move(main.frameGeometry().topLeft() + QPoint(15, 0));
    QApplication::processEvents();
    EXPECT_EQ(overview->frameGeometry().topLeft(), hiddenAt);

    // Shown again (also by a new window object in a new run): the stored offset and size.
    overview = std::make_unique<CFilterOverView>(&main, profile, [this] { ++compositions; });
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    EXPECT_EQ(overview->frameGeometry().topLeft(), main.frameGeometry().topLeft() + QPoint(-40, 55));
    EXPECT_EQ(overview->size(), QSize(250, 180));
}

}  // namespace
