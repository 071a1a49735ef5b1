// The main window offscreen: menus exactly as the table, command states by their update rules,
// accelerators, settings written and read back, the message bar and box fed from workers, and
// opening, selecting and deleting through the real widget.

#include "CCustomCaptionBar.h"
#include "CDlgMessageBox.h"
#include "CFilterOverView.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CUlkaApp.h"
#include "CUlkaFrame.h"
#include "CUlkaViewWnd.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "QtPath.h"
#include "QtWaitFor.h"
#include "TestFiles.h"
#include "ViewCommands.h"
#include "ViewFollow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include <functional>
#include <set>
#include <thread>

using namespace Ulka::Commands;
using namespace Ulka::Shell;

using TestSupport::WaitFor;

namespace {

// The name as the program sees it, whatever the C library's locale.
std::wstring WidePath(const std::filesystem::path& path) { return Qel::Ng::PathFromBytes(path.string()); }

// Fixture for the frame tests: each test gets its own temporary folder, profile and recent-file
// list holding up to 16 names, and the frame is built only when a test calls Make, so a test can
// first write files or settings that the frame will read at start.
class Frame : public ::testing::Test {
protected:
    // Empties the user-scope settings store under the program's keys before each test, so an
    // encoding, look, placement or recent file written by an earlier test cannot become the next
    // test's starting state.
    void SetUp() override { QSettings(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka").clear(); }
    // Drops the frame while the profile and recent list it was built with still exist.
    void TearDown() override { frame.reset(); }

    // Builds and shows a frame; an empty name leaves the start with no file to open.
    void Make(const std::wstring& file = {})
    {
        TCommandLine startup;
        startup.fileToOpen = file;
        // No command hook is passed here, so the router holds only what the frame and view add,
        // unlike the router test that hands in the application's commands.
        frame = std::make_unique<CUlkaFrame>(profile, recent, nullptr, startup);
        frame->show();
        // Later clicks use viewport sizes and geometry, which are only real once the window system
        // reports the window exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }

    // Lists a menu's visible entries as a user sees them, with "-" for each separator; hidden
    // actions are skipped, so the expected lists name only what is shown.
    QStringList MenuTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->isVisible())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Matches the menu-bar text exactly, mnemonic '&' included, and returns null when no popup has
    // that text.
    QMenu* TopMenu(const QString& text)
    {
        for (QAction* a : frame->menuBar()->actions())
            if (a->text() == text)
                return a->menu();
        return nullptr;
    }

    TestSupport::TempDir dir;
    CProfile profile;
    CRecentFileList recent{16};
    std::unique_ptr<CUlkaFrame> frame;
};

// The encoding chosen in View > Encoding is checked, named in the status bar and kept for the
// next start.
TEST_F(Frame, TheChosenEncodingIsCheckedNamedInTheStatusBarAndKept)
{
    Make();
    // Looked up anew on each call, because after the frame is rebuilt below, a pointer kept from
    // the first frame would point into a destroyed window.
    const auto label = [&] { return frame->statusBar()->findChild<QLabel*>(QStringLiteral("Encoding")); };
    ASSERT_NE(label(), nullptr);
    // States are refreshed explicitly before reading, since this check does not run the event loop
    // that would otherwise apply them.
    frame->UpdateCommandStates();
    EXPECT_EQ(label()->text(), "UTF-8");
    EXPECT_TRUE(frame->Action(ID_VIEW_ENCODING_AUTOMATIC)->isChecked());
    frame->RouteCommand(ID_VIEW_ENCODING_BYTES);
    frame->UpdateCommandStates();
    EXPECT_EQ(label()->text(), "Bytes");
    EXPECT_TRUE(frame->Action(ID_VIEW_ENCODING_BYTES)->isChecked());
    EXPECT_FALSE(frame->Action(ID_VIEW_ENCODING_AUTOMATIC)->isChecked());
    // The Bytes choice is stored as 1; the default of -1 makes a missing key fail rather than pass
    // by chance.
    EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("Encoding"), -1), 1);
    // A new frame reads the stored encoding back, so the label must say Bytes without any command
    // being routed.
    frame.reset();
    Make();
    frame->UpdateCommandStates();
    EXPECT_EQ(label()->text(), "Bytes");
}

TEST_F(Frame, MenuBarHoldsThePopupsAndEntriesOfTheTableWithoutTheRemovedOnes)
{
    Make();
    QStringList tops;
    for (QAction* a : frame->menuBar()->actions())
        tops << a->text();
    // The top-level popups in their order, mnemonics included.
    EXPECT_EQ(tops, (QStringList{"&File", "&Edit", "&View", "Filter", "Highlight", "Tools", "&Help"}));
    EXPECT_EQ(MenuTexts(TopMenu("&File")),
              (QStringList{"&Open...\tCtrl+O", "Open &Remote...", "Network Trace...", "Save &As...", "&Delete", "-", "&Print...\tCtrl+P",
                           "Print Pre&view", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_EQ(MenuTexts(TopMenu("&Edit")),
              (QStringList{"&Undo", "-", "&Copy", "Find &Next", "Find &Previous", "Find Next across files",
                           "Find Previous across files", "&Regular expression", "-", "Toggle &Mark", "Next Mar&k",
                           "Previous M&ark", "Mark&s...", "Copy Marked &Lines"}));
    EXPECT_EQ(MenuTexts(TopMenu("&View")),
              (QStringList{"&Toolbars and Docking Windows", "&Status Bar", "&Application Look", "Follow", "Follow File",
                           "Go to Time...", "Show File Positions of Lines", "Keep search result centered",
                           "Overview Strip", "&Encoding"}));
    // Encoding is a submenu inside View, so it is found through View's own actions rather than the
    // menu bar.
    QMenu* encodings = nullptr;
    for (QAction* a : TopMenu("&View")->actions())
        if (a->text() == "&Encoding")
            encodings = a->menu();
    ASSERT_NE(encodings, nullptr);
    EXPECT_EQ(MenuTexts(encodings), (QStringList{"Automatic (UTF-8, UTF-16 by its mark)",
                                                 "Bytes (printable ASCII, every other byte a dot)"}));
    EXPECT_EQ(MenuTexts(TopMenu("Tools")), (QStringList{"Associate file types (trc, log and act)"}));
    EXPECT_EQ(MenuTexts(TopMenu("&Help")), (QStringList{"&About Ulka..."}));
    // Only the last Filter entry is pinned; the trailing space is part of the expected text.
    EXPECT_EQ(MenuTexts(TopMenu("Filter")).last(), "Filter mode ");

    // The looks: Windows 7 at every start, the radio mark on the current one.
    EXPECT_EQ(frame->ApplicationLook(), unsigned(ID_VIEW_APPLOOK_WINDOWS_7));
    // Choosing a look moves the radio check and stores the chosen id under Workspace.
    frame->RouteCommand(ID_VIEW_APPLOOK_OFF_2007_BLACK);
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(ID_VIEW_APPLOOK_OFF_2007_BLACK)->isChecked());
    EXPECT_FALSE(frame->Action(ID_VIEW_APPLOOK_WIN_2000)->isChecked());
    EXPECT_EQ(profile.GetInt(QStringLiteral("Workspace"), QStringLiteral("ApplicationLook"), 0),
              int(ID_VIEW_APPLOOK_OFF_2007_BLACK));
    // Even with a different look stored, a new frame starts with the same default look, so the
    // stored value is not applied at start.
    frame.reset();
    Make();
    EXPECT_EQ(frame->ApplicationLook(), unsigned(ID_VIEW_APPLOOK_WINDOWS_7));

    EXPECT_EQ(frame->ToolBar()->windowTitle(), "Standard");
}

// The menus, keys and toolbar against the command table, entry by entry under the ids' names: each
// command the frame keeps sits in its popup with its record's text, keys, image and prompt.
TEST_F(Frame, MenusKeysAndToolbarAreBuiltFromTheCommandTable)
{
    namespace R = Ulka::Resources;
    Make();
    // Unknown ids come back as "no record", so a mismatch shows up as a readable string in the
    // comparison instead of stopping the test.
    auto name = [](unsigned id) {
        const R::TCommand* command = R::FindCommand(id);
        return std::string(command ? command->name : "no record");
    };
    // The layout's popups and commands as "File/ID_FILE_OPEN" paths; the frame drops three.
    const std::set<std::string> dropped = {"ID_TOOLS_TRACE_PATH_SETTINGS", "ID_CHECK_FOR_UPDATES", "ID_TEST_COMMAND"};
    // Walks the table's flat item list with a stack of popup names; front() is always the
    // top-level popup, so an entry of a nested popup such as Encoding is filed as "View/<id
    // name>", the same way the walk below files what the frame shows.
    std::vector<std::string> expected;
    std::vector<std::string> popups;
    for (const R::TMenuItem& item : R::MainMenu()) {
        if (item.kind == R::EMenuItem::ePopup)
            popups.push_back(QString::fromUtf8(item.text).remove('&').toStdString());
        else if (item.kind == R::EMenuItem::eEndPopup)
            popups.pop_back();
        else if (item.kind == R::EMenuItem::eCommand && !dropped.count(name(item.id)))
            expected.push_back(popups.front() + "/" + name(item.id));
    }
    std::vector<std::string> shown;
    // A popup without data is plain nesting and is entered under the same top name; an action with
    // data is a command even when it also carries a submenu, as the recent-file entry does, and
    // that entry is skipped like separators and hidden actions.
    std::function<void(QMenu*, const std::string&)> walk = [&](QMenu* menu, const std::string& top) {
        for (QAction* action : menu->actions()) {
            if (action->menu() && action->data().isNull()) {
                walk(action->menu(), top);
                continue;
            }
            if (action->isSeparator() || !action->isVisible() || action->data().isNull() ||
                action->data().toUInt() == ID_FILE_MRU_FILE1)
                continue;
            const unsigned id = action->data().toUInt();
            shown.push_back(top + "/" + name(id));
            // A command the frame shows must have a table record, and its menu text must be that
            // record's text unchanged.
            ASSERT_NE(R::FindCommand(id), nullptr) << id;
            EXPECT_EQ(action->text().toStdString(), R::FindCommand(id)->menuText) << name(id);
        }
    };
    // Top texts lose their '&' so they match the popup names gathered from the table.
    for (QAction* top : frame->menuBar()->actions())
        walk(top->menu(), top->text().remove('&').toStdString());
    EXPECT_EQ(shown, expected);

    // Only commands that have keys in the table are required to have an action; for those, the
    // shortcuts must match the table's keys in the same order.
    for (const R::TCommand& command : R::Commands()) {
        QAction* action = frame->Action(command.id);
        QList<QKeySequence> keys;
        for (const char* key : command.keys)
            if (key)
                keys << QKeySequence(QString::fromUtf8(key));
        if (!keys.isEmpty()) {
            ASSERT_NE(action, nullptr) << command.name;
            EXPECT_EQ(action->shortcuts(), keys) << command.name;
        }
        // The table keeps one prompt, which the frame splits into the status tip and the tooltip
        // at the newline; joining them again must give the prompt back.
        if (action && command.prompt) {
            EXPECT_EQ(action->statusTip() + "\n" + action->toolTip(), QString::fromUtf8(command.prompt)) << command.name;
        }
    }
    std::vector<std::string> buttons;
    std::vector<std::string> tableButtons;
    // Zero entries in the table's toolbar list are skipped, and separators and data-less actions
    // on the frame's side are too, so only command buttons are compared, in order.
    for (unsigned id : R::ToolbarButtons())
        if (id)
            tableButtons.push_back(name(id));
    for (QAction* action : frame->ToolBar()->actions())
        if (!action->isSeparator() && !action->data().isNull()) {
            buttons.push_back(name(action->data().toUInt()));
            // Every toolbar command must carry an image.
            EXPECT_FALSE(action->icon().isNull()) << buttons.back();
        }
    EXPECT_EQ(buttons, tableButtons);
}

// One router behind menus, keys and toolbar: the view's, the frame's and the application's
// commands together give every command of the table its handler (a second one for an id is
// refused when it is added), and none handles an id that the table does not know.
TEST_F(Frame, EveryCommandOfTheTableHasAHandlerAndNoHandlerLiesOutsideIt)
{
    namespace R = Ulka::Resources;
    // The application object must outlive the frame, because its commands are added to the frame's
    // router through the hook below.
    CUlkaApp application({"ulka"});
    TCommandLine startup;
    // The frame is never shown here; the router is complete as soon as construction ends.
    frame = std::make_unique<CUlkaFrame>(
        profile, recent, [&](CCommandRouter& router) { application.AddCommands(router); }, startup);
    std::vector<std::string> withoutHandler;
    // Every table id needs some handler, whichever of view, frame or application added it.
    for (const R::TCommand& command : R::Commands())
        if (!frame->Commands().Handles(command.id))
            withoutHandler.push_back(command.name);
    EXPECT_EQ(withoutHandler, std::vector<std::string>{});
    std::vector<unsigned> outsideTheTable;
    // Conversely, each id registered with the router must be known to the table.
    for (unsigned id : frame->Commands().Ids())
        if (!R::FindCommand(id))
            outsideTheTable.push_back(id);
    EXPECT_EQ(outsideTheTable, std::vector<unsigned>{});
    // The About command's handler holds the application.
    frame.reset();
}

TEST_F(Frame, DisabledCommandsLookDisabledInEveryLook)
{
    Make();
    for (unsigned look : {ID_VIEW_APPLOOK_WINDOWS_7, ID_VIEW_APPLOOK_OFF_2007_BLACK, ID_VIEW_APPLOOK_WIN_2000}) {
        // Each look sets the application palette; in every one, the disabled color of the three
        // text roles must differ from the active one, or disabled entries would look enabled.
        frame->RouteCommand(look);
        const QPalette palette = QApplication::palette();
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            EXPECT_NE(palette.color(QPalette::Disabled, role), palette.color(QPalette::Active, role))
                << "look " << look << ", role " << role;
    }
}

TEST_F(Frame, CommandsWithoutHandlersAreDisabledAndUpdateRulesDecideTheOthers)
{
    Make();
    frame->UpdateCommandStates();
    // These commands have no handler, so they stay disabled whatever the state.
    for (unsigned id : {ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, ID_EDIT_UNDO})
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->Action(ID_FILE_OPEN)->isEnabled());
    // Copy's rule reads the selection and Delete's reads the open file; with neither, both are
    // off, and the recent-file entry is off while the list is empty.
    EXPECT_FALSE(frame->Action(ID_EDIT_COPY)->isEnabled());    // no selection
    EXPECT_FALSE(frame->Action(ID_FILE_DELETE)->isEnabled());  // no file
    EXPECT_FALSE(frame->Action(ID_FILE_MRU_FILE1)->isEnabled());  // no recent file yet
    // Follow File starts checked and file positions start hidden.
    EXPECT_TRUE(frame->Action(ID_VIEW_FOLLOW_FILE)->isChecked());
    EXPECT_FALSE(frame->Action(ID_VIEW_SHOW_FILE_POSITIONS)->isChecked());

    // Accelerators as the table says.
    EXPECT_EQ(frame->Action(ID_FILE_OPEN)->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+O")});
    EXPECT_EQ(frame->Action(ID_EDIT_COPY)->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
    EXPECT_EQ(frame->Action(ID_FIND_PREVIOUS_ACROSS_FILES)->shortcuts(),
              QList<QKeySequence>{QKeySequence("Ctrl+Shift+F3")});
    EXPECT_EQ(frame->Action(ID_VIEW_FOLLOW)->shortcuts(), QList<QKeySequence>{QKeySequence("End")});

    // The display options: both values written whichever changed.
    frame->RouteCommand(ID_VIEW_SHOW_FILE_POSITIONS);
    // Toggling one display option writes both keys; the default of -1 tells a written 0 from a
    // missing value.
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(ID_VIEW_SHOW_FILE_POSITIONS)->isChecked());
    EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("ShowFilePosition"), -1), 1);
    EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("KeepSearchResultsCentered"), -1), 0);
    // Toggles the option back to unchecked.
    frame->RouteCommand(ID_VIEW_SHOW_FILE_POSITIONS);
}

