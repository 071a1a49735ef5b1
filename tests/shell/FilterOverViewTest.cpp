// The filter overview offscreen, through its real table: rows by the filter set, the check box,
// Delete of several rows with one composition of the screen, its stored place and its moving
// along with the main window, always inside the screen's available area, with columns that fit.

#include "CFilterOverView.h"
#include "CProfile.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "RegexPattern.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Ulka::Shell;

namespace {

class FilterOverView : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
        ResetFilters();
        // Narrow enough that the default place beside it lies inside the test screen.
        main.setGeometry(40, 80, 300, 300);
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
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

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

// An expression keeps its case (an escape such as \D means otherwise lower-cased), and its type
// says that it is one.
TEST_F(FilterOverView, ExpressionsShowAsTypedWithRegexInTheirType)
{
    {
        CFrameworkLockGuard lock;
        CFilters& filters = CFilters::Instance();
        filters.SetEncoding(File::ETextEncoding::eUtf8);
        filters.Add(L"Plain", CFilters::eAnd);
        for (const auto& [expression, type] : {std::pair{L"user=[0-9]{3}\\b", CFilters::eAnd},
                                               std::pair{L"^\\D+$", CFilters::eOr},
                                               std::pair{L"Debug|TRACE", CFilters::eNot}})
            filters.AddRegex(File::CRegexPattern::Compile(expression, true, File::ETextEncoding::eUtf8).pattern, type);
        filters.SetEnabled(true);
    }
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    EXPECT_EQ(Column(1), QStringList({"plain", "user=[0-9]{3}\\b", "^\\D+$", "Debug|TRACE"}));
    EXPECT_EQ(Column(2), QStringList({"and", "and regex", "or regex", "not regex"}));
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

// The overview lies inside the available area, whatever place was stored or the default gives:
// moved in keeping its size where that fits, shrunk where it does not.
TEST_F(FilterOverView, OpensInsideTheScreenWhereverItsPlaceWouldPutIt)
{
    const QRect area = Area();
    const struct {
        const char* name;
        QRect main;                 // the main window's frame
        std::optional<QRect> stored;  // left and top relative to the main window, width, height
        QSize size;                 // the overview's size then (empty: its frame as large as the area)
    } rows[] = {
        {"the default beside a main window at the right edge", QRect(area.right() - 400, 60, 380, 300), std::nullopt,
         QSize(300, 300)},
        {"a stored place right of the screen", QRect(40, 60, 300, 300), QRect(area.width() + 500, 10, 260, 200),
         QSize(260, 200)},
        {"a stored place above and left of it", QRect(40, 60, 300, 300), QRect(-3000, -3000, 260, 200),
         QSize(260, 200)},
        {"a stored size larger than the screen", QRect(40, 60, 300, 300),
         QRect(0, 0, area.width() + 400, area.height() + 300), QSize()},
    };
    for (const auto& row : rows) {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
        if (row.stored) {
            profile.SetInt(CFilterOverView::kSection, "left", row.stored->left());
            profile.SetInt(CFilterOverView::kSection, "top", row.stored->top());
            profile.SetInt(CFilterOverView::kSection, "width", row.stored->width());
            profile.SetInt(CFilterOverView::kSection, "height", row.stored->height());
        }
        main.setGeometry(row.main);
        QApplication::processEvents();
        overview = std::make_unique<CFilterOverView>(&main, profile, [this] { ++compositions; });
        overview->ShowOrHide();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get())) << row.name;
        QApplication::processEvents();
        const QRect place = overview->frameGeometry();
        EXPECT_TRUE(area.contains(place)) << row.name << ": " << place.x() << "," << place.y() << " " << place.width()
                                          << "x" << place.height();
        if (row.size.isEmpty())
            EXPECT_EQ(place.size(), area.size()) << row.name;
        else
            EXPECT_EQ(overview->size(), row.size) << row.name;
    }

    // Beside a main window that moves to the screen's edge, it stays inside too.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear();
    main.setGeometry(40, 60, 300, 300);
    overview = std::make_unique<CFilterOverView>(&main, profile, [this] { ++compositions; });
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    const int before = overview->frameGeometry().left();
    main.move(area.right() - 320, 60);
    QTRY_VERIFY(overview->frameGeometry().left() != before);
    EXPECT_TRUE(area.contains(overview->frameGeometry()));
}

// The columns share the list's width: no sideways scrolling, and the check boxes stay in sight
// after Delete moved the current row.
TEST_F(FilterOverView, ColumnsFitTheListAndTheCheckBoxesStayInSightAfterDelete)
{
    AddFilters({{L"a filter text long enough to fill the whole column and more than that", 0}, {L"two", 1},
                {L"three", 2}, {L"four", 0}},
               true);
    overview->ShowOrHide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overview.get()));
    QTableWidget* list = overview->List();
    const auto fits = [&](const char* when) {
        QApplication::processEvents();
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << when;
        EXPECT_EQ(list->horizontalScrollBar()->value(), 0) << when;
        EXPECT_LE(list->horizontalHeader()->length(), list->viewport()->width()) << when;
        if (list->rowCount() > 0) {
            const QRect check = list->visualItemRect(list->item(0, 0));
            EXPECT_GE(check.left(), 0) << when;
            EXPECT_LE(check.right(), list->viewport()->width()) << when;
        }
    };
    fits("shown");
    // The Type cell of the last row current, then two rows deleted.
    list->setCurrentCell(3, 2);
    ClickRow(1, Qt::NoModifier);
    ClickRow(3, Qt::ControlModifier);
    list->setCurrentCell(3, 2, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(list->rowCount(), 2);
    fits("after Delete");
    overview->resize(220, 200);
    fits("narrower");
}

}  // namespace
