// Highlighting through the view and the recording drawing surface: which text "Highlight Text"
// takes and how it is trimmed, the commands' enable rules, and the painter's marks: where they
// lie, overlapping occurrences, the seven colours in turn, marks under all text, and a line far
// longer than the window costing only its visible marks; in decoded files, marks for letters in
// any case; and regular expressions with the find box's switch on: their matches marked in
// both byte encodings, a refused one said and not added, a selected text taken literally.

#include "SearchFakes.h"
#include "ViewCommands.h"
#include "ViewFixture.h"
#include "ViewHighlight.h"
#include "ViewSelection.h"

#include "CaseFold.h"
#include "RegexPattern.h"
#include "Utf16Bytes.h"
#include "Utf8Slots.h"

using File::TPosition;
using SearchTesting::CFakeFindBox;
using SearchTesting::CFakeMessageBar;
using TestSupport::CRecordingDrawing;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

constexpr int kHighlight = CViewHighlight::kCommandHighlightText;
constexpr int kClearAll = CViewHighlight::kCommandClearAll;
constexpr int kTextLeft = 20 + 4;  // the default margin, then the text's own 4 pixels

}  // namespace

class HighlightTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->SetFindBox(&box);
        view->SetMessageBar(&bar);
    }

    void Open(const std::string& bytes)
    {
        const auto path = dir / "marks.log";
        WriteFile(path, bytes);
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitSettled());
    }

    // Highlights the text as if typed into the find box and Ctrl+Alt+H pressed there; past the
    // command's enable rule, so that an empty text reaches the painter too.
    void HighlightTyped(const std::wstring& text)
    {
        box.focus = true;
        box.text = text;
        view->Highlights().HighlightText();
        box.focus = false;
    }

    std::vector<CRecordingDrawing::TOp> Marks(const CRecordingDrawing& drawing)
    {
        std::vector<CRecordingDrawing::TOp> marks;
        for (const auto& op : drawing.ops)
            if (op.op == CRecordingDrawing::EOp::eRoundRect)
                marks.push_back(op);
        return marks;
    }

    CRecordingDrawing Paint()
    {
        CRecordingDrawing drawing;
        view->OnPaint(drawing);
        return drawing;
    }

    // The mark for characters [p, p + length) of the held line at index.
    TRect MarkOf(int index, int p, int length)
    {
        CFrameworkLockGuard lock;
        const TRect row = view->GetLineRect(index);
        return TRect{kTextLeft + kChar * p - 4, row.top - 4, kTextLeft + kChar * (p + length) + 4, row.bottom + 4};
    }

    // The marks' rectangles and colours, top to bottom, left to right.
    std::vector<std::pair<TRect, TColor>> SortedMarks()
    {
        std::vector<std::pair<TRect, TColor>> got;
        for (const auto& mark : Marks(Paint()))
            got.push_back({mark.rect, mark.color});
        std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) {
            return std::tie(a.first.top, a.first.left) < std::tie(b.first.top, b.first.left);
        });
        return got;
    }

    CFakeFindBox box;
    CFakeMessageBar bar;
};