TEST_F(Frame, MessageBarAndMessageBoxTakeRequestsFromAWorkerThread)
{
    Make();
    CCustomCaptionBar* bar = frame->MessageBar();
    EXPECT_FALSE(bar->isVisible());
    // The bar starts hidden, with this image id set.
    EXPECT_EQ(bar->ImageId(), 313u);
    CDlgMessageBox* box = frame->MessageBox();
    // The worker takes the framework lock, as callbacks on other threads do; the widgets change
    // only once the GUI thread runs the posted requests, hence the wait after the join.
    std::thread worker([&] {
        CFrameworkLockGuard lock;  // as a worker in a callback would
        bar->Show(TMessage{314, L"Search text not found", TMessage::EButton::eCancel, true});
        box->Show(L"Network Trace", L"first error");
        box->Show(L"Network Trace", L"second error");
    });
    // Joined first, so all three requests are queued before the wait starts.
    worker.join();
    // The second box request replaces the first text rather than opening a second box.
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && box->isVisible() && box->Text() == "second error"; }));
    EXPECT_EQ(bar->Text(), "Search text not found");
    EXPECT_EQ(bar->ImageId(), 314u);
    EXPECT_TRUE(bar->IsButtonShown());
    EXPECT_EQ(box->windowTitle(), "Network Trace");
}

