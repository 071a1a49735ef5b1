// The document's encoding: a change reads the held lines again in the new encoding with the
// same top line in the same row, wherever the screen stood, and every reading after it decodes
// the same way.

#include "ViewFixture.h"

using TestSupport::Wide;

namespace {

using DocumentEncoding = ViewFixture;

constexpr wchar_t kFollow = File::kFollowingByte;

// "line N: Grüße<TAB>→ ok" for N from 1 to count.
std::filesystem::path MakeUtf8LineFile(const std::filesystem::path& dir, int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "line " + std::to_string(i) + ": Gr\xC3\xBC\xC3\x9F" "e\t\xE2\x86\x92 ok\n";
    const auto path = dir / "utf8.log";
    TestSupport::WriteFile(path, bytes);
    return path;
}

std::wstring Utf8Text(int n)
{
    return L"line " + std::to_wstring(n) + L": Gr" + std::wstring{0xFC, kFollow, 0xDF, kFollow} + L"e\t" +
           std::wstring{0x2192, kFollow, kFollow} + L" ok";
}

std::wstring BytesText(int n)
{
    return L"line " + std::to_wstring(n) + L": Gr" + std::wstring(4, File::kMiddleDot) + L"e" +
           std::wstring(4, File::kMiddleDot) + L" ok";
}

struct TScreenPlace {
    File::TPosition topStart = -1;
    int topRow = 0;  // pixels
    int count = 0;
    int rowsToFill = 0;
    bool operator==(const TScreenPlace&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TScreenPlace& place)
{
    return out << "{top " << place.topStart << " at " << place.topRow << ", " << place.count << " lines, "
               << place.rowsToFill << " rows to fill}";
}

TScreenPlace ScreenPlaceOf(CUlkaView& view)
{
    CFrameworkLockGuard lock;
    const auto& lines = view.Document().Lines();
    if (lines.IsEmpty())
        return {};
    return {lines.FirstLineStart(), view.GetLineRect(0).top, lines.GetCount(), view.Document().RowsToFill()};
}

// The N of "line N: ...".
int LineNumberOf(const std::wstring& text)
{
    return std::stoi(text.substr(5));
}

TEST_F(DocumentEncoding, AChangeKeepsTheTopLineInItsRowWhereverTheScreenStood)
{
    const auto path = MakeUtf8LineFile(dir.Path(), 100);
    struct TPlace {
        const char* name;
        std::function<void(CViewDocument&)> move;
    };
    const std::vector<TPlace> places = {
        {"following the end", [](CViewDocument&) {}},
        {"at the top, Home's layout", [](CViewDocument& document) { document.GoToTop(); }},
        {"scrolled up a few lines", [](CViewDocument& document) {
             document.LineUp();
             document.LineUp();
             document.LineUp();
         }},
    };
    for (const TPlace& place : places) {
        view->Document().SetEncoding(File::ETextEncoding::eBytes);
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(WaitForText(-1, BytesText(100))) << place.name;
        ASSERT_TRUE(WaitSettled());
        place.move(view->Document());
        ASSERT_TRUE(WaitSettled());
        const TScreenPlace before = ScreenPlaceOf(*view);
        const auto beforeTexts = Texts();
        const bool following = view->Document().IsFollowing();

        view->Document().SetEncoding(File::ETextEncoding::eUtf8);
        EXPECT_EQ(view->Document().Encoding(), File::ETextEncoding::eUtf8);
        ASSERT_TRUE(WaitSettled());
        EXPECT_EQ(ScreenPlaceOf(*view), before) << place.name;
        EXPECT_EQ(view->Document().IsFollowing(), following) << place.name;
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), beforeTexts.size()) << place.name;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(beforeTexts[i], BytesText(LineNumberOf(beforeTexts[i]))) << place.name << ", line " << i;
            EXPECT_EQ(texts[i], Utf8Text(LineNumberOf(beforeTexts[i]))) << place.name << ", line " << i;
        }
    }
}

TEST_F(DocumentEncoding, ReadingsAfterAChangeDecodeTheNewWay)
{
    const auto path = MakeUtf8LineFile(dir.Path(), 100);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, BytesText(100)));
    ASSERT_TRUE(WaitSettled());
    view->Document().SetEncoding(File::ETextEncoding::eUtf8);
    ASSERT_TRUE(WaitSettled());
    view->Document().PageUp();
    ASSERT_TRUE(WaitForText(0, Utf8Text(22)));
    ASSERT_TRUE(WaitSettled());
    view->Document().SetEncoding(File::ETextEncoding::eBytes);
    ASSERT_TRUE(WaitForText(0, BytesText(22)));
    ASSERT_TRUE(WaitSettled());
    view->Document().LineUp();
    ASSERT_TRUE(WaitForText(0, BytesText(21)));
    EXPECT_EQ(Texts().back(), BytesText(60));
}

// A change while the first lines are still coming: the readings start again in the new
// encoding, so no line of the old one is ever held.
TEST_F(DocumentEncoding, AChangeBeforeTheFirstLinesCameStartsTheReadingsAgain)
{
    const auto path = MakeUtf8LineFile(dir.Path(), 100);
    {
        CFrameworkLockGuard lock;  // the reading cannot deliver before the change
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(view->Document().Lines().IsEmpty());
        view->Document().SetEncoding(File::ETextEncoding::eUtf8);
    }
    ASSERT_TRUE(WaitForText(-1, Utf8Text(100)));
    ASSERT_TRUE(WaitSettled());
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), std::size_t(kRows));
    EXPECT_EQ(texts.front(), Utf8Text(61));
}

// A whole text cut to what the document holds is the head the readers deliver, also where a
// character straddles the head's end.
TEST_F(DocumentEncoding, AWholeTextIsHeldAsTheReadersHead)
{
    constexpr std::size_t K = File::kLineHeadChars;
    for (std::size_t before : {K - 3, K - 1, K}) {
        const auto path = dir / "long.log";
        TestSupport::WriteFile(path, std::string(before, 'x') + "\xF0\x9F\x98\x80" + "tail\n");
        File::CLineFile file;
        ASSERT_TRUE(file.Open(Wide(path)));
        file.SetEncoding(File::ETextEncoding::eUtf8);
        std::wstring whole, head;
        ASSERT_TRUE(file.ReadLine(whole, nullptr, File::kWholeLineChars));
        file.Seek(0, File::ESeek::eBegin);
        ASSERT_TRUE(file.ReadLine(head));
        EXPECT_TRUE(CViewDocument::HeldText(whole) == head) << before << " bytes before the emoji";
        EXPECT_TRUE(CViewDocument::HeldText(head) == head) << before << " bytes before the emoji";
    }
}

}  // namespace
