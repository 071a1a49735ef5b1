// The document's encoding: a change reads the held lines again in the new encoding with the
// same top line in the same row, wherever the screen stood, and every reading after it decodes
// the same way.

#include "DisplayOptions.h"
#include "ViewFixture.h"

#include <cstdlib>
#include <cwchar>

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

// The slots of "line N: Grüße<TAB>→ ok" in UTF-16: every character a unit; the mark before the
// first line takes no column.
std::wstring Utf16Text(int n, bool startsFile)
{
    std::wstring slots = startsFile ? std::wstring(2, kFollow) : std::wstring();
    for (wchar_t c : L"line " + std::to_wstring(n) + L": Gr\u00FC\u00DFe\t\u2192 ok")
        slots += {c, kFollow};
    return slots;
}

// A file that iconv wrote as UTF-16 (with its mark) shows its lines under the automatic choice,
// and its bytes under the bytes choice; the status bar names the decoding in use.
TEST_F(DocumentEncoding, AFileWithAUtf16MarkIsReadAsUtf16)
{
    const auto utf8 = MakeUtf8LineFile(dir.Path(), 60);
    const auto path = dir.Path() / "utf16.log";
    const std::string command = "iconv -f UTF-8 -t UTF-16 '" + utf8.string() + "' > '" + path.string() + "'";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no iconv to write UTF-16 with";
    view->Document().SetEncoding(File::ETextEncoding::eUtf8);
    view->Document().OpenFile(Wide(path));
    const File::ETextEncoding order = view->Document().Encoding();
    ASSERT_TRUE(order == File::ETextEncoding::eUtf16Le || order == File::ETextEncoding::eUtf16Be);
    EXPECT_EQ(std::wstring(EncodingName(order)), order == File::ETextEncoding::eUtf16Le ? L"UTF-16 LE" : L"UTF-16 BE");
    ASSERT_TRUE(WaitForText(-1, Utf16Text(60, false)));
    ASSERT_TRUE(WaitSettled());
    view->Document().GoToTop();
    ASSERT_TRUE(WaitForText(0, Utf16Text(1, true)));
    ASSERT_TRUE(WaitSettled());
    const auto texts = Texts();
    for (std::size_t i = 1; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], Utf16Text(static_cast<int>(i) + 1, false)) << "line " << i;

    // Bytes: every byte its own slot, the mark's two as dots; then the mark again.
    view->Document().SetEncoding(File::ETextEncoding::eBytes);
    EXPECT_EQ(view->Document().Encoding(), File::ETextEncoding::eBytes);
    ASSERT_TRUE(WaitSettled());
    const auto bytesTexts = Texts();
    ASSERT_FALSE(bytesTexts.empty());
    EXPECT_EQ(bytesTexts[0].substr(0, 3), std::wstring(2, File::kMiddleDot) + (order == File::ETextEncoding::eUtf16Le ? L"l" : L"\u00B7"));
    view->Document().SetEncoding(File::ETextEncoding::eUtf8);
    EXPECT_EQ(view->Document().Encoding(), order);
    ASSERT_TRUE(WaitForText(0, Utf16Text(1, true)));

    // Another file under the same choice: UTF-8 again.
    view->Document().OpenFile(Wide(utf8));
    EXPECT_EQ(view->Document().Encoding(), File::ETextEncoding::eUtf8);
    ASSERT_TRUE(WaitForText(-1, Utf8Text(60)));
}

}  // namespace