TEST_F(Frame, MessageBarKeepsTheOrderOfRequestsAcrossThreads)
{
    // A search that ended on a worker queues its text; the next search, started on the GUI
    // thread before that text was shown, must not be overwritten by it.
    Make();
    CCustomCaptionBar* bar = frame->MessageBar();
    // The worker's message is posted before the GUI thread's own Show below, yet it is handled
    // later; the bar must keep the later request's message.
    std::thread worker([&] { bar->Show(TMessage::Told(313, L"'a' was found.")); });
    worker.join();
    bar->Show(TMessage::Running(L"Searching for b..."));
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return bar->Text() == "Searching for b...";
    }));
    // One more pass of events gives any still-queued earlier request a chance to overwrite the
    // text, so the check after it means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->Text(), "Searching for b...");
    // The later message whole, not its text beside the earlier one's sign and close box.
    EXPECT_EQ(bar->ImageId(), 230u);
    EXPECT_TRUE(bar->IsButtonShown());
    EXPECT_FALSE(bar->IsCloseBoxShown());
}

TEST_F(Frame, TheCloseBoxHidesTheBarUntilTheNextMessage)
{
    Make();
    CCustomCaptionBar* bar = frame->MessageBar();
    bar->Show(TMessage::Told(314, L"absent was not found"));
    ASSERT_TRUE(bar->isVisible());
    // The close box is found by object name and clicked like a user would.
    bar->findChild<QToolButton*>("MessageBarClose")->click();
    EXPECT_FALSE(bar->isVisible());
    // The next message shows the bar again, with no separate step needed to undo the close.
    bar->Show(TMessage::Running(L"Searching for b..."));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Text(), "Searching for b...");
    EXPECT_EQ(bar->ImageId(), 230u);
    EXPECT_TRUE(bar->IsButtonShown());
    EXPECT_FALSE(bar->IsCloseBoxShown());
}

