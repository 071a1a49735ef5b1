// The view's search commands with the real find engine on real files: which text a command
// takes, F3 walking from hit to hit, the message bar's texts and signs, searches across the files
// of a trace series, the start-up search of timer 7, and that a stopped search is never heard.

#include "SearchFakes.h"
#include "ViewCommands.h"
#include "ViewFixture.h"
#include "ViewFindBox.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewSearch.h"
#include "ViewSelection.h"
#include "WorkerThreadPool.h"

#include <filesystem>
#include <functional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using File::TPosition;
using SearchTesting::CFakeFindBox;
using SearchTesting::CFakeMessageBar;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

constexpr int kFindNext = CViewSearch::kCommandFindNext;
constexpr int kFindPrevious = CViewSearch::kCommandFindPrevious;

// Pool workers busy now. With one file open only its monitor stays busy: every search task and
// its read-ahead helper has ended, and so has any callback it was going to make.
std::size_t BusyWorkers()
{
    CWorkerThreadPool& pool = CWorkerThreadPool::Instance();
    return pool.ThreadCount() - pool.IdleCount();
}
constexpr std::size_t kOnlyTheMonitor = 1;

}  // namespace

class SearchTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
        view->SetFindBox(&box);
    }
    void TearDown() override
    {
        view.reset();
        ViewFixture::TearDown();
    }

    // 60 lines "line n"; lines 5, 20 and 45 carry " Needle here". Returns where each Needle starts.
    std::vector<TPosition> OpenNeedleFile()
    {
        std::string bytes;
        std::vector<TPosition> hits;
        for (int i = 1; i <= 60; ++i) {
            bytes += "line " + std::to_string(i);
            if (i == 5 || i == 20 || i == 45) {
                hits.push_back(TPosition(bytes.size() + 1));
                bytes += " Needle here";
            }
            bytes += "\n";
        }
        path = dir / "needles.log";
        WriteFile(path, bytes);
        Open(path);
        return hits;
    }

    void Open(const fs::path& file)
    {
        view->Document().OpenFile(Wide(file));
        ASSERT_TRUE(WaitSettled());
    }

    // 8 MB without the text in the box: a search is still running when the test stops it.
    void OpenBigFileWithoutNeedle()
    {
        path = dir / "big.log";
        WriteFile(path, std::string(8 << 20, 'x'));
        Open(path);
        box.text = L"needle";
    }

    // Waits for the n-th outcome (found or not found) since the test began.
    bool WaitOutcomes(int n)
    {
        return window.WaitUntil([&] { return bar.Count(313) + bar.Count(314) >= n; });
    }

    // The selection as (lower end, upper end).
    std::pair<TPosition, TPosition> Selection()
    {
        CFrameworkLockGuard lock;
        return {view->Document().Selection().from, view->Document().Selection().to};
    }

    fs::path path;
    CFakeFindBox box;
    CFakeMessageBar bar;
};

TEST_F(SearchTest, F3WalksFromHitToHitAndWrapsShiftF3WalksBack)
{
    const std::vector<TPosition> hits = OpenNeedleFile();
    box.text = L"needle";

    // Forward from the start, then from each hit's end, then around the end of the file.
    const int order[] = {0, 1, 2, 0};
    int outcomes = 0;
    for (int index : order) {
        view->OnCommand(kFindNext);
        ASSERT_TRUE(WaitOutcomes(++outcomes));
        EXPECT_EQ(bar.Count(314), 0);
        EXPECT_EQ(Selection(), std::make_pair(hits[index], hits[index] + 6)) << "hit " << index;
        if (outcomes == 2) {
            EXPECT_EQ(bar.Text(), L"'Needle' was found.");
        }
    }
    // The hit's own text (as in the file) became the search text and the history's top; the
    // step from the last hit to the first says that it wrapped.
    EXPECT_EQ(box.history.front(), L"Needle");
    EXPECT_EQ(bar.Text(), L"'Needle' was found. Search wrapped to the start of the file");
    EXPECT_EQ(bar.image, CViewSearch::kFoundBitmap);
    EXPECT_TRUE(bar.closeBox);
    EXPECT_FALSE(bar.button);
    EXPECT_FALSE(view->Document().IsFollowing());

    // Backward from the first hit's start wraps around to the last one, then walks back.
    for (int index : {2, 1}) {
        view->OnCommand(kFindPrevious);
        ASSERT_TRUE(WaitOutcomes(++outcomes));
        EXPECT_EQ(Selection(), std::make_pair(hits[index], hits[index] + 6)) << "hit " << index;
        EXPECT_EQ(bar.Text(), index == 2 ? L"'Needle' was found. Search wrapped to the end of the file"
                                         : L"'Needle' was found.");
    }
    // The hit is on the screen, its line held.
    EXPECT_TRUE(window.WaitUntil([&] { return view->Document().FindLineIndex(hits[1]) >= 0; }));
}

