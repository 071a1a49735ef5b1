// The find box's "Regular expression" switch with the real find engine on real files: F3 and
// Shift+F3 select the match itself, of its own length, in both encodings; an expression the
// engine refuses is said with the engine's sentence and starts no search; the switch is a
// checked command; a selected text is searched literally while it is on; the history entries
// carry the switch's mark; the command line's "regex" option turns it on for the start-up
// search; and the filter commands take the switch: their text is an expression then, and one
// the engine refuses is said in the same words and adds no filter.

#include "SearchFakes.h"
#include "ViewFilters.h"
#include "ViewFixture.h"
#include "Filters.h"
#include "CommandIds.h"
#include "FrameworkLock.h"
#include "LineText.h"
#include "RegexPattern.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>

using File::TPosition;
using SearchTesting::CFakeFindBox;
using SearchTesting::CFakeMessageBar;
using TestSupport::Wide;

class RegexSearchTest : public ViewFixture {
protected:
    static constexpr int kNext = CViewSearch::kCommandFindNext;
    static constexpr int kPrevious = CViewSearch::kCommandFindPrevious;
    static constexpr const wchar_t* kExpression = LR"(ERR(OR)?\s+\w+::)";

    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetMessageBar(&bar);
        view->SetFindBox(&box);
    }
    void TearDown() override
    {
        view.reset();
        CFilters::Instance().Reset();
        ViewFixture::TearDown();
    }

    // A log whose lines match kExpression at different lengths, with near misses between them.
    // Returns each match as (start, end) in file order.
    std::vector<std::pair<TPosition, TPosition>> OpenErrorLog(File::ETextEncoding encoding)
    {
        const char* lines[] = {
            "10:00 INFO  Db::open done",
            "10:01 ERROR   Db::open failed",      // a match
            "10:02 ERR Net::",                    // a match at the line's end
            "10:03 ERRORS Db::open",              // no blank after ERR(OR)
            "10:04 error\tCache::miss",           // a match: the box ignores case, \s a TAB
            "10:05 ERR: Db::x",                   // no word after the blanks
            "10:06 Gr\xC3\xBC\xC3\x9F" "e ERR Io::read",  // a match after bytes outside ASCII
        };
        const std::string matched[] = {"ERROR   Db::", "ERR Net::", "error\tCache::", "ERR Io::"};
        std::string bytes;
        std::vector<std::pair<TPosition, TPosition>> matches;
        for (const char* line : lines) {
            const std::string text = line;
            for (const std::string& m : matched)
                if (const std::size_t at = text.find(m); at != std::string::npos)
                    matches.push_back({TPosition(bytes.size() + at), TPosition(bytes.size() + at + m.size())});
            bytes += text + "\n";
        }
        path = dir / "errors.log";
        TestSupport::WriteFile(path, bytes);
        {
            CFrameworkLockGuard lock;
            view->Document().SetEncoding(encoding);
        }
        view->Document().OpenFile(Wide(path));
        EXPECT_TRUE(WaitSettled());
        return matches;
    }

    bool WaitOutcomes(int n)
    {
        return window.WaitUntil([&] { return bar.Count(TMessage::kGoodImage) + bar.Count(TMessage::kBadImage) >= n; });
    }

    std::pair<TPosition, TPosition> Selected()
    {
        CFrameworkLockGuard lock;
        return {view->Document().Selection().from, view->Document().Selection().to};
    }

    bool Checked() { return view->Commands().State(CViewSearch::kCommandRegex).checked; }

    // Whether any message since the test began said that a search was running.
    bool AnySearchStarted()
    {
        const std::vector<std::wstring> texts = bar.Texts();
        return std::any_of(texts.begin(), texts.end(), [](const std::wstring& t) { return t.starts_with(L"Searching"); });
    }

    std::filesystem::path path;
    CFakeFindBox box;
    CFakeMessageBar bar;
};

TEST_F(RegexSearchTest, F3AndShiftF3SelectTheMatchItselfInBothEncodings)
{
    for (const File::ETextEncoding encoding : {File::ETextEncoding::eBytes, File::ETextEncoding::eUtf8}) {
        SCOPED_TRACE(encoding == File::ETextEncoding::eBytes ? "bytes" : "UTF-8");
        bar.images.clear();
        const auto matches = OpenErrorLog(encoding);
        ASSERT_EQ(matches.size(), 4u);
        view->OnCommand(CViewSearch::kCommandRegex);
        ASSERT_TRUE(Checked());
        box.text = kExpression;
        // Forward through every match and around the end; then back around the start.
        struct TStep {
            int command;
            std::size_t match;
        } steps[] = {{kNext, 0}, {kNext, 1}, {kNext, 2}, {kNext, 3}, {kNext, 0},
                     {kPrevious, 3}, {kPrevious, 2}, {kPrevious, 1}};
        int outcomes = 0;
        for (const TStep& step : steps) {
            view->OnCommand(step.command);
            ASSERT_TRUE(WaitOutcomes(++outcomes));
            ASSERT_EQ(bar.image, TMessage::kGoodImage) << "step " << outcomes;
            EXPECT_EQ(Selected(), matches[step.match]) << "step " << outcomes;
        }
        EXPECT_EQ(bar.Text(), L"'" + std::wstring(kExpression) + L"' was found.");
        // The box's text stays the expression, kept with its mark.
        ASSERT_FALSE(box.history.empty());
        EXPECT_EQ(box.history.front(), kExpression);
        EXPECT_TRUE(box.regexMarks.front());
        view->OnCommand(CViewSearch::kCommandRegex);
        ASSERT_FALSE(Checked());
        view->Document().SetSelection(-1, -1, false);
    }
}