TEST_F(HighlightTest, SelectedWordMarksEveryCaseOfItOnTheScreenUnderTheText)
{
    Open("Error at start\nan ERROR here\nno match\nerror error\n");
    view->Document().Select(0, 5, false);
    ASSERT_TRUE(view->Highlights().CanHighlightText());
    view->OnCommand(kHighlight);
    ASSERT_EQ(view->Highlights().Texts(), std::vector<std::wstring>{L"error"});
    EXPECT_EQ(box.history.front(), L"Error");  // the search text rule fills the box too

    const CRecordingDrawing drawing = Paint();
    const TColor first = Rgb(153, 255, 0);
    const std::vector<CRecordingDrawing::TOp> marks = Marks(drawing);
    // Painted from the last line up.
    const std::vector<TRect> expected = {MarkOf(3, 6, 5), MarkOf(3, 0, 5), MarkOf(1, 3, 5), MarkOf(0, 0, 5)};
    std::vector<TRect> got;
    for (const auto& mark : marks) {
        got.push_back(mark.rect);
        EXPECT_EQ(mark.color, first);
    }
    std::sort(got.begin(), got.end(), [](const TRect& a, const TRect& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
    std::vector<TRect> want = expected;
    std::sort(want.begin(), want.end(), [](const TRect& a, const TRect& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
    EXPECT_EQ(got, want);

    // Every mark comes before the first line text, so the text lies on top of the marks.
    std::size_t lastMark = 0, firstText = drawing.ops.size();
    for (std::size_t i = 0; i < drawing.ops.size(); ++i) {
        if (drawing.ops[i].op == CRecordingDrawing::EOp::eRoundRect)
            lastMark = i;
        else if (drawing.ops[i].op == CRecordingDrawing::EOp::eText)
            firstText = std::min(firstText, i);
    }
    EXPECT_LT(lastMark, firstText);
}

TEST_F(HighlightTest, OverlappingOccurrencesAreAllMarked)
{
    Open("aaaa\n");
    HighlightTyped(L"AA");
    ASSERT_EQ(view->Highlights().Texts(), std::vector<std::wstring>{L"aa"});
    std::vector<TRect> got;
    for (const auto& mark : Marks(Paint()))
        got.push_back(mark.rect);
    EXPECT_EQ(got, (std::vector<TRect>{MarkOf(0, 0, 2), MarkOf(0, 1, 2), MarkOf(0, 2, 2)}));
}

TEST_F(HighlightTest, SevenColoursInTurnLaterHighlightsOverEarlierOnes)
{
    Open("abc\n");
    for (int n = 0; n < 9; ++n)
        HighlightTyped(L"b");
    std::vector<TColor> colours;
    for (const auto& mark : Marks(Paint())) {
        EXPECT_EQ(mark.rect, MarkOf(0, 1, 1));
        colours.push_back(mark.color);
    }
    const std::vector<TColor> expected = {Rgb(153, 255, 0), Rgb(153, 204, 255), Rgb(255, 102, 51),
                                          Rgb(204, 255, 153), Rgb(255, 153, 204), Rgb(255, 204, 0),
                                          Rgb(255, 255, 51), Rgb(153, 255, 0), Rgb(153, 204, 255)};
    EXPECT_EQ(colours, expected);
}

TEST_F(HighlightTest, TextIsLowerCasedAndLosesLineEndsAtItsEnds)
{
    Open("ab\n");
    const struct {
        std::wstring typed;
        std::wstring kept;
    } cases[] = {
        {L"\r\nMiXed Case\r\n", L"mixed case"},
        {L"a\r\nB", L"a\r\nb"},  // line ends inside stay
        {L"\u00C4bc", L"\u00C4bc"},  // only A to Z fold
        {L"\r\n", L""},
    };
    for (const auto& c : cases) {
        view->Highlights().ClearAll();
        HighlightTyped(c.typed);
        ASSERT_EQ(view->Highlights().Texts().size(), 1u);
        EXPECT_EQ(view->Highlights().Texts()[0], c.kept);
    }
    // The empty highlight marks every character boundary of the line, 0 to its length.
    std::vector<TRect> got;
    for (const auto& mark : Marks(Paint()))
        got.push_back(mark.rect);
    EXPECT_EQ(got, (std::vector<TRect>{MarkOf(0, 0, 0), MarkOf(0, 1, 0), MarkOf(0, 2, 0)}));
}

TEST_F(HighlightTest, EnableRulesAndClearingAll)
{
    Open("one two\nthree\n");
    // Nothing selected, focus elsewhere: nothing to highlight, nothing to clear.
    EXPECT_FALSE(view->Commands().State(kHighlight).enabled);
    EXPECT_FALSE(view->Commands().State(kClearAll).enabled);
    // A text in the box alone does not enable it while the focus is elsewhere.
    box.text = L"two";
    EXPECT_FALSE(view->Commands().State(kHighlight).enabled);
    view->Document().Select(4, 7, false);
    EXPECT_TRUE(view->Commands().State(kHighlight).enabled);
    // Focus in an empty box: disabled, whatever is selected.
    box.text.clear();
    box.focus = true;
    EXPECT_FALSE(view->Commands().State(kHighlight).enabled);
    box.focus = false;
    view->Document().Select(0, 8, true);
    EXPECT_FALSE(view->Commands().State(kHighlight).enabled);

    HighlightTyped(L"three");
    EXPECT_TRUE(view->Commands().State(kClearAll).enabled);
    EXPECT_FALSE(Marks(Paint()).empty());
    window.ClearRecords();
    view->OnCommand(kClearAll);
    EXPECT_TRUE(view->Highlights().Texts().empty());
    EXPECT_GT(window.invalidateAllCount, 0);
    EXPECT_TRUE(Marks(Paint()).empty());
    EXPECT_FALSE(view->Commands().State(kClearAll).enabled);
}

TEST_F(HighlightTest, HighlightsStayWhenAnotherFileIsOpened)
{
    Open("word\n");
    HighlightTyped(L"word");
    const auto other = dir / "other.log";
    WriteFile(other, "a word again\n");
    view->Document().OpenFile(Wide(other));
    ASSERT_TRUE(WaitSettled());
    ASSERT_EQ(view->Highlights().Texts(), std::vector<std::wstring>{L"word"});
    const auto marks = Marks(Paint());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].rect, MarkOf(0, 2, 4));
}

TEST_F(HighlightTest, AVeryLongLineDrawsOnlyTheMarksInTheWindow)
{
    // 2 million matches on one line; the window is 800 pixels of 6-pixel characters wide.
    Open(std::string(2000000, 'a') + "\n");
    HighlightTyped(L"a");
    HighlightTyped(L"");
    const auto marks = Marks(Paint());
    const int visible = 800 / kChar + 2;
    EXPECT_GT(int(marks.size()), visible);  // both highlights are seen...
    EXPECT_LE(int(marks.size()), 2 * (visible + 2));  // ...but only where the window is
    for (const auto& mark : marks) {
        EXPECT_LT(mark.rect.left, 800);
        EXPECT_GT(mark.rect.right, 0);
    }
}

// In a UTF-16 file of either byte order a highlight marks its text in any case of the letters
// that UTF-8 folds, at its characters' columns: the mark at the file's start takes none.
TEST_F(HighlightTest, InAUtf16FileLettersBeyondAsciiAreMarkedInAnyCase)
{
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        SCOPED_TRACE(order == File::ETextEncoding::eUtf16Le ? "LE" : "BE");
        view->Highlights().ClearAll();
        const auto path = dir / (order == File::ETextEncoding::eUtf16Le ? "le.log" : "be.log");
        WriteFile(path, TestSupport::Utf16Bytes(u"\xFEFFHerr M\u00FCller: \u043E\u0448\u0438\u0431\u043A\u0430\n"
                                                u"\u041E\u0428\u0418\u0411\u041A\u0410 M\u00DCLLER\U0001F600\n",
                                                order));
        view->Document().SetEncoding(File::ETextEncoding::eUtf8);  // the automatic one, which the mark turns
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitSettled());
        ASSERT_EQ(view->Document().Encoding(), order);
        HighlightTyped(L"M\u00DCLLER");
        HighlightTyped(L"\u043E\u0448\u0438\u0431\u043A\u0430");
        std::vector<TRect> got;
        for (const auto& mark : Marks(Paint()))
            got.push_back(mark.rect);
        std::sort(got.begin(), got.end(), [](const TRect& a, const TRect& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
        EXPECT_EQ(got, (std::vector<TRect>{MarkOf(0, 5, 6), MarkOf(0, 13, 6), MarkOf(1, 0, 6), MarkOf(1, 7, 6)}));
    }
}

// In a UTF-8 file a mark is its text folded and in slot form, so that it meets a line's folded
// slot text exactly at the bytes where the text is, in any case of its letters; in the byte view
// it stays the text lower-cased A to Z.
TEST(HighlightMarks, InAUtf8FileAMarkMeetsTheFoldedLineAtTheTextsBytes)
{
    const std::vector<std::wstring> texts = {L"m\u00DCller", L"\u041E\u0428\u0418\u0411\u041A\u0410",
                                             L"\u65E5\u672C"};
    const std::vector<std::wstring> marks = CViewHighlight::MarkTextsOf(texts, File::ETextEncoding::eUtf8);
    ASSERT_EQ(marks.size(), 3u);
    // "Herr Müller: ошибка in 日本" as a UTF-8 line holds it.
    std::wstring line =
        TestSupport::Utf8Slots(L"Herr M\u00FCller: \u043E\u0448\u0438\u0431\u043A\u0430 in \u65E5\u672C");
    File::FoldCaseInPlace(line);
    struct TWhere {
        std::size_t start;
        std::size_t length;
    };
    const TWhere where[] = {{5, 7}, {14, 12}, {30, 6}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(line.find(marks[i]), where[i].start) << i;
        EXPECT_EQ(marks[i].size(), where[i].length) << i;
        EXPECT_EQ(line.find(marks[i], where[i].start + 1), std::wstring::npos) << i;
    }
    EXPECT_EQ(CViewHighlight::MarkTextsOf(texts, File::ETextEncoding::eBytes)[0], L"m\u00DCller");
}

// In UTF-16 the same, with each unit two slots: a mark meets the folded line at its units.
TEST(HighlightMarks, InAUtf16FileAMarkMeetsTheFoldedLineAtTheTextsUnits)
{
    const std::vector<std::wstring> texts = {L"m\u00DCller", L"\u041E\u0428\u0418\u0411\u041A\u0410",
                                             L"\u03A3\U0001F600"};
    // "Herr Müller: ошибка σ😀" as a UTF-16 line holds it.
    std::wstring line;
    for (wchar_t c : std::wstring(L"Herr M\u00FCller: \u043E\u0448\u0438\u0431\u043A\u0430 \u03C3\U0001F600")) {
        line += c;
        line.append(c >= 0x10000 ? 3 : 1, File::kFollowingByte);
    }
    File::FoldCaseInPlace(line);
    struct TWhere {
        std::size_t start;
        std::size_t length;
    };
    const TWhere where[] = {{10, 12}, {26, 12}, {40, 6}};
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        const std::vector<std::wstring> marks = CViewHighlight::MarkTextsOf(texts, order);
        ASSERT_EQ(marks.size(), 3u);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(line.find(marks[i]), where[i].start) << i;
            EXPECT_EQ(marks[i].size(), where[i].length) << i;
            EXPECT_EQ(line.find(marks[i], where[i].start + 1), std::wstring::npos) << i;
        }
    }
}

