// The find box offscreen, with the real settings file: the history's prefix rule, its limit of
// 100 surviving a restart, its place on the toolbar, and in the main window: Ctrl+F into the box
// with its text selected, Enter searching, and F3 and Ctrl+Alt+H working while the user types.

#include "CCustomCaptionBar.h"
#include "CFindComboButton.h"
#include "CFindComboEdit.h"
#include "CProfile.h"
#include "CRecentFileList.h"
#include "CUlkaFrame.h"
#include "CUlkaViewWnd.h"
#include "CommandIds.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "ViewHighlight.h"
#include "QtWaitFor.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Ulka::Shell;

using TestSupport::WaitFor;

namespace {

QSettings Store() { return QSettings(CProfile::FileName(), QSettings::IniFormat); }

void ClearSettings()
{
    QSettings store(CProfile::FileName(), QSettings::IniFormat);
    store.clear();
}

}  // namespace

class FindBox : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
};

TEST_F(FindBox, HistoryPrefixRule)
{
    CFindComboButton box;
    for (const wchar_t* text : {L"abcdef", L"second", L"top"})
        box.AddToFindHistory(text, false);
    ASSERT_EQ(box.History(), (QStringList{"top", "second", "abcdef"}));

    // An entry that begins with the new text gives way to it.
    box.AddToFindHistory(L"abc", false);
    EXPECT_EQ(box.History(), (QStringList{"abc", "top", "second"}));
    // The top entry begins with it, ignoring case: the list stays, the field shows the text.
    box.AddToFindHistory(L"ABC", false);
    EXPECT_EQ(box.History(), (QStringList{"abc", "top", "second"}));
    EXPECT_EQ(box.Edit()->text(), "ABC");
    EXPECT_EQ(box.Edit()->selectedText(), "ABC");
    // The second entry is looked at before the top one.
    box.AddToFindHistory(L"t", false);
    EXPECT_EQ(box.History(), (QStringList{"t", "abc", "second"}));
    // An empty text changes nothing.
    box.AddToFindHistory(L"", false);
    EXPECT_EQ(box.History(), (QStringList{"t", "abc", "second"}));
    EXPECT_EQ(box.GetText(), L"t");
}

TEST_F(FindBox, HundredTextsSurviveARestartInOrder)
{
    QStringList expected;
    {
        CFindComboButton box;
        for (int i = 0; i <= 100; ++i)
            box.AddToFindHistory(QStringLiteral("text %1").arg(i, 3, 10, QLatin1Char('0')).toStdWString(), false);
        for (int i = 100; i >= 1; --i)
            expected << QStringLiteral("text %1").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(box.History(), expected);  // the first text was pushed out
    }
    QSettings store = Store();
    EXPECT_EQ(store.value("FindHistory/00").toString(), "text 100");
    EXPECT_EQ(store.value("FindHistory/99").toString(), "text 001");

    CFindComboButton restarted;
    EXPECT_EQ(restarted.History(), expected);
    EXPECT_EQ(restarted.currentIndex(), -1);
    EXPECT_TRUE(restarted.Edit()->text().isEmpty());
}

TEST_F(FindBox, ValuesThatAreNoTextOrRepeatAreSkippedWhenLoading)
{
    {
        QSettings store = Store();
        store.setValue("FindHistory/00", "first");
        store.setValue("FindHistory/01", "first");
        store.setValue("FindHistory/02", "a, b");
        store.setValue("FindHistory/03", "last");
    }
    CFindComboButton box;
    EXPECT_EQ(box.History(), (QStringList{"first", "a, b", "last"}));
}