TEST_F(RegexSearchTest, PlainTextIsSearchedAsItStandsWhileTheSwitchIsOff)
{
    OpenErrorLog(File::ETextEncoding::eBytes);
    ASSERT_FALSE(Checked());
    box.text = kExpression;
    view->OnCommand(kNext);
    ASSERT_TRUE(WaitOutcomes(1));
    EXPECT_EQ(bar.Text(), std::wstring(kExpression) + L" was not found");
    EXPECT_FALSE(box.regexMarks.front());
}

// The engine's own sentence, in red, and no search: the selection and the screen stay as they were.
TEST_F(RegexSearchTest, ARefusedExpressionIsSaidAndStartsNoSearch)
{
    OpenErrorLog(File::ETextEncoding::eUtf8);
    view->OnCommand(CViewSearch::kCommandRegex);
    struct TCase {
        const wchar_t* expression;
        const wchar_t* said;  // a part of the sentence
    } cases[] = {
        {L"[unclosed", L"column 10"},    // PCRE2 names where it failed
        {L"Db::(open", L"column 10"},
        {L"a*", L"matches an empty text"},  // would be found on every line
        {L"(?<=ERR)\\s", L"cannot be searched"},  // look-behind: the block scanner has none
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.expression, c.expression + std::wcslen(c.expression)));
        view->Document().SetSelection(3, 8, false);
        box.focus = true;  // typed into the box, as a user corrects an expression
        box.text = c.expression;
        bar.texts.clear();
        view->OnCommand(kNext);
        EXPECT_EQ(bar.Text(), File::CRegexPattern::Compile(c.expression, true, File::ETextEncoding::eUtf8).reason);
        EXPECT_NE(bar.Text().find(c.said), std::wstring::npos);
        EXPECT_EQ(bar.image, TMessage::kBadImage);
        EXPECT_FALSE(bar.button);
        EXPECT_FALSE(AnySearchStarted());
        EXPECT_EQ(Selected(), std::make_pair(TPosition(3), TPosition(8)));
    }
    // Backward alike.
    view->OnCommand(kPrevious);
    EXPECT_NE(bar.Text().find(L"cannot be searched"), std::wstring::npos);
    EXPECT_FALSE(AnySearchStarted());
}

// A one-line selection becomes the search text as ever; with the switch on it means just itself,
// so it is escaped: a dot selected finds a dot, not any character.
TEST_F(RegexSearchTest, ASelectedTextIsSearchedLiterallyWhileTheSwitchIsOn)
{
    path = dir / "dots.log";
    TestSupport::WriteFile(path, "v1.2 first\nv1x2 near miss\nv1.2 second\n");
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitSettled());
    view->OnCommand(CViewSearch::kCommandRegex);
    view->Document().Select(0, 4, false);  // "v1.2"
    view->OnCommand(kNext);
    ASSERT_TRUE(WaitOutcomes(1));
    const TPosition second = TPosition(std::string("v1.2 first\nv1x2 near miss\n").size());
    EXPECT_EQ(Selected(), std::make_pair(second, second + 4));
    EXPECT_EQ(box.text, LR"(v1\.2)");
    EXPECT_TRUE(box.regexMarks.front());
    EXPECT_TRUE(Checked());

    // A filter made from a selection takes the text as it stands, and the history says plain.
    view->Document().Select(0, 4, false);
    view->Filters().AddFilter(CFilters::eAnd);
    EXPECT_EQ(box.history.front(), L"v1.2");
    EXPECT_FALSE(box.regexMarks.front());
}

TEST_F(RegexSearchTest, TheHistoryMarksEachEntryWithTheSwitchItWasSearchedWith)
{
    OpenErrorLog(File::ETextEncoding::eBytes);
    struct TStep {
        const wchar_t* text;
        bool regex;
    } steps[] = {{L"Db::open", false}, {kExpression, true}, {L"Net", false}, {L"Db::open", true}};
    int outcomes = 0;
    box.focus = true;  // typed and searched with Enter: the hit selected is no search text
    for (const TStep& step : steps) {
        if (view->Search().IsRegex() != step.regex)
            view->OnCommand(CViewSearch::kCommandRegex);
        box.text = step.text;
        view->OnCommand(CViewSearch::kCommandFindBox);
        ASSERT_TRUE(WaitOutcomes(++outcomes));
    }
    EXPECT_EQ(box.history, (std::vector<std::wstring>{L"Db::open", L"Net", kExpression}));
    EXPECT_EQ(box.regexMarks, (std::vector<bool>{true, false, true}));
}

