#include "CFilterOverView.h"

#include "CProfile.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "ScreenPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Ulka::Shell {

const QString CFilterOverView::kSection = QStringLiteral("WindowsPositions\\FilterOverview");

namespace {

enum EColumn { eActive = 0, eText = 1, eType = 2 };

const char* TypeText(int type)
{
    switch (type) {
    case CFilters::eAnd: return "and";
    case CFilters::eOr: return "or";
    case CFilters::eNot: return "not";
    default: return nullptr;
    }
}

// The row's filter, when it is still in the set (a row may outlive its filter until the next
// Refresh if someone forgot one).
CFilters::Filter* FilterOfRow(QTableWidget* list, int row)
{
    const QTableWidgetItem* item = list->item(row, eActive);
    if (!item)
        return nullptr;
    auto* filter = static_cast<CFilters::Filter*>(item->data(Qt::UserRole).value<void*>());
    const CFilters& filters = CFilters::Instance();
    for (int i = 0; i < filters.GetCount(); ++i)
        if (filters.GetAt(i) == filter)
            return filter;
    return nullptr;
}

void SetTextIfChanged(QTableWidget* list, int row, int column, const QString& text)
{
    QTableWidgetItem* item = list->item(row, column);
    if (item->text() != text)
        item->setText(text);
}

}  // namespace

CFilterOverView::CFilterOverView(QWidget* mainWindow, CProfile& profile, std::function<void()> applyFilters)
    : QDialog(mainWindow, Qt::Tool), mainWindow_(mainWindow), profile_(profile), applyFilters_(std::move(applyFilters)),
      list_(new QTableWidget(0, 3, this)), saveTimer_(new QTimer(this))
{
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(300);
    connect(saveTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            SavePosition();
    });
    setWindowTitle(QStringLiteral("Filters"));
    setSizeGripEnabled(false);
    KeepOnScreen(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);

    list_->setHorizontalHeaderLabels({QStringLiteral("Active"), QStringLiteral("Text"), QStringLiteral("Type")});
    list_->horizontalHeaderItem(eActive)->setTextAlignment(Qt::AlignCenter);
    list_->horizontalHeaderItem(eText)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list_->horizontalHeaderItem(eType)->setTextAlignment(Qt::AlignCenter);
    // The columns share the list's width: with room to scroll sideways, Delete's new current cell
    // would scroll the check boxes out of sight. The text takes what the other two leave.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = list_->horizontalHeader();
    header->setMinimumSectionSize(24);
    header->setSectionResizeMode(eActive, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(eText, QHeaderView::Stretch);
    header->setSectionResizeMode(eType, QHeaderView::ResizeToContents);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->installEventFilter(this);
    connect(list_, &QTableWidget::itemChanged, this, &CFilterOverView::OnItemChanged);
    mainWindow_->installEventFilter(this);
}

CFilterOverView::~CFilterOverView()
{
    if (mainWindow_)
        mainWindow_->removeEventFilter(this);
}

bool CFilterOverView::CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void CFilterOverView::ShowOrHide()
{
    CFrameworkLockGuard lock;
    if (isVisible()) {
        hide();
        return;
    }
    RestorePosition();
    show();
    Refresh();
}

void CFilterOverView::RestorePosition()
{
    if (!CanPlaceWindows())
        return;
    const QRect main = mainWindow_->frameGeometry();
    const int left = main.left() + profile_.GetInt(kSection, QStringLiteral("left"), main.width() + 10);
    const int top = main.top() + profile_.GetInt(kSection, QStringLiteral("top"), 0);
    const int width = profile_.GetInt(kSection, QStringLiteral("width"), 300);
    const int height = profile_.GetInt(kSection, QStringLiteral("height"), 300);
    following_ = true;
    resize(std::max(width, 1), std::max(height, 1));
    move(left, top);
    // The default beside the main window, or a place stored on a larger screen, may reach past
    // this screen's edge.
    FitIntoScreen(this);
    following_ = false;
    offsetLeft_ = frameGeometry().left() - main.left();
    offsetTop_ = frameGeometry().top() - main.top();
}

void CFilterOverView::SavePosition()
{
    if (!CanPlaceWindows())
        return;
    const QRect main = mainWindow_->frameGeometry();
    const QRect own = frameGeometry();
    profile_.SetInt(kSection, QStringLiteral("left"), own.left() - main.left());
    profile_.SetInt(kSection, QStringLiteral("top"), own.top() - main.top());
    profile_.SetInt(kSection, QStringLiteral("width"), width());
    profile_.SetInt(kSection, QStringLiteral("height"), height());
}