// A text over the cap is searched from the edit field but kept neither in the list nor in the
// settings file; one stored by an older run is not loaded.
TEST_F(FindBox, TextsOverTheCapStayOutOfTheHistory)
{
    const std::wstring longest(CFindComboButton::kMaxHistoryText, L'x');
    const std::wstring over = longest + L"y";
    {
        CFindComboButton box;
        box.AddToFindHistory(L"short", false);
        box.AddToFindHistory(over, false);
        EXPECT_EQ(box.GetText(), over);
        EXPECT_EQ(box.History(), (QStringList{"short"}));
        box.AddToFindHistory(longest, false);
        EXPECT_EQ(box.History(), (QStringList{QString::fromStdWString(longest), "short"}));
    }
    {
        QSettings store = Store();
        EXPECT_EQ(store.value("FindHistory/00").toString().size(), qsizetype(longest.size()));
        store.setValue("FindHistory/02", QString::fromStdWString(over));
    }
    CFindComboButton restarted;
    EXPECT_EQ(restarted.History(), (QStringList{QString::fromStdWString(longest), "short"}));
}

// Each entry keeps the switch it was last searched with, across a restart; a text is listed once.
TEST_F(FindBox, HistoryEntriesKeepTheirRegexMarkAcrossARestart)
{
    struct TStep {
        const wchar_t* text;
        bool regex;
        QStringList history;
        QList<bool> marks;
    } steps[] = {
        {L"timeout", false, {"timeout"}, {false}},
        {L"ERR.*", true, {"ERR.*", "timeout"}, {true, false}},
        {L"ERR", false, {"ERR", "ERR.*", "timeout"}, {false, true, false}},  // no prefix across the marks
        {L"ERR", true, {"ERR", "timeout"}, {true, false}},  // the top takes the mark; ERR.* gives way as ever
        {L"timeout", true, {"timeout", "ERR"}, {true, true}},  // one entry per text
        {L"time", false, {"time", "timeout", "ERR"}, {false, true, true}},
    };
    {
        CFindComboButton box;
        for (const TStep& step : steps) {
            box.AddToFindHistory(step.text, step.regex);
            EXPECT_EQ(box.History(), step.history) << QString::fromWCharArray(step.text).toStdString();
            EXPECT_EQ(box.RegexMarks(), step.marks) << QString::fromWCharArray(step.text).toStdString();
        }
    }
    CFindComboButton restarted;
    EXPECT_EQ(restarted.History(), (QStringList{"time", "timeout", "ERR"}));
    EXPECT_EQ(restarted.RegexMarks(), (QList<bool>{false, true, true}));
}

// A history written before entries had marks holds texts only: they load as plain texts.
TEST_F(FindBox, AHistoryWithoutMarksLoadsAsPlainTexts)
{
    {
        QSettings store = Store();
        store.setValue("FindHistory/00", "ERR.*");
        store.setValue("FindHistory/01", "timeout");
    }
    CFindComboButton box;
    EXPECT_EQ(box.History(), (QStringList{"ERR.*", "timeout"}));
    EXPECT_EQ(box.RegexMarks(), (QList<bool>{false, false}));
}

class FindBoxInFrame : public FindBox {
protected:
    void SetUp() override
    {
        FindBox::SetUp();
        std::string bytes;
        for (int i = 1; i <= 200; ++i)
            bytes += "line " + std::to_string(i) + (i % 50 == 0 ? " Needle\n" : "\n");
        path = dir / "needles.log";
        TestSupport::WriteFile(path, bytes);
        TCommandLine startup;
        startup.fileToOpen = Qel::Ng::PathFromBytes(path.string());
        frame = std::make_unique<CUlkaFrame>(profile, recent, nullptr, startup);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        box = frame->ToolBar()->findChild<CFindComboButton*>();
        ASSERT_NE(box, nullptr);
        bar = frame->MessageBar();
    }
    void TearDown() override { frame.reset(); }

    // The selection's lower end; -1 for none.
    File::TPosition SelectionStart()
    {
        CFrameworkLockGuard lock;
        const CUlkaView& view = frame->View()->View();
        return view.Document().Selection().from;
    }
    // Where the n-th " Needle" (0-based) starts.
    File::TPosition Hit(int n)
    {
        File::TPosition position = 0;
        for (int i = 1; i <= 200; ++i) {
            const std::string line = "line " + std::to_string(i);
            if (i % 50 == 0) {
                if (n-- == 0)
                    return position + File::TPosition(line.size()) + 1;
                position += File::TPosition(line.size()) + 8;
            } else {
                position += File::TPosition(line.size()) + 1;
            }
        }
        return -1;
    }