TEST_F(Frame, NoMessageWidensTheWindow)
{
    Make();
    // Sets a known width; the empty message below settles the bar's layout before that width is
    // recorded.
    frame->resize(700, 480);
    CCustomCaptionBar* bar = frame->MessageBar();
    bar->Show(TMessage{});
    QCoreApplication::processEvents();
    const int width = frame->frameGeometry().width();
    auto* label = bar->findChild<QLabel*>("MessageBarText");
    // The text is a quote, n 'q's, and "' was found.", so 200 gives 214 characters and 700000
    // gives 700014; either way the window keeps its width and the label shows fewer than 200
    // characters.
    for (int length : {200, 700000}) {
        const std::wstring text = L"'" + std::wstring(length, L'q') + L"' was found.";
        bar->Show(TMessage::Told(313, text));
        // Each level of layouts asks the next one up with an event of its own.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(frame->frameGeometry().width(), width) << length;
        EXPECT_LE(frame->minimumSizeHint().width(), width) << length;
        // The bar keeps the full text even though the label shows a shortened one.
        EXPECT_EQ(bar->Text().toStdWString(), text);
        // Cut in the middle, so that the outcome at the end stays readable.
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().endsWith("' was found.")) << label->text().toStdString();
        EXPECT_LT(label->text().size(), 200) << length;
    }
    // Wider again, the bar shows more of the text.
    const qsizetype shown = label->text().size();
    // After widening by 90 pixels and letting the layouts settle, the label must show more
    // characters than before.
    frame->resize(790, 480);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(label->text().size(), shown);
}