TEST_F(HighlightTest, AnExpressionMarksEveryMatchOnTheScreenInBothEncodings)
{
    const TColor first = Rgb(153, 255, 0);
    const TColor second = Rgb(153, 204, 255);
    for (const File::ETextEncoding encoding : {File::ETextEncoding::eUtf8, File::ETextEncoding::eBytes}) {
        SCOPED_TRACE(encoding == File::ETextEncoding::eUtf8 ? "UTF-8" : "bytes");
        view->Highlights().ClearAll();
        view->Search().SetRegex(false);
        {
            CFrameworkLockGuard lock;
            view->Document().SetEncoding(encoding);
        }
        Open("open fd=12 fd=7\nxfd=9 FD=3 fd=\n");
        HighlightTyped(L"open");
        view->Search().SetRegex(true);
        HighlightTyped(L"\\bFD=[0-9]+");
        // Kept as typed (lower-casing would turn \D into \d), and marked as an expression.
        ASSERT_EQ(view->Highlights().Entries(),
                  (std::vector<CViewHighlight::THighlight>{{L"open", false}, {L"\\bFD=[0-9]+", true}}));
        EXPECT_EQ(SortedMarks(), (std::vector<std::pair<TRect, TColor>>{{MarkOf(0, 0, 4), first},
                                                                        {MarkOf(0, 5, 5), second},
                                                                        {MarkOf(0, 11, 4), second},
                                                                        {MarkOf(1, 6, 4), second}}));
    }
}