    TestSupport::TempDir dir;
    std::filesystem::path path;
    CProfile profile;
    CRecentFileList recent{16};
    std::unique_ptr<CUlkaFrame> frame;
    CFindComboButton* box = nullptr;
    CCustomCaptionBar* bar = nullptr;
};

TEST_F(FindBoxInFrame, SitsOnTheToolbarWhereTheFindCommandWas)
{
    QToolBar* toolBar = frame->ToolBar();
    const QList<QAction*> actions = toolBar->actions();
    int boxAt = -1, nextAt = -1;
    for (int i = 0; i < actions.size(); ++i) {
        if (toolBar->widgetForAction(actions[i]) == box)
            boxAt = i;
        if (actions[i] == frame->Action(Ulka::Commands::ID_FIND_NEXT))
            nextAt = i;
    }
    ASSERT_GE(boxAt, 0);
    EXPECT_LT(boxAt, nextAt);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(frame->Action(Ulka::Commands::ID_EDIT_FIND)->isVisible());
}

TEST_F(FindBoxInFrame, CtrlFSelectsTheTextEnterSearchesF3AndCtrlAltHWorkWhileTyping)
{
    box->AddToFindHistory(L"previous", false);
    CUlkaViewWnd* view = frame->View();
    view->setFocus();
    ASSERT_TRUE(WaitFor([&] { return view->hasFocus(); }));

    // Ctrl+F in the view: the focus goes into the box with all its text selected, so typing
    // replaces it.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus() && box->Edit()->selectedText() == "previous"; }));
    QTest::keyClicks(box->Edit(), "needle");
    EXPECT_EQ(box->Edit()->text(), "needle");

    // Enter searches for the box's text.
    QTest::keyClick(box->Edit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return bar->ImageId() == 313u; })) << bar->Text().toStdString();
    EXPECT_EQ(bar->Text(), "'needle' was found.");
    EXPECT_EQ(SelectionStart(), Hit(0));
    EXPECT_EQ(box->History().first(), "needle");

    // A click into the box selects all its text too; then F3 while typing finds the next hit
    // (the focus is in the box, so its text is used).
    ASSERT_TRUE(WaitFor([&] { return view->hasFocus(); }));
    QTest::mouseClick(box->Edit(), Qt::LeftButton, Qt::NoModifier, QPoint(5, box->Edit()->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus() && box->Edit()->selectedText() == "needle"; }));
    QTest::keyClick(box->Edit(), Qt::Key_F3);
    ASSERT_TRUE(WaitFor([&] { return SelectionStart() == Hit(1); }));

    // Ctrl+Alt+H in the box highlights the box's text.
    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    QTest::keyClick(box->Edit(), Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    {
        CFrameworkLockGuard lock;
        EXPECT_EQ(frame->View()->View().Highlights().Texts(), std::vector<std::wstring>{L"needle"});
    }
    // Letters without the accelerator's modifiers are typed as usual.
    QTest::keyClicks(box->Edit(), "aho");
    EXPECT_TRUE(box->Edit()->text().endsWith("aho"));
}