TEST_F(Frame, OpensSelectsAndRemembersPlacementAndRecentFilesWithOddNames)
{
    // The name has spaces, brackets and non-ASCII letters, to test how odd names pass through the
    // title, the recent list and placement keys.
    const auto path = dir / "a b [33] ünï.trc";
    std::string bytes;
    // 200 numbered lines; the click below expects the bottom row to show the last one.
    for (int i = 1; i <= 200; ++i)
        bytes += "line " + std::to_string(i) + " Queue::Push(item)\n";
    TestSupport::WriteFile(path, bytes);
    Make(WidePath(path));
    CUlkaViewWnd* view = frame->View();
    // Document state is read under the framework lock; the wait ends once more than 5 lines are
    // read and the backward read has finished.
    ASSERT_TRUE(WaitFor([&] {
        CFrameworkLockGuard lock;
        return view->View().Document().Lines().GetCount() > 5 && !view->View().Document().IsReadingBackward();
    }));
    EXPECT_TRUE(frame->windowTitle().startsWith(PathToQString(WidePath(path)) + " - Ulka Viewer "));
    ASSERT_FALSE(recent.Entries().empty());
    EXPECT_EQ(recent.Entries().front(), WidePath(path));
    // The "Recent File" submenu shows the names as they are; a '&' is no mnemonic.
    const auto ampersand = dir / "R&D.log";
    // A name with '&' goes to the top of the list; its entry doubles the '&' so the menu shows it
    // rather than taking it as a mnemonic.
    recent.Add(WidePath(ampersand));
    QAction* recentEntry = frame->Action(ID_FILE_MRU_FILE1);
    ASSERT_TRUE(recentEntry->menu());
    EXPECT_TRUE(recentEntry->isEnabled());
    EXPECT_EQ(MenuTexts(recentEntry->menu()),
              (QStringList{"&1 " + PathToQString(WidePath(ampersand)).replace("&", "&&"), "&2 " + PathToQString(WidePath(path))}));
    // Removes the '&' entry again, leaving the opened file first.
    recent.Remove(0);

    // A click on the bottom row selects that whole line; Copy becomes enabled.
    const QPoint bottom(200, view->viewport()->height() - 3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, bottom);
    EXPECT_EQ(view->Selection().GetSelectedText(), L"line 200 Queue::Push(item)\n");
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(ID_EDIT_COPY)->isEnabled());
    EXPECT_FALSE(frame->Action(ID_VIEW_FOLLOW)->isChecked());  // a selection ends following
    // A double click on the same row must still leave some selection.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(24 + 6 * 13 + 3, bottom.y()));
    EXPECT_FALSE(view->Selection().GetSelectedText().empty());

    // End in the view runs GoToEnd (following again), not the toggling accelerator.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_TRUE(WaitFor([&] { return CViewFollow::IsFollowing(view->View().Document()); }));

    // Placement and recent files survive a restart.
    frame->move(40, 50);
    frame->resize(700, 480);
    frame->close();
    recent.Save(profile);
    frame.reset();
    CRecentFileList reloaded{16};
    reloaded.Load(profile);
    ASSERT_FALSE(reloaded.Entries().empty());
    EXPECT_EQ(reloaded.Entries().front(), WidePath(path));
    EXPECT_TRUE(profile.GetBinary(CProfile::WindowPlacementSection(WidePath(path)), "wpl").has_value());
    // Reopening the same file must bring back the saved size.
    Make(WidePath(path));
    EXPECT_EQ(frame->size(), QSize(700, 480));
}

