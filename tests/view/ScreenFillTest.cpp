// A file of at least a screen of lines always fills the screen: after any key sequence, after a
// search hit near either end of the file, and when a new end is read while rows were still
// waiting to be filled. Real files with each kind of line end, real readers.

#include "ViewFixture.h"
#include "ViewFollow.h"

#include <filesystem>
#include <sstream>

using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

struct TLineEnd {
    const char* name;
    const char* bytes;
};
const TLineEnd kLf{"LF", "\n"};
const TLineEnd kCrLf{"CR LF", "\r\n"};
const TLineEnd kCr{"CR", "\r"};

// "line 1" ... "line n", each ended by the given bytes; starts[i] is where line i + 1 starts.
std::filesystem::path WriteLines(const TestSupport::TempDir& dir, const char* name, int count, const char* lineEnd,
                                 std::vector<File::TPosition>* starts = nullptr)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i) {
        if (starts)
            starts->push_back(File::TPosition(bytes.size()));
        bytes += "line " + std::to_string(i) + lineEnd;
    }
    const auto path = dir / name;
    WriteFile(path, bytes);
    return path;
}

// Plays the keys of a sequence like "Home PgDn Up*20": each key as the view gets it, then waits
// until the readers are done, as a user's next key mostly does.
::testing::AssertionResult PlayKeys(CUlkaView& view, TestSupport::CFakeViewWindow& window, const std::string& keys)
{
    std::istringstream in(keys);
    for (std::string token; in >> token;) {
        int repeat = 1;
        if (const size_t star = token.find('*'); star != std::string::npos) {
            repeat = std::stoi(token.substr(star + 1));
            token.resize(star);
        }
        using EKey = CViewInput::EKey;
        EKey key;
        CViewInput::TArrowKeys held;
        bool ctrl = false;
        if (token == "Home") {
            key = EKey::eHome;
            ctrl = true;
        } else if (token == "End") {
            key = EKey::eEnd;
        } else if (token == "PgUp") {
            key = EKey::ePageUp;
        } else if (token == "PgDn") {
            key = EKey::ePageDown;
        } else if (token == "Up") {
            key = EKey::eUp;
            held.up = true;
        } else if (token == "Down") {
            key = EKey::eDown;
            held.down = true;
        } else {
            return ::testing::AssertionFailure() << "unknown key " << token;
        }
        for (int i = 0; i < repeat; ++i) {
            view.Input().OnKeyDown(key, ctrl, held);
            if (!window.WaitUntil([&] { return !view.Document().IsReadingBackward() && !view.Document().IsReadingForward(); }))
                return ::testing::AssertionFailure() << "the readers did not settle after " << token;
        }
    }
    return ::testing::AssertionSuccess();
}

class ScreenFill : public ViewFixture {
protected:
    void PlayKeySequences(const TLineEnd& lineEnd)
    {
        const char* const sequences[] = {
            "Home PgDn PgDn Up*20 PgUp PgUp",             // paging up into the file's first lines
            "Home PgDn PgDn Up*20 PgUp PgUp Home",
            "Home PgDn PgDn Up*20 PgUp PgUp PgDn PgUp",
            "Home Down*5 PgUp",
            "PgUp*30",                                    // from the end all the way to the start
            "Home PgDn*30",                               // from the start all the way to the end
            "PgUp*3 End Up*3 Down*3 PgDn",
            "Home PgDn Down*45 PgUp*2 PgDn*2",
        };
        const auto path = WriteLines(dir, "many.log", 1000, lineEnd.bytes);
        for (const char* keys : sequences) {
            SCOPED_TRACE(std::string(lineEnd.name) + " line ends, keys: " + keys);
            view->Document().OpenFile(Wide(path));
            ASSERT_TRUE(WaitForText(-1, L_(1000)));
            ASSERT_TRUE(WaitSettled());
            ASSERT_TRUE(PlayKeys(*view, window, keys));
            EXPECT_TRUE(ScreenIsFullAndContiguous());
        }
    }

    void ShowHitsNearEitherEnd(const TLineEnd& lineEnd)
    {
        SCOPED_TRACE(std::string(lineEnd.name) + " line ends");
        std::vector<File::TPosition> starts;
        const auto path = WriteLines(dir, "hits.log", 1000, lineEnd.bytes, &starts);
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitSettled());
        view->Document().GoToTop();
        ASSERT_TRUE(WaitSettled());

        const auto showHit = [&](File::TPosition position, const char* where) {
            view->Document().ShowPosition(position);
            ASSERT_TRUE(window.WaitUntil([&] { return view->Document().FindLineIndex(position) >= 0; })) << where;
            ASSERT_TRUE(WaitSettled());
            EXPECT_TRUE(ScreenIsFullAndContiguous()) << where;
            EXPECT_GE(view->Document().FindLineIndex(position), 0) << where;
        };
        // Below the screen, placed near the top: the forward read meets the end of the file
        // with rows still empty below it.
        showHit(starts[994] + 2, "hit in the last screen");
        // Above the screen, placed near the bottom: the backward read meets the start of the
        // file with rows still empty above it.
        showHit(starts[2] + 1, "hit in the first lines");
    }
};

