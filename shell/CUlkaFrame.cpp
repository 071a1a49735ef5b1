#include "CUlkaFrame.h"

#include "CApplicationLook.h"
#include "CCustomCaptionBar.h"
#include "CDlgMessageBox.h"
#include "CDlgNetworkTrace.h"
#include "CFileAssociation.h"
#include "CFilterOverView.h"
#include "CFindComboButton.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "ShownPath.h"
#include "CNetworkTraceErrors.h"
#include "CUlkaViewWnd.h"
#include "CUpdateCheck.h"
#include "CommandTable.h"
#include "ApplicationInfo.h"
#include "FrameworkLock.h"
#include "NetworkTrace.h"
#include "ViewCommands.h"
#include "ViewFilters.h"
#include "ViewOverviewStrip.h"
#include "ViewSearch.h"
#include "QtPath.h"
#include "ScreenPlacement.h"
#include "ShellResources.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace Ulka::Shell {

using namespace Ulka::Commands;
namespace R = Ulka::Resources;

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// "prompt\ntooltip" of the string table.
void ApplyCommandString(QAction* action, unsigned id)
{
    const char* text = R::CommandString(id);
    if (!text)
        return;
    const QStringList parts = Utf8(text).split(QLatin1Char('\n'));
    action->setStatusTip(parts.value(0));
    if (parts.size() > 1)
        action->setToolTip(parts.value(1));
}

QString Unmnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

}  // namespace

CUlkaFrame::CUlkaFrame(CProfile& profile, CRecentFileList& recentFiles, const TAddCommands& addApplicationCommands,
                       const TCommandLine& commandLine, QWidget* parent)
    : QMainWindow(parent), profile_(profile), recentFiles_(recentFiles)
{
    InitShellResources();
    setObjectName(QStringLiteral("UlkaFrame"));
    // Every start begins with the same look; a look chosen from the menu is stored but not read back.
    SetApplicationLook(ID_VIEW_APPLOOK_WINDOWS_7);
    // The menu bar, without the entries this program does not offer.
    BuildMenus();
    RemoveMenuEntries();
    BuildAccelerators();

    // The view is the only client, under the message bar.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    messageBar_ = new CCustomCaptionBar(central);  // hidden until a message comes
    messageBox_ = new CDlgMessageBox(this);          // hidden until the first message
    view_ = new CUlkaViewWnd(profile_, central);
    column->addWidget(messageBar_);
    column->addWidget(view_, 1);
    setCentralWidget(central);
    connect(messageBar_, &CCustomCaptionBar::CommandTriggered, this, [this](unsigned id) { RouteCommand(id); });
    networkErrors_ = std::make_unique<CNetworkTraceErrors>(*messageBox_);
    {
        // The title tells the network trace's state; the command line's port starts it, and its
        // "-doliveupdate" the live update; the filter commands keep the overview's rows up to date.
        CFrameworkLockGuard lock;
        CUlkaView& view = view_->View();
        view.SetShell(this);
        view.Filters().SetOverviewRefresh([this] {
            if (filterOverview_)
                filterOverview_->Refresh();
        });
    }

    BuildToolBar();
    BuildStatusBar();

    // Every command has its one handler before the first state is asked.
    AddCommands(Commands());
    if (addApplicationCommands)
        addApplicationCommands(Commands());

    // The find box in the toolbar's place for it; its commands go the way of every command. Its
    // text is read by the rules of Find Next and the filters' and highlights' Add, at once: F3
    // typed right after the text must find it enabled.
    auto* findBox = new CFindComboButton(toolBar_);
    SetFindBox(findBox);
    connect(findBox, &CFindComboButton::CommandTriggered, this, [this](unsigned id) {
        RouteCommand(id);
        ScheduleCommandStates();
    });
    connect(findBox, &QComboBox::editTextChanged, this, &CUlkaFrame::UpdateCommandStates);
    // The overview strip counts the box's text: a pass for the text before stops at once.
    connect(findBox, &QComboBox::editTextChanged, this, [this] { view_->View().OverviewStrip().Sync(); });
    // An entry chosen from the history brings back the switch it was searched with.
    connect(findBox, &CFindComboButton::EntryChosen, this, [this](bool regex) {
        {
            CFrameworkLockGuard lock;
            view_->View().Search().SetRegex(regex);
        }
        ScheduleCommandStates();
    });
    // Highlight Text reads whether the find box has the focus.
    connect(qApp, &QApplication::focusChanged, this, &CUlkaFrame::ScheduleCommandStates);

    view_->setTitle = [this](const QString& title) { setWindowTitle(title); };
    view_->addRecentFile = [this](const std::wstring& path) { recentFiles_.Add(path); };
    connect(&recentFiles_, &CRecentFileList::Changed, this, [this] {
        RebuildRecentFileMenu();
        ScheduleCommandStates();
    });
    RebuildRecentFileMenu();

    // The view reaches the message bar and the find box; files dropped on the window open.
    {
        CFrameworkLockGuard lock;
        view_->View().SetMessageBar(messageBar_);
        view_->View().SetFindBox(findBox);
        // The actions' states follow the view's changes, not a poll.
        view_->View().SetCommandStateObserver(this);
    }
    setAcceptDrops(true);
    // The hourly update check; "-doliveupdate" makes the view ask it for a live update.
    updateCheck_ = new CUpdateCheck(profile_, this, messageBox_);
    setWindowIcon(QIcon(Utf8(R::kProgramIcon)));

    // The title shows the display name and the platform's version text; the view's creation
    // opens the command line's file.
    {
        CFrameworkLockGuard lock;
        view_->View().SetApplicationInfo(Utf8(R::kDisplayName).toStdWString(), Qel::Ng::GetVersionText());
    }
    view_->Create(commandLine);
    // The placement stored for the command line's file, kept inside the screen.
    resize(1000, 700);
    RestorePlacement();
    FitIntoScreen();

    UpdateCommandStates();
    view_->setFocus();
}