TEST_F(SearchTest, OpeningAnotherFileTakesAwayWhatTheBarSaidOfThePreviousOne)
{
    OpenNeedleFile();
    box.text = L"needle";
    view->OnCommand(kFindNext);
    ASSERT_TRUE(WaitOutcomes(1));
    ASSERT_TRUE(bar.shown);
    Open(MakeLineFile("other.log", 10));
    EXPECT_FALSE(bar.shown) << std::string(bar.Text().begin(), bar.Text().end());
}

TEST_F(SearchTest, WithoutSelectionFindNextStartsAtTheTopAndFindPreviousAtTheEnd)
{
    const std::vector<TPosition> hits = OpenNeedleFile();
    box.text = L"NEEDLE";
    view->OnCommand(kFindPrevious);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(Selection().first, hits[2]);

    view->Document().SetSelection(-1, -1, false);
    box.text = L"NEEDLE";
    view->OnCommand(kFindNext);
    ASSERT_TRUE(WaitOutcomes(2));
    EXPECT_EQ(Selection().first, hits[0]);
}

TEST_F(SearchTest, NotFoundClearsTheSelectionAndSaysSoInRed)
{
    OpenNeedleFile();
    view->Document().SetSelection(0, 7, true);  // a whole line: the box's text is searched
    box.text = L"absent";
    view->OnCommand(kFindNext);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(bar.Text(), L"absent was not found");
    EXPECT_EQ(bar.image, CViewSearch::kNotFoundBitmap);
    EXPECT_TRUE(bar.closeBox);
    EXPECT_FALSE(bar.button);
    EXPECT_EQ(Selection(), std::make_pair(TPosition(-1), TPosition(-1)));
}

TEST_F(SearchTest, EmptySearchTextAsksForOneAndStartsNothing)
{
    OpenNeedleFile();
    // Find Next needs a text or a one-line selection; Enter in the box is always enabled.
    EXPECT_FALSE(view->Commands().State(kFindNext).enabled);
    EXPECT_FALSE(view->Commands().State(kFindPrevious).enabled);
    EXPECT_TRUE(view->Commands().State(CViewSearch::kCommandFindBox).enabled);
    EXPECT_TRUE(view->Commands().State(CViewSearch::kCommandFindNextAcrossFiles).enabled);

    view->OnCommand(CViewSearch::kCommandFindBox);
    EXPECT_EQ(bar.Text(), CViewSearch::kNothingToSearch);
    EXPECT_TRUE(bar.shown);
    EXPECT_EQ(bar.image, CViewSearch::kSearchingBitmap);
    EXPECT_TRUE(bar.closeBox);
    EXPECT_FALSE(bar.button);
    EXPECT_TRUE(box.history.empty());

    box.text = L"x";
    EXPECT_TRUE(view->Commands().State(kFindNext).enabled);
}

TEST_F(SearchTest, SearchTextComesFromTheBoxOrFromAOneLineSelection)
{
    const std::vector<TPosition> hits = OpenNeedleFile();
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().FindLineIndex(hits[2]) >= 0; }));
    // The screen holds lines 21 to 60: the first hit and the file's start lie above it.
    ASSERT_LT(view->Document().FindLineIndex(hits[0]), 0);
    ASSERT_LT(view->Document().FindLineIndex(0), 0);
    box.text = L"typed";
    struct TCase {
        const char* name;
        bool focusInBox;
        TPosition start, end;
        bool wholeLines;
        std::wstring expected;
    } cases[] = {
        {"one-line drag", false, hits[2], hits[2] + 6, false, L"Needle"},
        {"dragged backwards", false, hits[2] + 6, hits[2], false, L"Needle"},
        {"focus in the box", true, hits[2], hits[2] + 6, false, L"typed"},
        {"whole line", false, hits[2] - 8, hits[2] + 13, true, L"typed"},
        {"two lines", false, hits[2], hits[2] + 20, false, L"typed"},
        {"nothing selected", false, -1, -1, false, L"typed"},
        // An end off the screen, as after a drag that scrolled: the file tells.
        {"one line above the screen", false, hits[0] + 6, hits[0], false, L"Needle"},
        {"from above the screen onto it", false, 0, hits[2] + 6, false, L"typed"},
        {"two lines above the screen", false, hits[0], hits[1], false, L"typed"},
        {"line end just off the screen", false, hits[0], hits[0] + 13, false, L"typed"},
    };
    for (const TCase& c : cases) {
        box.text = L"typed";
        box.history.clear();
        box.focus = c.focusInBox;
        view->Document().Select(c.start, c.end, c.wholeLines);
        EXPECT_EQ(view->Search().GetSearchText(), c.expected) << c.name;
        ASSERT_FALSE(box.history.empty()) << c.name;
        EXPECT_EQ(box.history.front(), c.expected) << c.name;
        EXPECT_EQ(box.text, c.expected) << c.name;
    }
}