void CFilterOverView::RecordOffset()
{
    if (mainWindow_->isMinimized() || mainWindow_->isMaximized())
        return;
    const QRect main = mainWindow_->frameGeometry();
    offsetLeft_ = frameGeometry().left() - main.left();
    offsetTop_ = frameGeometry().top() - main.top();
}

void CFilterOverView::FollowMainWindow(int left, int top)
{
    if (!isVisible() || !CanPlaceWindows())
        return;
    // Along with the main window, but never past the screen's edge; the offset stays, so that it
    // comes back beside the main window when that moves back.
    const QRect place(QPoint(left + offsetLeft_, top + offsetTop_), frameGeometry().size());
    following_ = true;
    move(FitInto(place, AvailableArea(this)).topLeft());
    following_ = false;
}

void CFilterOverView::closeEvent(QCloseEvent* event)
{
    CFrameworkLockGuard lock;
    saveTimer_->stop();
    hide();
    SavePosition();
    event->ignore();  // hidden, not destroyed
}

void CFilterOverView::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (following_ || !isVisible())
        return;
    // Moved by the user: the offset to keep, and the place to remember.
    RecordOffset();
    if (event->spontaneous())
        saveTimer_->start();
}

void CFilterOverView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!following_ && isVisible() && event->spontaneous())
        saveTimer_->start();
}

bool CFilterOverView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainWindow_ && event->type() == QEvent::Move) {
        const QRect main = mainWindow_->frameGeometry();
        FollowMainWindow(main.left(), main.top());
    } else if (watched == list_ && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CFilterOverView::Refresh()
{
    if (!isVisible())
        return;
    CFrameworkLockGuard lock;
    const CFilters& filters = CFilters::Instance();
    refreshing_ = true;
    // Rows come and go at the top and are filled again from the top, so a new filter shows in
    // the last row.
    while (list_->rowCount() < filters.GetCount()) {
        list_->insertRow(0);
        auto* active = new QTableWidgetItem;
        active->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        list_->setItem(0, eActive, active);
        list_->setItem(0, eText, new QTableWidgetItem);
        auto* type = new QTableWidgetItem;
        type->setTextAlignment(Qt::AlignCenter);
        list_->setItem(0, eType, type);
    }
    while (list_->rowCount() > filters.GetCount())
        list_->removeRow(0);
    for (int row = 0; row < filters.GetCount(); ++row) {
        CFilters::Filter* filter = filters.GetAt(row);
        QTableWidgetItem* active = list_->item(row, eActive);
        active->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(filter)));
        active->setCheckState(filter->active ? Qt::Checked : Qt::Unchecked);
        // The text as it stands: a '%' in it is a character, never a format.
        SetTextIfChanged(list_, row, eText, QString::fromStdWString(filter->text));
        if (const char* type = TypeText(filter->type))
            SetTextIfChanged(list_, row, eType,
                             QString::fromLatin1(type) + (filter->regex ? QStringLiteral(" regex") : QString()));
    }
    refreshing_ = false;
}

void CFilterOverView::OnItemChanged(QTableWidgetItem* item)
{
    if (refreshing_ || item->column() != eActive)
        return;
    CFrameworkLockGuard lock;
    CFilters& filters = CFilters::Instance();
    CFilters::Filter* filter = FilterOfRow(list_, item->row());
    if (!filter)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    if (filter->active == checked)
        return;
    filters.SetActive(filter, checked);
    if (filters.Enabled() && applyFilters_)
        applyFilters_();
}

void CFilterOverView::DeleteSelected()
{
    std::vector<const CFilters::Filter*> selected;
    std::vector<CFilters::TRegexForms> kept;
    bool expressions = false;
    CFilters& filters = CFilters::Instance();
    {
        CFrameworkLockGuard lock;
        for (int row = 0; row < list_->rowCount(); ++row) {
            if (list_->item(row, eActive) && list_->item(row, eActive)->isSelected())
                if (CFilters::Filter* filter = FilterOfRow(list_, row)) {
                    selected.push_back(filter);
                    expressions = expressions || filter->regex;
                }
        }
        if (expressions)
            kept = filters.RegexForms(selected);
    }
    // The remaining expressions' sets compile with the lock released, which the readers wait
    // for; only this thread changes the list meanwhile.
    CFilters::TRegexSets prepared;
    if (expressions)
        prepared = File::CompileRegexSets(kept);
    CFrameworkLockGuard lock;
    filters.Remove(selected, std::move(prepared));
    Refresh();
    // Deleting the last filter leaves filtering on: every line then passes.
    if (filters.Enabled() && applyFilters_)
        applyFilters_();
}

}  // namespace Ulka::Shell