CUlkaFrame::~CUlkaFrame()
{
    // The base classes' destructors move the focus; this part of the frame is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    CFrameworkLockGuard lock;
    view_->View().StopAll();
    view_->View().SetMessageBar(nullptr);
    view_->View().SetFindBox(nullptr);
    view_->View().SetCommandStateObserver(nullptr);
    view_->View().SetShell(nullptr);
    view_->View().Filters().SetOverviewRefresh(nullptr);
    Qel::Ng::Connections::CNetworkTrace::Instance().ForgetErrorSink(networkErrors_.get());
}

void CUlkaFrame::CheckForLiveUpdate()
{
    if (updateCheck_)
        updateCheck_->CheckForLiveUpdate();
}

void CUlkaFrame::StartNetworkTrace(int port)
{
    StartNetworkTrace(Qel::Ng::Connections::eQelAsyncSocket, port);
}

std::wstring CUlkaFrame::TitleSuffix()
{
    return Qel::Ng::Connections::CNetworkTrace::Instance().TitleSuffix();
}

// ---------------------------------------------------------------- building

QAction* CUlkaFrame::MakeAction(unsigned id, const QString& text)
{
    QAction* action = actions_.value(id);
    if (!action) {
        action = new QAction(text, this);
        action->setData(id);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        if (const char* image = R::ToolbarImage(id))
            action->setIcon(QIcon(Utf8(image)));
        ApplyCommandString(action, id);
        connect(action, &QAction::triggered, this, [this, id] {
            RouteCommand(id);
            ScheduleCommandStates();  // the frame's own states: look, status bar
        });
        addAction(action);  // its keys work wherever the focus is in the window
        actions_.insert(id, action);
    } else if (!text.isEmpty() && action->text().isEmpty()) {
        action->setText(text);
    }
    return action;
}

void CUlkaFrame::BuildMenus()
{
    std::vector<QMenu*> stack;
    auto* looks = new QActionGroup(this);
    looks->setExclusive(true);
    for (const R::TMenuItem& item : R::MainMenu()) {
        QMenu* current = stack.empty() ? nullptr : stack.back();
        switch (item.kind) {
        case R::EMenuItem::ePopup: {
            QMenu* menu = current ? current->addMenu(Utf8(item.text)) : menuBar()->addMenu(Utf8(item.text));
            connect(menu, &QMenu::aboutToShow, this, &CUlkaFrame::UpdateCommandStates);
            stack.push_back(menu);
            break;
        }
        case R::EMenuItem::eEndPopup:
            stack.pop_back();
            break;
        case R::EMenuItem::eSeparator:
            current->addSeparator();
            break;
        case R::EMenuItem::eCommand: {
            QAction* action = MakeAction(item.id, Utf8(R::FindCommand(item.id)->menuText));
            if (item.id >= ID_VIEW_APPLOOK_FIRST && item.id <= ID_VIEW_APPLOOK_LAST) {
                action->setCheckable(true);
                looks->addAction(action);
            }
            current->addAction(action);
            break;
        }
        case R::EMenuItem::eRecentFiles: {
            // A submenu of the recent files; its entry is disabled while the list is empty.
            recentMenu_ = current->addMenu(Utf8(item.text));
            QAction* entry = recentMenu_->menuAction();
            entry->setData(item.id);
            entry->setObjectName(QStringLiteral("command%1").arg(item.id));
            actions_.insert(item.id, entry);
            break;
        }
        case R::EMenuItem::ePaneList:
            paneMenu_ = current;
            connect(current, &QMenu::aboutToShow, this, [this] {
                paneMenu_->clear();
                paneMenu_->addAction(toolBar_->toggleViewAction());
                paneMenu_->addSeparator();
                paneMenu_->addAction(MakeAction(ID_TOOLBAR_CUSTOMIZE, Utf8(R::kToolbarCustomize)));
            });
            break;
        }
    }
}