TEST_F(FindBoxInFrame, TheAcceleratorsStayTheWindowsWhileTypingInTheBox)
{
    // The edit field claims no key of the accelerators, so the window's shortcuts see them.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } accelerators[] = {
        {Qt::Key_F3, Qt::NoModifier},
        {Qt::Key_F3, Qt::ShiftModifier},
        {Qt::Key_F3, Qt::ControlModifier},
        {Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_O, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_H, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_R, Qt::AltModifier},
    };
    for (const auto& a : accelerators) {
        QKeyEvent override(QEvent::ShortcutOverride, a.key, a.modifiers);
        override.ignore();
        QApplication::sendEvent(box->Edit(), &override);
        EXPECT_FALSE(override.isAccepted()) << a.key << " " << a.modifiers.toInt();
    }

    // The four F3 keys, typed in the box, search for the box's text in their directions.
    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    box->Edit()->setText("needle");
    const struct {
        Qt::KeyboardModifiers modifiers;
        int hit;
    } walk[] = {
        {Qt::NoModifier, 0},
        {Qt::NoModifier, 1},
        {Qt::ShiftModifier, 0},
        {Qt::ControlModifier, 1},
        {Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const auto& step : walk) {
        QTest::keyClick(box->Edit(), Qt::Key_F3, step.modifiers);
        ASSERT_TRUE(WaitFor([&] { return SelectionStart() == Hit(step.hit) && bar->ImageId() == 313u; }))
            << step.modifiers.toInt() << " " << bar->Text().toStdString();
        box->Edit()->setFocus();
        ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    }
}

TEST_F(FindBoxInFrame, KeepSearchResultCenteredTogglesAndWritesBothDisplayOptions)
{
    const unsigned keep = Ulka::Commands::ID_VIEW_KEEP_SEARCH_RESULTS_CENTERED;
    EXPECT_FALSE(frame->QueryCommandState(keep).checked);
    for (int expected : {1, 0}) {
        ASSERT_TRUE(frame->RouteCommand(keep));
        EXPECT_EQ(frame->QueryCommandState(keep).checked, expected == 1);
        EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("KeepSearchResultsCentered"), -1), expected);
        EXPECT_EQ(profile.GetInt(QStringLiteral("Settings"), QStringLiteral("ShowFilePosition"), -1), 0);
    }
}

TEST_F(FindBoxInFrame, EnterWithAnEmptyBoxAsksForAText)
{
    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    EXPECT_FALSE(frame->QueryCommandState(Ulka::Commands::ID_FIND_NEXT).enabled);
    EXPECT_TRUE(frame->QueryCommandState(Ulka::Commands::ID_FIND_COMBO).enabled);
    QTest::keyClick(box->Edit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->Text(), "Nothing to search for, did you forget to type something in the search box?");
    EXPECT_TRUE(bar->IsCloseBoxShown());
    EXPECT_FALSE(bar->IsButtonShown());
}

TEST_F(FindBoxInFrame, TheMessageBarsCancelButtonCancelsTheSearch)
{
    // 64 MB without the text: the search is still running when the button is pressed.
    const auto big = dir / "big.log";
    TestSupport::WriteFile(big, std::string(64 << 20, 'x'));
    frame->View()->View().Document().OpenFile(Qel::Ng::PathFromBytes(big.string()));
    box->AddToFindHistory(L"needle", false);
    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    {
        // Held, so that the search cannot end before the button is pressed.
        CFrameworkLockGuard lock;
        QTest::keyClick(box->Edit(), Qt::Key_Return);
    }
    ASSERT_TRUE(WaitFor([&] { return bar->IsButtonShown(); }));
    bar->findChild<QPushButton*>("MessageBarButton")->click();
    ASSERT_TRUE(WaitFor([&] { return bar->Text() == "Search canceled."; }));
    EXPECT_FALSE(bar->IsButtonShown());
    EXPECT_TRUE(bar->IsCloseBoxShown());
    EXPECT_EQ(bar->ImageId(), 230u);
}