// A selection inside a line far longer than a search text may be: the text is cut to the cap,
// the message bar says so (also in the search's own messages), the history keeps only the cut
// text, and nothing more than the cap is read.
TEST_F(SearchTest, ATextFromAHugeOneLineSelectionIsCutAndSaidSo)
{
    const TPosition length = 64 << 10;
    std::string bytes(std::size_t(length), 'a');
    bytes += "\nlast\n";
    path = dir / "long.log";
    WriteFile(path, bytes);
    Open(path);
    const std::size_t cap = IFindBox::kMaxHistoryText;
    view->Document().Select(length, 0, false);
    EXPECT_EQ(view->Search().GetSearchText(), std::wstring(cap, L'a'));
    EXPECT_EQ(bar.Text(), CViewSearch::SelectionCutText());
    EXPECT_TRUE(bar.shown);
    ASSERT_EQ(box.history.size(), 1u);
    EXPECT_EQ(box.history.front().size(), cap);

    // Highlight Text takes the same cut text and tells the same.
    bar.Hide();
    view->OnCommand(CViewHighlight::kCommandHighlightText);
    {
        CFrameworkLockGuard lock;
        ASSERT_FALSE(view->Highlights().Texts().empty());
        EXPECT_EQ(view->Highlights().Texts().back().size(), cap);
    }
    EXPECT_EQ(bar.Text(), CViewSearch::SelectionCutText());

    // Find Next from the long line finds the cut text at once, and says it was cut.
    view->Document().Select(0, length, false);
    view->OnCommand(kFindNext);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(bar.Count(314), 0);
    EXPECT_EQ(bar.Text().rfind(CViewSearch::SelectionCutText(), 0), 0u);
    EXPECT_EQ(box.history.front().size(), cap);
}

TEST_F(SearchTest, RepeatedF3LeavesOneSearchThatIsHeard)
{
    const std::vector<TPosition> hits = OpenNeedleFile();
    box.text = L"needle";
    {
        // Held, so that no search can report in between: each F3 stops the one before.
        CFrameworkLockGuard lock;
        for (int n = 0; n < 5; ++n)
            view->OnCommand(kFindNext);
    }
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_TRUE(window.WaitUntil([&] { return BusyWorkers() <= kOnlyTheMonitor; }));
    EXPECT_EQ(bar.Count(313), 1);
    EXPECT_EQ(bar.Count(314), 0);
    EXPECT_EQ(Selection().first, hits[0]);
}

TEST_F(SearchTest, CancelledSearchIsNeverHeardAgain)
{
    OpenBigFileWithoutNeedle();
    {
        CFrameworkLockGuard lock;
        view->OnCommand(kFindNext);
        EXPECT_TRUE(bar.button);
        EXPECT_FALSE(bar.closeBox);
        EXPECT_EQ(bar.Text(), L"Searching for needle...");
        view->OnCommand(CViewSearch::kCommandCancel);
    }
    EXPECT_TRUE(window.WaitUntil([&] { return BusyWorkers() <= kOnlyTheMonitor; }));
    EXPECT_EQ(bar.Text(), L"Search canceled.");
    EXPECT_EQ(bar.image, CViewSearch::kSearchingBitmap);
    EXPECT_TRUE(bar.closeBox);
    EXPECT_FALSE(bar.button);
    EXPECT_EQ(bar.Count(313) + bar.Count(314), 0);
}