void CUlkaFrame::RemoveMenuEntries()
{
    auto findPopup = [this](const QString& part) -> QMenu* {
        for (QAction* top : menuBar()->actions())
            if (top->menu() && top->text().contains(part))
                return top->menu();
        return nullptr;
    };
    auto removeItem = [](QMenu* menu, const QString& part) {
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text().contains(part)) {
                menu->removeAction(action);
                return;
            }
    };
    removeItem(findPopup(QStringLiteral("Tools")), QStringLiteral("Qel log/trace Path settings"));
    removeItem(findPopup(QStringLiteral("Help")), QStringLiteral("Check for &updates"));
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->text().contains(QStringLiteral("Test"))) {
            menuBar()->removeAction(top);
            break;
        }
}

void CUlkaFrame::BuildAccelerators()
{
    for (const R::TCommand& command : R::Commands()) {
        QList<QKeySequence> keys;
        for (const char* key : command.keys)
            if (key)
                keys << QKeySequence(Utf8(key));
        if (keys.isEmpty())
            continue;
        QAction* action = MakeAction(command.id, QString());
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

void CUlkaFrame::BuildToolBar()
{
    toolBar_ = addToolBar(Utf8(R::kToolbarTitle));
    toolBar_->setObjectName(QStringLiteral("Standard"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(true);
    for (unsigned id : R::ToolbarButtons()) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = MakeAction(id, QString());
        if (action->text().isEmpty())
            action->setText(action->toolTip());
        toolBar_->addAction(action);
        if (id == ID_EDIT_FIND)
            findPlaceholder_ = action;
    }
    // The customize button at the bar's end.
    auto* customize = new QToolButton(toolBar_);
    customize->setObjectName(QStringLiteral("customizeButton"));
    customize->setText(QStringLiteral("\u25BE"));
    customize->setAutoRaise(true);
    customize->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(customize);
    menu->addAction(MakeAction(ID_TOOLBAR_CUSTOMIZE, Utf8(R::kToolbarCustomize)));
    customize->setMenu(menu);
    toolBar_->addWidget(customize);
}

void CUlkaFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->showMessage(tr("Ready"));
    // How the shown file's bytes are decoded, kept current with the command states.
    encodingLabel_ = new QLabel(bar);
    encodingLabel_->setObjectName(QStringLiteral("Encoding"));
    encodingLabel_->setFrameShape(QFrame::StyledPanel);
    bar->addPermanentWidget(encodingLabel_);
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(indicator), bar);
        label->setObjectName(QString::fromLatin1(indicator));
        label->setEnabled(false);
        label->setFrameShape(QFrame::StyledPanel);
        bar->addPermanentWidget(label);
    }
    connect(bar, &QStatusBar::messageChanged, this, [bar](const QString& message) {
        if (message.isEmpty())
            bar->showMessage(tr("Ready"));
    });
}

void CUlkaFrame::RebuildRecentFileMenu()
{
    if (!recentMenu_)
        return;
    for (QAction* action : recentMenu_->actions()) {
        recentMenu_->removeAction(action);
        action->deleteLater();
    }
    const auto& entries = recentFiles_.Entries();
    recentMenu_->menuAction()->setEnabled(!entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A '&' in a file name is part of the name, not a mnemonic.
        QString name = PathToQString(ShownPath(entries[i]));
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), recentMenu_);
        action->setStatusTip(tr("Open this document"));
        const std::wstring path = entries[i];
        connect(action, &QAction::triggered, this, [this, path] { emit FileDropped(path); });
        recentMenu_->addAction(action);
    }
}