TEST_F(FindBoxInFrame, APastedTextLongerThanTheEditsDefaultLimitIsSearchedWhole)
{
    // Its first 32767 characters also stand at the start of the file: a cut text would be
    // "found" there.
    const std::string text = std::string(39999, 'x') + "y";
    const auto file = dir / "long.log";
    TestSupport::WriteFile(file, std::string(39999, 'x') + "z\n" + text + "\n");
    frame->View()->View().Document().OpenFile(Qel::Ng::PathFromBytes(file.string()));

    QApplication::clipboard()->setText(QString::fromStdString(text));
    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    box->Edit()->clear();
    box->Edit()->paste();
    EXPECT_EQ(box->Edit()->text().size(), qsizetype(text.size()));
    QTest::keyClick(box->Edit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return bar->ImageId() == 313u || bar->ImageId() == 314u; }));
    EXPECT_EQ(bar->Text(), "'" + QString::fromStdString(text) + "' was found.");
    EXPECT_EQ(SelectionStart(), File::TPosition(40001));
    // Searched whole, but too long to be kept in the history.
    EXPECT_EQ(box->Edit()->text().size(), qsizetype(text.size()));
    EXPECT_TRUE(box->History().isEmpty());
}

// The switch beside the box, the Edit menu's item and Alt+R typed in the box show one state; with
// it on, Enter finds the expression's match, an expression that cannot be compiled is said in the
// bar, and an entry chosen from the history brings back its switch.
TEST_F(FindBoxInFrame, AltRSwitchesToRegularExpressionsWhichTheButtonAndTheMenuShow)
{
    using Ulka::Commands::ID_FIND_REGEX;
    auto* button = frame->ToolBar()->findChild<QToolButton*>(QStringLiteral("RegexSwitch"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), ".*");
    EXPECT_TRUE(button->isCheckable());
    EXPECT_TRUE(frame->Action(ID_FIND_REGEX)->isCheckable());
    EXPECT_FALSE(button->isChecked());

    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    QTest::keyClick(box->Edit(), Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return button->isChecked(); }));
    EXPECT_TRUE(frame->Action(ID_FIND_REGEX)->isChecked());
    EXPECT_TRUE(frame->QueryCommandState(ID_FIND_REGEX).checked);
    EXPECT_TRUE(box->Edit()->hasFocus());

    // Lines 50, 100, ... end in " Needle": the match is "line 50 Needle", not the word alone.
    box->Edit()->setText("line \\d+ needle");
    QTest::keyClick(box->Edit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return bar->ImageId() == 313u; })) << bar->Text().toStdString();
    const File::TPosition match = Hit(0) - File::TPosition(std::string("line 50 ").size());
    {
        CFrameworkLockGuard lock;
        const TSelection& selection = frame->View()->View().Document().Selection();
        EXPECT_EQ(selection.from, match);
        EXPECT_EQ(selection.to, match + File::TPosition(std::string("line 50 Needle").size()));
    }
    EXPECT_EQ(box->RegexMarks().first(), true);

    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    box->Edit()->setText("[unclosed");
    QTest::keyClick(box->Edit(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return bar->ImageId() == 314u; })) << bar->Text().toStdString();
    EXPECT_TRUE(bar->Text().contains("column 10")) << bar->Text().toStdString();

    // Clicking the button turns it off; choosing the expression's entry turns it on again.
    button->click();
    ASSERT_TRUE(WaitFor([&] { return !frame->QueryCommandState(ID_FIND_REGEX).checked && !button->isChecked(); }));
    const int entry = box->History().indexOf("line \\d+ needle");
    ASSERT_GE(entry, 0);
    box->showPopup();
    ASSERT_TRUE(WaitFor([&] { return box->view()->isVisible(); }));
    box->view()->setCurrentIndex(box->model()->index(entry, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return frame->QueryCommandState(ID_FIND_REGEX).checked && button->isChecked(); }));
    EXPECT_EQ(box->Edit()->text(), "line \\d+ needle");

    // A field that loses the focus holding an entry's text chooses nothing: the switch stays.
    button->click();
    ASSERT_TRUE(WaitFor([&] { return !button->isChecked(); }));
    frame->activateWindow();  // the list's window had it
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    box->Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return box->Edit()->hasFocus(); }));
    box->Edit()->setText("[unclosed");
    frame->View()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return frame->View()->hasFocus(); }));
    QApplication::processEvents();
    EXPECT_FALSE(frame->QueryCommandState(ID_FIND_REGEX).checked);
}