// Delete from the toolbar's button asks first; only Yes removes the file, and the message bar says
// what went. A file of 1,258,291 bytes is "1.2 MB".
TEST_F(Frame, DeleteAsksFirstAndOnlyYesRemovesTheFile)
{
    const auto path = dir / "to delete.log";
    std::string bytes;
    // Lines are appended until there are at least 1258291 bytes, then cut to one byte short with a
    // newline added, giving exactly 1258291 bytes ending in a newline; 1258291 / 1048576 is about
    // 1.19999, shown as 1.2 MB.
    while (bytes.size() < 1258291)
        bytes += "2026-12-13 08:00:00.000 [1a2c] Queue::Push(item) request done\n";
    bytes.resize(1258291 - 1);
    bytes += '\n';
    TestSupport::WriteFile(path, bytes);
    Make(WidePath(path));
    // Opening is asynchronous, so states are refreshed on each poll until Delete becomes enabled.
    ASSERT_TRUE(WaitFor([&] {
        frame->UpdateCommandStates();
        return frame->Action(ID_FILE_DELETE)->isEnabled();
    }));
    // The click goes through the toolbar's own button for the Delete action, not through the
    // router.
    auto* button = qobject_cast<QToolButton*>(frame->ToolBar()->widgetForAction(frame->Action(ID_FILE_DELETE)));
    ASSERT_NE(button, nullptr);
    const QString question = "Delete " + PathToQString(WidePath(path)) + " (1.2 MB)? This cannot be undone.";

    // Each answer in turn; the file stays until Yes.
    const struct {
        const char* answer;
        std::function<void(QMessageBox*)> give;
        bool deleted;
    } rows[] = {
        {"No", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, false},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"Enter, the default", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
    };
    // Each click must open the question afresh, and the file must still be there while it is
    // asked.
    for (const auto& row : rows) {
        button->click();
        QMessageBox* box = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            box = frame->findChild<QMessageBox*>("DeleteQuestion");
            return box && box->isVisible();
        })) << row.answer << ": no question; the file " << (std::filesystem::exists(path) ? "is kept" : "is gone");
        EXPECT_TRUE(std::filesystem::exists(path)) << row.answer;
        EXPECT_EQ(box->text(), question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
        row.give(box);
        // The box must be destroyed, not merely hidden, once answered; findChild then finds
        // nothing.
        ASSERT_TRUE(WaitFor([&] { return !frame->findChild<QMessageBox*>("DeleteQuestion"); })) << row.answer;
        // For each refusal, one more pass of events must leave the file in place and the message
        // bar hidden.
        if (!row.deleted) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(std::filesystem::exists(path)) << row.answer;
            EXPECT_FALSE(frame->MessageBar()->isVisible()) << row.answer;
        }
    }
    // After Yes, the file is gone and the bar names it with the same size as the question.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(WaitFor([&] { return frame->MessageBar()->isVisible(); }));
    EXPECT_EQ(frame->MessageBar()->Text(), "Deleted " + PathToQString(WidePath(path)) + " (1.2 MB)");
}