TEST_F(ScreenFill, EveryKeySequenceLeavesAFullContiguousScreen)
{
    for (const TLineEnd& lineEnd : {kLf, kCrLf})
        PlayKeySequences(lineEnd);
}

// A window whose height is not a whole number of rows shows only part of its top row: paging up
// to the file's start must not leave the first line there, half hidden, with nothing above it.
TEST_F(ScreenFill, TheFirstLineIsWhollyShownWhenTheTopRowIsCutOff)
{
    window.SetClientSize({800, kRow * kRows + 6});
    view->OnSize();
    for (const TLineEnd& lineEnd : {kLf, kCr})
        PlayKeySequences(lineEnd);
}

// The wheel asks for several lines at once, and keys repeat faster than the readers deliver:
// every step asked for is carried out, down as well as up.
TEST_F(ScreenFill, EveryWheelStepMovesEvenBeforeTheReadersDelivered)
{
    const auto path = WriteLines(dir, "wheel.log", 1000, "\n");
    window.wheelScrollLines = 3;
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L_(1000)));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(PlayKeys(*view, window, "Home PgDn"));
    const auto topLine = [&] {
        CFrameworkLockGuard lock;
        for (int i = 0; i < view->Document().Lines().GetCount(); ++i)
            if (view->GetLineRect(i).top >= 0)
                return std::stoi(view->Document().Lines()[i]->text.substr(5));
        return 0;
    };
    int expected = topLine();
    ASSERT_GT(expected, 1);
    const int notches[] = {-1, -1, -2, 1, 2, -1};  // negative: down
    for (const int n : notches) {
        SCOPED_TRACE("wheel notches " + std::to_string(n));
        view->Input().OnMouseWheel(120 * n, false, false);
        ASSERT_TRUE(WaitSettled());
        expected -= 3 * n;
        EXPECT_TRUE(ScreenIsFullAndContiguous());
        EXPECT_EQ(topLine(), expected);
    }
    // Keys repeated faster than the reads: ten steps down under one hold of the lock.
    {
        CFrameworkLockGuard lock;
        for (int i = 0; i < 10; ++i)
            view->Document().LineDown();
    }
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
    EXPECT_EQ(topLine(), expected + 10);
    // Past the file's end, the steps that find no line leave the last line at the bottom.
    ASSERT_TRUE(PlayKeys(*view, window, "End Up*3"));
    {
        CFrameworkLockGuard lock;
        for (int i = 0; i < 10; ++i)
            view->Document().LineDown();
    }
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
    EXPECT_EQ(Texts().back(), L_(1000));
}

TEST_F(ScreenFill, SearchHitsNearEitherEndOfTheFileFillTheScreen)
{
    for (const TLineEnd& lineEnd : {kLf, kCrLf})
        ShowHitsNearEitherEnd(lineEnd);
}

// A forward read that starts right after a lone CR must take that byte for a line start, or every
// step down in such a file drops a line.
TEST_F(ScreenFill, CarriageReturnOnlyLineEndsFillTheScreenToo)
{
    PlayKeySequences(kCr);
    ShowHitsNearEitherEnd(kCr);
}

// A page down leaves every row to be filled by its forward read; what reads a new end then starts
// with no row waiting.
TEST_F(ScreenFill, ANewEndIsReadIntoTheBottomRowWhateverRowsWereWaiting)
{
    const auto first = MakeLineFile("first.log", 100);
    const auto second = MakeLineFile("second.log", 200);
    view->Document().OpenFile(Wide(first));
    ASSERT_TRUE(WaitForText(-1, L_(100)));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(PlayKeys(*view, window, "Up*5"));
    {
        CFrameworkLockGuard lock;  // the page's forward read cannot deliver before the open
        view->Document().PageDown();
        view->Document().OpenFile(Wide(second));
    }
    ASSERT_TRUE(WaitForText(-1, L_(200)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous()) << "another file opened";

    // The file is truncated while a page down waits for its lines: the view starts over at the end.
    ASSERT_TRUE(PlayKeys(*view, window, "Up*5"));
    {
        CFrameworkLockGuard lock;
        view->Document().PageDown();
        WriteLines(dir, "second.log", 150, "\n");
        view->FileChanged();  // as the monitor reports it
    }
    ASSERT_TRUE(WaitForText(-1, L_(150)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous()) << "started over";
}

// A taller window at the file's start: the new rows cannot come from above, so the lines move up
// and the rows below are read.
TEST_F(ScreenFill, ATallerWindowAtTheStartOfTheFileFillsFromBelow)
{
    view->Document().OpenFile(Wide(MakeLineFile("hundred.log", 100)));
    ASSERT_TRUE(WaitSettled());
    ASSERT_TRUE(PlayKeys(*view, window, "PgUp*3"));
    ASSERT_TRUE(ScreenIsFullAndContiguous());
    window.SetClientSize({800, kRow * 60});
    view->OnSize();
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
    EXPECT_EQ(Texts().front(), L_(1));
}

}  // namespace