void CUlkaFrame::SetFindBox(QWidget* findBox)
{
    if (!findPlaceholder_ || !findBox)
        return;
    toolBar_->insertWidget(findPlaceholder_, findBox);
    // The "Regular expression" switch beside the box: the command's own action, so that the
    // button, the Edit menu's item and Alt+R show one state, the view's.
    QAction* regex = MakeAction(ID_FIND_REGEX, QString());
    regex->setCheckable(true);
    regex->setIconText(QStringLiteral(".*"));
    auto* regexButton = new QToolButton(toolBar_);
    regexButton->setObjectName(QStringLiteral("RegexSwitch"));
    regexButton->setDefaultAction(regex);
    regexButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    regexButton->setAutoRaise(true);
    toolBar_->insertWidget(findPlaceholder_, regexButton);
    findPlaceholder_->setVisible(false);
    view_->focusFindBox = [findBox] { findBox->setFocus(Qt::ShortcutFocusReason); };
}

// ---------------------------------------------------------------- commands

CCommandRouter& CUlkaFrame::Commands()
{
    // The router lives in the view, a child of this window, and goes with it.
    return view_->View().Commands();
}

bool CUlkaFrame::RouteCommand(unsigned id)
{
    return Commands().Execute(id);
}

TCommandState CUlkaFrame::QueryCommandState(unsigned id)
{
    return Commands().State(id);
}

void CUlkaFrame::ScheduleCommandStates()
{
    if (statesScheduled_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            statesScheduled_ = false;
            UpdateCommandStates();
        },
        Qt::QueuedConnection);
}

void CUlkaFrame::UpdateCommandStates()
{
    for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
        const TCommandState state = QueryCommandState(it.key());
        QAction* action = it.value();
        action->setEnabled(state.enabled);
        if (state.checked && !action->isCheckable())
            action->setCheckable(true);
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
    if (encodingLabel_)
        encodingLabel_->setText(QString::fromWCharArray(EncodingName(view_->View().Document().Encoding())));
}

void CUlkaFrame::AddCommands(CCommandRouter& router)
{
    router.Add({
        {ID_APP_EXIT, {}, {}, [this] { close(); }},
        // The "Recent File" submenu opens only with entries in it; its entries open the files.
        {ID_FILE_MRU_FILE1, [this] { return !recentFiles_.Entries().empty(); }, {}, [] {}},
        {ID_NETWORK_TRACE, {}, {}, [this] { OnNetworkTrace(); }},
        {ID_VIEW_STATUS_BAR, {}, [this] { return statusBar()->isVisible(); },
         [this] { statusBar()->setVisible(!statusBar()->isVisible()); }},
        // Its submenu lists the panes; the command itself does nothing.
        {ID_VIEW_TOOLBARS, {}, {}, [] {}},
        {ID_TOOLBAR_CUSTOMIZE, {}, {}, [this] { ShowCustomizeDialog(); }},
        {ID_NEXT_PANE, {}, {}, [this] { FocusPane(true); }},
        {ID_PREV_PANE, {}, {}, [this] { FocusPane(false); }},
        {ID_FILTER_OVERVIEW, {}, [this] { return filterOverview_ && filterOverview_->IsShown(); },
         [this] { ShowOrHideFilterOverview(); }},
        {ID_CHECK_FOR_UPDATES, {}, {}, [this] { updateCheck_->CheckNow(); }},
        {ID_TOOLS_ASSOCIATE, {}, {},
         [this] {
             // The user asked: the bar says what changed, or why not.
             const TMessage told = DescribeAssociation(AssociateFileTypes(profile_));
             CFrameworkLockGuard lock;
             view_->View().ShowMessage(told);
         }},
    });
    // Every application look of the table; the current one carries the mark.
    for (const R::TCommand& command : R::Commands()) {
        const unsigned look = command.id;
        if (look >= ID_VIEW_APPLOOK_FIRST && look <= ID_VIEW_APPLOOK_LAST)
            router.Add({look, {}, [this, look] { return look == look_; }, [this, look] { SetApplicationLook(look); }});
    }
    // In menus, keys or toolbar, but with no action yet: shown disabled. The find command's
    // button stands for the find box's place; the trace path settings and the test command are
    // taken out of the menu at creation.
    router.AddWithoutAction({ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP,
                             ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_FIND, ID_TOOLS_TRACE_PATH_SETTINGS,
                             ID_TEST_COMMAND});
}

