#pragma once
// The main window: menu bar, the "Standard" toolbar (with the find box's place), the message
// bar, the status bar and the text view as its only client, and the process's message box.
// Builds menus, keys and toolbar from the resource tables, adds its own and the application's
// commands to the view's command router, carries out every command through that router and keeps
// every item's enabled and checked state from its handler's rules, asked again whenever the view
// says a state may have changed and when a menu opens.
// Remembers its placement per open file. Runs Tools ▸ Associate and tells its outcome in the bar.

#include "CommandIds.h"
#include "CommandRouter.h"
#include "UlkaView.h"
#include "ViewShell.h"

#include <QHash>
#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;

namespace Ulka::Shell {

class CCustomCaptionBar;
class CDlgMessageBox;
class CFilterOverView;
class CNetworkTraceErrors;
class CProfile;
class CRecentFileList;
class CUlkaViewWnd;
class CUpdateCheck;

class CUlkaFrame : public QMainWindow, private ICommandStateObserver, private IViewShell {
    Q_OBJECT
public:
    // Adds the application's commands to a router (may be empty).
    using TAddCommands = std::function<void(CCommandRouter&)>;

    // Creates the whole window (hidden); the view's creation opens commandLine.fileToOpen.
    CUlkaFrame(CProfile& profile, CRecentFileList& recentFiles, const TAddCommands& addApplicationCommands,
               const TCommandLine& commandLine, QWidget* parent = nullptr);
    ~CUlkaFrame() override;

    // Carries out an enabled command; false when it has no handler or is disabled.
    bool RouteCommand(unsigned id);
    // The command's state by its handler's rules (disabled when nobody handles it).
    TCommandState QueryCommandState(unsigned id);
    // The one router of every command: the view's, this window's and the application's.
    CCommandRouter& Commands();
    // Brings every action's enabled and checked state up to date.
    void UpdateCommandStates();
    // Asks for UpdateCommandStates in the event loop's next turn, once however often it is asked.
    // Any thread may ask.
    void ScheduleCommandStates();

    // Puts the find box into the toolbar in place of the find command's button.
    void SetFindBox(QWidget* findBox);

    // Placement of the window for an open file: restored at creation, stored at close.
    void StorePlacement();
    bool RestorePlacement();
    // Shrinks and moves the window, frame included, into its screen's available area: the last
    // rows show the file's end, and a default size or a placement stored on a larger screen would
    // put them out of sight. Done at creation and once more when a window manager has framed it.
    void FitIntoScreen();

    QAction* Action(unsigned id) const { return actions_.value(id); }
    CUlkaViewWnd* View() const { return view_; }
    CCustomCaptionBar* MessageBar() const { return messageBar_; }
    // The process's one modeless message box, for errors told from any thread.
    CDlgMessageBox* MessageBox() const { return messageBox_; }
    // The filter overview, made when it is first shown (null until then).
    CFilterOverView* FilterOverview() const { return filterOverview_; }
    CUpdateCheck* UpdateCheck() const { return updateCheck_; }
    QToolBar* ToolBar() const { return toolBar_; }
    unsigned ApplicationLook() const { return look_; }

signals:
    // A file dropped on the window; the application opens it.
    void FileDropped(const std::wstring& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CommandStatesMayHaveChanged() override { ScheduleCommandStates(); }
    // IViewShell: the command line's live update and network trace, the trace's state in the title.
    void CheckForLiveUpdate() override;
    void StartNetworkTrace(int port) override;
    std::wstring TitleSuffix() override;

    // This window's commands, and those that do nothing yet.
    void AddCommands(CCommandRouter& router);

    QAction* MakeAction(unsigned id, const QString& text);
    void BuildMenus();
    void RemoveMenuEntries();
    void BuildAccelerators();
    void BuildToolBar();
    void BuildStatusBar();
    void RebuildRecentFileMenu();
    void SetApplicationLook(unsigned look);
    void ShowCustomizeDialog();
    void FocusPane(bool next);
    void ShowOrHideFilterOverview();
    // The Network Trace dialog, and starting the receiver from it or from the command line.
    void OnNetworkTrace();
    void StartNetworkTrace(int linkType, int port);

    CProfile& profile_;
    CRecentFileList& recentFiles_;
    QHash<unsigned, QAction*> actions_;
    QMenu* recentMenu_ = nullptr;
    QMenu* paneMenu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* encodingLabel_ = nullptr;  // the status bar's name of the decoding in use
    QAction* findPlaceholder_ = nullptr;
    CCustomCaptionBar* messageBar_ = nullptr;
    CDlgMessageBox* messageBox_ = nullptr;
    std::unique_ptr<CNetworkTraceErrors> networkErrors_;
    CFilterOverView* filterOverview_ = nullptr;
    CUlkaViewWnd* view_ = nullptr;
    CUpdateCheck* updateCheck_ = nullptr;
    std::atomic<bool> statesScheduled_{false};
    unsigned look_ = Ulka::Commands::ID_VIEW_APPLOOK_WINDOWS_7;
    bool fittedWhenShown_ = false;
};

}  // namespace Ulka::Shell