// Tools ▸ Associate says in the message bar what it changed, or why it could not.
TEST_F(Frame, AssociateSaysWhatItChangedOrWhyItCouldNot)
{
    Make();
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    // A regular file, so a data folder under it cannot be created and the write fails with "Not a
    // directory".
    const auto blocker = dir / "a file, not a folder";
    TestSupport::WriteFile(blocker, "x");
    const struct {
        const char* name;
        std::string dataHome;
        unsigned image;
        QString starts;
        QString tells;
    } rows[] = {
        {"written", data, TMessage::kGoodImage,
         "Ulka Viewer is now the opener of .act, .trc and .log files (defaults in " +
             QString::fromStdString(config) + "/mimeapps.list)",
         ""},
        {"a data folder inside a file", (blocker / "data").string(), TMessage::kBadImage,
         "Could not make Ulka Viewer the opener of .act, .trc and .log files: cannot write " +
             QString::fromStdString((blocker / "data").string()) + "/",
         "Not a directory"},
    };
    for (const auto& row : rows) {
        ::setenv("XDG_DATA_HOME", row.dataHome.c_str(), 1);
        frame->MessageBar()->Hide();
        const bool routed = frame->RouteCommand(ID_TOOLS_ASSOCIATE);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ASSERT_TRUE(routed) << row.name;
        ASSERT_TRUE(WaitFor([&] { return frame->MessageBar()->isVisible(); })) << row.name;
        const QString text = frame->MessageBar()->Text();
        EXPECT_TRUE(text.startsWith(row.starts)) << row.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(row.tells)) << row.name << ": " << text.toStdString();
        EXPECT_EQ(frame->MessageBar()->ImageId(), row.image) << row.name;
    }
    // The first row must have written the log type's default into mimeapps.list under the config
    // home.
    QFile list(QString::fromStdString(config + "/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("text/x-log=ulka.desktop"));
}

TEST_F(Frame, BadPathsOpenAnEmptyViewWithThePathInTheTitle)
{
    const auto fifo = dir / "pipe";
    // A named pipe, one of three paths that are not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The message bar says why, and no box stops the user.
    const std::pair<std::filesystem::path, QString> cases[] = {
        {dir / "missing.log", QStringLiteral("Waiting for %1 to appear")},
        {dir.Path(), QStringLiteral("%1 is a folder, not a file")},
        {fifo, QStringLiteral("%1 is a pipe (FIFO), not a file")},
    };
    // A missing file, the temporary folder itself and the pipe: each gives an empty view, the path
    // in the title and a reason in the message bar.
    for (const auto& [path, message] : cases) {
        Make(WidePath(path));
        ASSERT_TRUE(WaitFor([&] { return frame->MessageBar()->isVisible(); })) << path;
        // Once posted events have run, any request for a box would already have opened it, so the
        // null modal widget below means none was asked for.
        ASSERT_TRUE(TestSupport::WaitForPostedEvents());  // a box would have been asked for by now
        EXPECT_TRUE(frame->windowTitle().startsWith(PathToQString(WidePath(path)))) << path;
        EXPECT_TRUE(frame->MessageBar()->isVisible()) << path;
        EXPECT_EQ(frame->MessageBar()->Text(), message.arg(PathToQString(WidePath(path))));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << path;
        // The line count is read under the framework lock.
        CFrameworkLockGuard lock;
        EXPECT_EQ(frame->View()->View().Document().Lines().GetCount(), 0) << path;
        frame.reset();
    }
}

TEST_F(Frame, MalformedSettingsFallBackToTheirDefaults)
{
    // Writes malformed values straight into the same store the profile reads.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Qelcorp", "Ulka");
    store.setValue("Settings/ShowFilePosition", "yes please");
    store.setValue("Recent File List/File1", 42);
    store.sync();
    // A string that is not a number yields the default; as binary it yields nothing.
    EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("ShowFilePosition"), 0), 0);
    EXPECT_FALSE(profile.GetBinary(QStringLiteral("Settings"), QStringLiteral("ShowFilePosition")).has_value());
    recent.Load(profile);
    // A number where a file name is expected is either dropped or read as the text "42".
    EXPECT_TRUE(recent.Entries().empty() || recent.Entries().front() == L"42");
}