TEST_F(HighlightTest, ARefusedExpressionIsSaidAndAddsNothing)
{
    {
        CFrameworkLockGuard lock;
        view->Document().SetEncoding(File::ETextEncoding::eUtf8);  // the automatic one, which a mark turns
    }
    Open("one\n");
    view->Search().SetRegex(true);
    HighlightTyped(L"[unclosed");
    EXPECT_EQ(bar.text, File::CRegexPattern::Compile(L"[unclosed", true, File::ETextEncoding::eUtf8).reason);
    EXPECT_EQ(bar.image, TMessage::kBadImage);
    EXPECT_TRUE(view->Highlights().Entries().empty());

    // Expressions are not matched in UTF-16 files: said so rather than marking nothing.
    Open(TestSupport::Utf16Bytes(u"\xFEFFone\n", File::ETextEncoding::eUtf16Le));
    ASSERT_EQ(view->Document().Encoding(), File::ETextEncoding::eUtf16Le);
    bar.text.clear();
    HighlightTyped(L"o.e");
    EXPECT_EQ(bar.text, File::CRegexPattern::Compile(L"o.e", true, File::ETextEncoding::eUtf16Le).reason);
    EXPECT_TRUE(view->Highlights().Entries().empty());
}

TEST_F(HighlightTest, ASelectedTextIsHighlightedLiterallyWhileTheSwitchIsOn)
{
    Open("v1.2 v1x2\n");
    view->Search().SetRegex(true);
    view->Document().Select(0, 4, false);
    view->OnCommand(kHighlight);
    ASSERT_EQ(view->Highlights().Entries(), (std::vector<CViewHighlight::THighlight>{{L"v1.2", false}}));
    const auto marks = Marks(Paint());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].rect, MarkOf(0, 0, 4));
}