TEST_F(SearchTest, F3AndCancelAtRandomMomentsLeaveNoSearchAndNoLateReport)
{
    // Hits near both ends of 8 MB: some searches end by themselves, most are stopped on the way.
    path = dir / "big.log";
    std::string bytes(8 << 20, 'x');
    bytes.replace(1000, 6, "needle");
    bytes.replace(bytes.size() - 1000, 6, "needle");
    WriteFile(path, bytes);
    Open(path);
    box.text = L"needle";
    std::mt19937 random(1234);
    const int commands[] = {kFindNext, kFindPrevious, CViewSearch::kCommandFindNextAcrossFiles,
                            CViewSearch::kCommandCancel};
    for (int round = 0; round < 120; ++round) {
        {
            CFrameworkLockGuard lock;
            view->OnCommand(commands[random() % 4]);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        window.Pump();
    }
    int outcomesAtCancel = 0;
    {
        CFrameworkLockGuard lock;
        view->OnCommand(CViewSearch::kCommandCancel);
        outcomesAtCancel = bar.Count(313) + bar.Count(314);
    }
    EXPECT_TRUE(window.WaitUntil([&] { return BusyWorkers() <= kOnlyTheMonitor; }));
    EXPECT_EQ(bar.Count(313) + bar.Count(314), outcomesAtCancel);
    EXPECT_EQ(bar.Text(), L"Search canceled.");
}

TEST_F(SearchTest, BadSearchTextsEndTheSearch)
{
    // One line of 3 MB with a byte of the code page in it; a text of 1.5 MB from it is longer
    // than a block of the engine. It comes from the find box: a selection gives no more than
    // the cap of a search text.
    path = dir / "long.log";
    std::string line(3 << 20, 'a');
    for (std::size_t i = 0; i < line.size(); i += 101)
        line[i] = 'b';
    const TPosition accent = 2000000;  // after the selection below
    line[accent] = char(0xE9);
    WriteFile(path, line + "\n");
    Open(path);

    const TPosition from = 100, to = from + (3 << 19);
    box.text = File::CLineFile::ReadRangeFromFile(Wide(path), from, to);
    view->OnCommand(kFindNext);  // the first hit from the top is the range itself (period 101)
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(bar.image, CViewSearch::kFoundBitmap);
    EXPECT_EQ(Selection(), std::make_pair(from, to));

    // A byte outside printable ASCII in the text folds as the file's bytes do: forward it is a
    // blank like the file's one, backward it matches its own byte. A character the code page
    // lacks matches nothing.
    struct TCase {
        int command;
        const wchar_t* text;
        bool found;
    } cases[] = {
        {kFindNext, L"a\u00e9a", true},
        {kFindPrevious, L"a\u00e9a", true},
        {kFindNext, L"\u65e5\u672c", false},
        {kFindPrevious, L"\u65e5\u672c", false},
    };
    int outcomes = 1;
    for (const TCase& c : cases) {
        view->Document().SetSelection(-1, -1, false);
        box.text = c.text;
        view->OnCommand(c.command);
        ASSERT_TRUE(WaitOutcomes(++outcomes));
        EXPECT_EQ(bar.image, c.found ? CViewSearch::kFoundBitmap : CViewSearch::kNotFoundBitmap)
            << c.command;
        if (c.found) {
            EXPECT_EQ(Selection().first, accent - 1);
        }
    }
}

TEST_F(SearchTest, AcrossFilesTheHitInAnotherFileOfTheSeriesOpensIt)
{
    // Spelled with capitals on disk; the series rule looks its neighbours up ignoring case.
    const fs::path files[] = {dir / "Server[2].15.trc", dir / "Server[2].16.trc", dir / "Server[2].17.trc"};
    WriteFile(files[0], "first file\nStartMarker here\nmore\n");
    // More than two of the engine's blocks: its progress is reported on the way through.
    WriteFile(files[1], "second file\n" + std::string(1300000, 'y') + "\n");
    WriteFile(files[2], "third file\nthe Target line\n");
    const TPosition target = TPosition(std::string("third file\nthe ").size());

    Open(files[0]);
    box.text = L"target";
    view->OnCommand(CViewSearch::kCommandFindNextAcrossFiles);
    ASSERT_TRUE(WaitOutcomes(1));
    ASSERT_EQ(bar.Count(313), 1) << "last text: " << std::string(bar.Text().begin(), bar.Text().end());
    EXPECT_EQ(view->Document().FileName(), Wide(files[2]));
    EXPECT_EQ(Selection(), std::make_pair(target, target + 6));
    EXPECT_FALSE(view->Document().IsFollowing());
    EXPECT_TRUE(window.WaitUntil([&] { return view->Document().FindLineIndex(target) >= 0; }));
    const std::wstring namingTheOther = L"Searching " + Wide(files[1]) + L" for target... ";
    const std::vector<std::wstring> texts = bar.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::wstring& t) { return t.rfind(namingTheOther, 0) == 0; }));

    // Backward from the last file into the first.
    view->Document().SetSelection(-1, -1, false);
    box.text = L"startmarker";
    view->OnCommand(CViewSearch::kCommandFindPreviousAcrossFiles);
    ASSERT_TRUE(WaitOutcomes(2));
    EXPECT_EQ(view->Document().FileName(), Wide(files[0]));
    EXPECT_EQ(Selection().first, TPosition(11));

    // Forward past the last file of the series: its missing successor ends the search.
    Open(files[2]);
    box.text = L"nowhere";
    view->OnCommand(CViewSearch::kCommandFindNextAcrossFiles);
    ASSERT_TRUE(WaitOutcomes(3));
    EXPECT_EQ(bar.Text(), L"nowhere was not found");
    EXPECT_EQ(view->Document().FileName(), Wide(files[2]));
}