// Each change to a state that an enable or check rule reads reaches the actions in the event
// loop's next turn, with no poll: one turn of posted events, then the action shows the new state.
TEST_F(Frame, ActionStatesFollowTheViewsChangesWithinOneTurnOfTheEventLoop)
{
    const auto path = dir / "states.log";
    std::string bytes;
    for (int i = 1; i <= 6; ++i)
        bytes += "line " + std::to_string(i) + " Queue::Push(item)\n";
    TestSupport::WriteFile(path, bytes);
    Make();
    CUlkaView& view = frame->View()->View();
    // One turn: posted events are delivered, then the rest of the queue is processed; no polling
    // loop.
    auto oneTurn = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // Wraps a change so it runs under the framework lock, as document changes must.
    auto lock = [](const std::function<void()>& change) {
        return [change] {
            CFrameworkLockGuard guard;
            change();
        };
    };
    // A row with no change only checks another action against the state left by the rows before
    // it, so the order of rows matters.
    const struct {
        const char* change;
        std::function<void()> make;
        unsigned id;
        bool enabled;
        bool checked;
    } rows[] = {
        {"a file opened", lock([&] { view.Document().OpenFile(WidePath(path)); }), ID_VIEW_GO_TO_TIME, true, false},
        {"a file opened", {}, ID_VIEW_FOLLOW, true, true},
        {"a file opened", {}, ID_FILE_DELETE, true, false},
        {"a piece of one line selected", lock([&] { view.Document().Select(0, 4, false); }), ID_EDIT_COPY, true, false},
        {"a piece of one line selected", {}, ID_FIND_NEXT, true, false},
        {"a piece of one line selected", {}, ID_FILTER_ADD_AND, true, false},
        {"a piece of one line selected", {}, ID_VIEW_FOLLOW, true, false},
        {"text highlighted", lock([&] { view.Commands().Execute(ID_HIGHLIGHT_TEXT); }), ID_HIGHLIGHT_CLEAR_ALL, true, false},
        {"selection removed", lock([&] { view.Document().Select(-1, -1, false); }), ID_EDIT_COPY, false, false},
        {"follow toggled", lock([&] { CViewFollow::OnFollowCommand(view.Document()); }), ID_VIEW_FOLLOW, true, true},
        {"follow file toggled", lock([&] { CViewFollow::OnFollowFileCommand(view.Document()); }), ID_VIEW_FOLLOW_FILE, true, false},
        {"follow file toggled back", lock([&] { CViewFollow::OnFollowFileCommand(view.Document()); }), ID_VIEW_FOLLOW_FILE, true, true},
        {"a filter added", lock([&] { view.Commands().Execute(ID_FILTER_WITHOUT_TRACING); }), ID_FILTERS_ENABLED, true, true},
        {"a filter added", {}, ID_FILTERS_CLEAR_ALL, true, false},
        {"the filter removed", lock([&] { view.Commands().Execute(ID_FILTER_WITHOUT_TRACING); }), ID_FILTERS_ENABLED, false, false},
        {"blur mode", lock([&] { view.Document().SetFilterMode(CViewDocument::eBlur); }), ID_FILTER_MODE_BLUR, true, true},
        {"blur mode", {}, ID_FILTER_MODE_HIDE, true, false},
        {"hide mode", lock([&] { view.Document().SetFilterMode(CViewDocument::eHide); }), ID_FILTER_MODE_HIDE, true, true},
        {"file positions shown", lock([&] {
             TDisplayOptions options = view.DisplayOptions();
             options.showFilePositions = true;
             view.SetDisplayOptions(options);
         }),
         ID_VIEW_SHOW_FILE_POSITIONS, true, true},
        {"file positions hidden", lock([&] {
             TDisplayOptions options = view.DisplayOptions();
             options.showFilePositions = false;
             view.SetDisplayOptions(options);
         }),
         ID_VIEW_SHOW_FILE_POSITIONS, true, false},
        {"highlights cleared", lock([&] { view.Commands().Execute(ID_HIGHLIGHT_CLEAR_ALL); }), ID_HIGHLIGHT_CLEAR_ALL, false, false},
    };
    for (const auto& row : rows) {
        if (row.make)
            row.make();
        // Opening reads in the background, so those rows first wait until all 6 lines are read,
        // the backward read has ended and the size is known, before the single turn.
        if (std::string(row.change) == "a file opened") {
            ASSERT_TRUE(WaitFor([&] {
                CFrameworkLockGuard guard;
                return view.Document().Lines().GetCount() == 6 && !view.Document().IsReadingBackward() && view.Document().KnownFileSize() > 0;
            }));
        }
        oneTurn();
        QAction* action = frame->Action(row.id);
        EXPECT_EQ(action->isEnabled(), row.enabled) << row.change << ", command " << row.id;
        EXPECT_EQ(action->isChecked(), row.checked) << row.change << ", command " << row.id;
    }

    // The filter overview's own close box unchecks it.
    frame->RouteCommand(ID_FILTER_OVERVIEW);
    oneTurn();
    ASSERT_NE(frame->FilterOverview(), nullptr);
    EXPECT_TRUE(frame->Action(ID_FILTER_OVERVIEW)->isChecked());
    // Closing the overview's own window, not routing the command, must still uncheck the action
    // within one turn.
    frame->FilterOverview()->close();
    oneTurn();
    EXPECT_FALSE(frame->Action(ID_FILTER_OVERVIEW)->isChecked());
}

}  // namespace