TEST_F(RegexSearchTest, TheCommandLinesRegexOptionTurnsTheSwitchOnForTheStartupSearch)
{
    const auto matches = OpenErrorLog(File::ETextEncoding::eBytes);
    const TCommandLine startup = ParseCommandLine({"ulka", "-regex:cache::\\w+"});
    view->OnCreate(startup);
    view->OnTimer(CUlkaView::eTimerStartupSearch);
    EXPECT_TRUE(Checked());
    ASSERT_TRUE(WaitOutcomes(1));
    const TPosition cache = matches[2].second - TPosition(std::string("Cache::").size());
    EXPECT_EQ(Selected(), std::make_pair(cache, cache + TPosition(std::string("Cache::miss").size())));
    EXPECT_EQ(box.history.front(), L"cache::\\w+");
    EXPECT_TRUE(box.regexMarks.front());
}

// With the switch on, the AND filter's text is an expression: the view then holds the lines it
// matches (caseless) and only those.
TEST_F(RegexSearchTest, AnExpressionFilterHoldsOnlyTheLinesItMatches)
{
    OpenErrorLog(File::ETextEncoding::eUtf8);
    view->OnCommand(CViewSearch::kCommandRegex);
    box.focus = true;
    box.text = kExpression;
    view->Filters().AddFilter(CFilters::eAnd);
    {
        CFrameworkLockGuard lock;
        ASSERT_EQ(CFilters::Instance().GetCount(), 1);
        EXPECT_TRUE(CFilters::Instance().GetAt(0)->regex);
        EXPECT_EQ(CFilters::Instance().GetAt(0)->text, kExpression);
    }
    ASSERT_TRUE(window.WaitUntil([&] { return Texts().size() == 4; }));
    ASSERT_TRUE(WaitSettled());
    const std::vector<std::wstring> expected = {L"10:01 ERROR   Db::open failed", L"10:02 ERR Net::",
                                                L"10:04 error\tCache::miss", L"10:06 Gr\u00FC\u00DFe ERR Io::read"};
    std::vector<std::wstring> held;
    for (const std::wstring& text : Texts())
        held.push_back(File::VisibleText(text));
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(box.regexMarks.front());
}

// A line on which PCRE2 gives up (its match limit) is said in the message bar, and is taken to
// hold no match.
TEST_F(RegexSearchTest, ALineTheEngineGivesUpOnIsSaid)
{
    path = dir / "nested.log";
    TestSupport::WriteFile(path, std::string(40, 'a') + "c ab\nplain ab\n");
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitSettled());
    view->OnCommand(CViewSearch::kCommandRegex);
    box.focus = true;
    box.text = L"(a+)+b";
    view->OnCommand(Ulka::Commands::ID_FILTER_ADD_AND);
    const std::wstring said = CViewDocument::MatchFailureText(L"");
    const std::wstring saidStart = said.substr(0, said.find(L'('));
    ASSERT_TRUE(window.WaitUntil([&] { return bar.Text().starts_with(saidStart); }));
    EXPECT_NE(bar.Text().find(L"limit"), std::wstring::npos);
    EXPECT_EQ(bar.image, TMessage::kBadImage);
    ASSERT_TRUE(window.WaitUntil([&] { return Texts().size() == 1; }));
    EXPECT_EQ(Texts()[0], L"plain ab");
}

// A refused expression is said with the engine's sentence, and the list stays as it was; in a
// UTF-16 file every expression is refused so.
TEST_F(RegexSearchTest, ARefusedExpressionAddsNoFilter)
{
    struct TCase {
        File::ETextEncoding encoding;
        const wchar_t* expression;
        int command;
    } cases[] = {
        {File::ETextEncoding::eUtf8, L"Db::(open", Ulka::Commands::ID_FILTER_ADD_AND},
        {File::ETextEncoding::eUtf8, L"a*", Ulka::Commands::ID_FILTER_ADD_OR},
        {File::ETextEncoding::eUtf8, L"(?<=ERR)\\s", Ulka::Commands::ID_FILTER_ADD_NOT},
        {File::ETextEncoding::eUtf16Le, L"ERR", Ulka::Commands::ID_FILTER_ADD_AND},
    };
    view->OnCommand(CViewSearch::kCommandRegex);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.expression, c.expression + std::wcslen(c.expression)));
        OpenErrorLog(c.encoding);
        box.focus = true;
        box.text = c.expression;
        bar.texts.clear();
        view->OnCommand(c.command);
        EXPECT_EQ(bar.Text(), File::CRegexPattern::Compile(c.expression, true, c.encoding).reason);
        EXPECT_EQ(bar.image, TMessage::kBadImage);
        CFrameworkLockGuard lock;
        EXPECT_EQ(CFilters::Instance().GetCount(), 0);
        EXPECT_FALSE(CFilters::Instance().Enabled());
    }
}