TEST_F(HighlightTest, AnExpressionOnAVeryLongLineIsMatchedOnlyAroundTheWindow)
{
    std::string line;
    while (line.size() < 2000000)
        line += "fd=1 ";
    Open(line + "\n");
    view->Search().SetRegex(true);
    HighlightTyped(L"fd=[0-9]");
    const auto marks = Marks(Paint());
    const int visible = 800 / kChar / 5 + 2;
    EXPECT_GE(int(marks.size()), visible - 2);
    EXPECT_LE(int(marks.size()), visible + 2);
    for (const auto& mark : marks) {
        EXPECT_LT(mark.rect.left, 800);
        EXPECT_GT(mark.rect.right, 0);
    }
}

// A row on which PCRE2 gives up (its match limit) loses that expression's marks, the others stay,
// and the message bar says why, once.
TEST_F(HighlightTest, AnExpressionTheEngineGivesUpOnIsSaidOnce)
{
    Open(std::string(40, 'a') + "c ab fd=1\n");
    view->Search().SetRegex(true);
    HighlightTyped(L"(a+)+b");
    HighlightTyped(L"fd=[0-9]");
    bar.text.clear();
    const auto marks = Marks(Paint());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].rect, MarkOf(0, 45, 4));
    EXPECT_NE(bar.text.find(L"limit"), std::wstring::npos) << testing::PrintToString(bar.text);
    EXPECT_EQ(bar.image, TMessage::kBadImage);
    bar.text.clear();
    Paint();
    EXPECT_TRUE(bar.text.empty());
}
