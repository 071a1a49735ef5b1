#pragma once
// The filter overview: a tool window titled "Filters" that lists the filter set as a table
// ("Active" check box, "Text", "Type"), switches filters with the check boxes and removes the
// selected ones with Delete. It keeps its place relative to the main window (stored in the
// settings under "WindowsPositions\FilterOverview"), moves along when the main window moves, lies
// inside the screen's available area whatever was stored, and is only hidden, never destroyed, by
// its close box. Its columns always fit its width. It does not compose the screen itself: when
// filtering is on and a change needs the screen composed again it calls applyFilters once, with
// the framework lock held. GUI thread only.

#include <QDialog>

#include <functional>

class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace Ulka::Shell {

class CProfile;

class CFilterOverView : public QDialog {
    Q_OBJECT
public:
    // mainWindow: the window whose place this one follows (it must outlive this one).
    // applyFilters: the view's ApplyFilters(true).
    CFilterOverView(QWidget* mainWindow, CProfile& profile, std::function<void()> applyFilters);
    ~CFilterOverView() override;

    // The command "Filter Overview": hides the window when it is shown (storing nothing), else
    // puts it at its stored place, shows it and fills it.
    void ShowOrHide();
    // Whether the menu shows the command checked.
    bool IsShown() const { return isVisible(); }
    // Brings the rows in line with the filter set; nothing while the window is hidden.
    void Refresh();
    // The main window's top-left corner moved to (left, top): a shown overview keeps its offset.
    void FollowMainWindow(int left, int top);

    QTableWidget* List() const { return list_; }

    static const QString kSection;  // "WindowsPositions\FilterOverview"

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RestorePosition();
    void SavePosition();
    void RecordOffset();
    void OnItemChanged(QTableWidgetItem* item);
    void DeleteSelected();
    // The window system lets programs place their windows (not so under Wayland).
    static bool CanPlaceWindows();

    QWidget* mainWindow_;
    CProfile& profile_;
    std::function<void()> applyFilters_;
    QTableWidget* list_;
    // The user's moves and resizes come as many events and none says it is the last: the place
    // is stored once they have stopped for a moment.
    QTimer* saveTimer_;
    int offsetLeft_ = 0;  // this window's top-left corner minus the main window's, as last recorded
    int offsetTop_ = 0;
    bool refreshing_ = false;  // the rows change by Refresh, not by the user
    bool following_ = false;   // the window moves with the main window, not by the user
};

}  // namespace Ulka::Shell