// Ctrl+F3 from a live log goes back in time through its rotated copies and opens the one it
// finds the text in; Ctrl+Shift+F3 comes back towards the live file.
TEST_F(SearchTest, AcrossFilesCtrlF3WalksFromTheLiveLogIntoItsOlderCopies)
{
    const fs::path live = dir / "app.log", copy = dir / "app.log.1", oldest = dir / "app.log-20261210";
    WriteFile(live, "live line\n");
    WriteFile(copy, "copy line\n");
    WriteFile(oldest, "oldest line\nthe Target line\n");
    WriteFile(dir / "app.log.1.tmp", "the target in no member\n");

    Open(live);
    box.text = L"target";
    view->OnCommand(CViewSearch::kCommandFindNextAcrossFiles);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(view->Document().FileName(), Wide(oldest));
    EXPECT_EQ(Selection().first, TPosition(std::string("oldest line\nthe ").size()));

    view->Document().SetSelection(-1, -1, false);
    box.text = L"live line";
    view->OnCommand(CViewSearch::kCommandFindPreviousAcrossFiles);
    ASSERT_TRUE(WaitOutcomes(2));
    EXPECT_EQ(view->Document().FileName(), Wide(live));
    EXPECT_EQ(Selection().first, TPosition(0));
}

TEST_F(SearchTest, StartupSearchOfTimer7PutsTheTextIntoTheBoxAndFindsNext)
{
    const std::vector<TPosition> hits = OpenNeedleFile();
    TCommandLine startup;
    startup.searchText = L"NeedLE";
    view->OnCreate(startup);
    ASSERT_EQ(window.timers.count(CUlkaView::eTimerStartupSearch), 1u);
    EXPECT_EQ(window.timers[CUlkaView::eTimerStartupSearch], 200);
    view->OnTimer(CUlkaView::eTimerStartupSearch);
    EXPECT_EQ(window.timers.count(CUlkaView::eTimerStartupSearch), 0u);
    ASSERT_FALSE(box.history.empty());
    EXPECT_EQ(box.history.front(), L"NeedLE");
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(Selection().first, hits[0]);
}

TEST_F(SearchTest, OpeningAnotherFileStopsTheSearch)
{
    // Opening a file, and starting over on the same path after it shrank or vanished, both stop
    // the search: its "Searching for" and Cancel button go with it.
    OpenBigFileWithoutNeedle();
    const std::function<void()> stops[] = {
        [&] { view->Document().OpenFile(Wide(path)); },
        [&] { view->FileChanged(); },
    };
    for (const auto& stop : stops) {
        {
            CFrameworkLockGuard lock;
            view->OnCommand(kFindNext);
            ASSERT_TRUE(bar.button);
            stop();
        }
        EXPECT_TRUE(window.WaitUntil([&] { return BusyWorkers() <= kOnlyTheMonitor && !view->Document().IsReadingBackward(); }));
        EXPECT_EQ(bar.Count(313) + bar.Count(314), 0);
        EXPECT_FALSE(bar.button);
        EXPECT_TRUE(bar.closeBox);
        EXPECT_EQ(bar.Text().find(L"Searching"), std::wstring::npos);
        EXPECT_FALSE(bar.shown);
    }
}