void CUlkaFrame::ShowOrHideFilterOverview()
{
    if (!filterOverview_) {
        // Its check boxes and Delete compose the screen again (once) while filtering is on.
        filterOverview_ = new CFilterOverView(this, profile_, [this] { view_->View().Document().ApplyFilters(true); });
        filterOverview_->installEventFilter(this);  // its own close box unchecks the command
    }
    filterOverview_->ShowOrHide();
}

void CUlkaFrame::OnNetworkTrace()
{
    CDlgNetworkTrace dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        StartNetworkTrace(dialog.LinkType(), dialog.Port());
}

void CUlkaFrame::StartNetworkTrace(int linkType, int port)
{
    using Qel::Ng::Connections::CNetworkTrace;
    CFrameworkLockGuard lock;
    CNetworkTrace& trace = CNetworkTrace::Instance();
    trace.StartListening(Qel::Ng::Connections::TLinkType(linkType), port, networkErrors_.get());
    // The trace file is shown, followed, once a sender can reach the port; an error was told.
    if (trace.ListenHandle())
        view_->View().Document().OpenFile(trace.GetFileName());
    view_->View().UpdateTitle();
}

void CUlkaFrame::SetApplicationLook(unsigned look)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    look_ = look;
    CApplicationLook::Apply(look);
    update();
    profile_.SetInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), int(look));
    QApplication::restoreOverrideCursor();
}

void CUlkaFrame::ShowCustomizeDialog()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Customize"));
    KeepOnScreen(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Buttons of the toolbar \"%1\":").arg(Utf8(R::kToolbarTitle)), &dialog));
    for (QAction* action : toolBar_->actions()) {
        if (action->isSeparator() || !action->data().isValid())
            continue;
        // The find command's place holds the find box once there is one.
        QString name = Unmnemonic(action->toolTip());
        auto* box = new QCheckBox(name, &dialog);
        const bool findPlace = action == findPlaceholder_;
        QWidget* findBox = findPlace ? toolBar_->widgetForAction(action) : nullptr;
        box->setChecked(findPlace ? true : action->isVisible());
        if (!findPlace)
            connect(box, &QCheckBox::toggled, action, &QAction::setVisible);
        else
            box->setEnabled(findBox != nullptr);
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

void CUlkaFrame::FocusPane(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == view_) {
        if (QWidget* other = next ? view_->nextInFocusChain() : view_->previousInFocusChain())
            other->setFocus(Qt::TabFocusReason);
    } else {
        view_->setFocus(Qt::TabFocusReason);
    }
}

// ---------------------------------------------------------------- window events

void CUlkaFrame::StorePlacement()
{
    std::wstring file;
    {
        CFrameworkLockGuard lock;
        file = view_->View().Document().FileName();
    }
    if (file.empty())
        return;
    profile_.SetBinary(CProfile::WindowPlacementSection(file), QStringLiteral("wpl"), saveGeometry());
}

bool CUlkaFrame::RestorePlacement()
{
    std::wstring file;
    {
        CFrameworkLockGuard lock;
        file = view_->View().Document().FileName();
    }
    if (file.empty())
        return false;
    const auto placement = profile_.GetBinary(CProfile::WindowPlacementSection(file), QStringLiteral("wpl"));
    if (!placement || !restoreGeometry(*placement))
        return false;
    // Shown normally, whatever state the window was left in.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    return true;
}

void CUlkaFrame::FitIntoScreen()
{
    Ulka::Shell::FitIntoScreen(this);
}

void CUlkaFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous() && !fittedWhenShown_) {
        fittedWhenShown_ = true;
        QTimer::singleShot(0, this, &CUlkaFrame::FitIntoScreen);
    }
}

void CUlkaFrame::closeEvent(QCloseEvent* event)
{
    {
        CFrameworkLockGuard lock;
        view_->View().StopAll();
    }
    StorePlacement();
    QMainWindow::closeEvent(event);
}

bool CUlkaFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filterOverview_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        ScheduleCommandStates();
    return QMainWindow::eventFilter(watched, event);
}

void CUlkaFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    view_->setFocus();
}

void CUlkaFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CUlkaFrame::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            emit FileDropped(PathFromQString(url.toLocalFile()));
            event->acceptProposedAction();
            return;
        }
    }
}

}  // namespace Ulka::Shell
