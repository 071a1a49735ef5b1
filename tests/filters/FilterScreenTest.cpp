// The screen that rules out lines from their raw bytes must never rule out a line that Accept
// passes: checked on generated blocks with every kind of line end, bytes outside printable ASCII
// and random filter lists, alone and through both readers, from the file's ends and from inside.

#include "FilterScreen.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "LineFile.h"
#include "PatternText.h"
#include "RegexPattern.h"
#include "TestFiles.h"
#include "Utf16Bytes.h"
#include "Utf8Slots.h"
#include "../engine/ReaderClients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using TestSupport::DeliveredLine;

const char* const kWords[] = {"alpha", "Beta", "GAMMA", "error", "x", "2013-05-06 07:08:09", "%d", "a b"};
const char* const kEnds[] = {"\n", "\r\n", "\r\r\n", "\r"};
const wchar_t* const kTexts[] = {L"alpha", L"beta", L"gamma", L"ERROR", L"a b", L"\u00B7", L"",
                                 L"\u00E9", L"%d", L"absent", L"x\u00B7", L"ha b"};

// Lines of words, blanks, tabs and bytes outside printable ASCII (NUL, 0x80, 0xB7, 0xE9), with
// every line end, and now and then a line longer than a screen block.
std::string MakeLines(std::mt19937& random, std::size_t bytes, bool withLongLines)
{
    std::string out;
    while (out.size() < bytes) {
        const int words = static_cast<int>(random() % 6);
        for (int w = 0; w < words; ++w) {
            switch (random() % 8) {
            case 0: out += '\t'; break;
            case 1: out += static_cast<char>("\x00\x80\xB7\xE9"[random() % 4]); break;
            case 2: out += ' '; break;
            default: out += kWords[random() % std::size(kWords)]; break;
            }
        }
        if (withLongLines && random() % 400 == 0)
            out += std::string(File::kScreenBlockBytes + random() % 3000, 'q') + "alpha";
        out += kEnds[random() % std::size(kEnds)];
    }
    return out;
}

// Expressions on the words above: anchored, with \b, classes, case and the bytes a line shows
// as a dot (which the line test rebuilds as a byte of its own, SlotTextBytes.h).
const wchar_t* const kExpressions[] = {L"^alpha", L"beta$", L"\\bx\\b", L"[0-9]{2}:[0-9]{2}", L"a.b",
                                       L"gam+a|error", L"^\\t|\\t$", L"\\D\\d", L"%d\\s*$", L"\u00B7", L"^[^a-z]+$",
                                       L"[^\\t ]\\t", L"[^\\x20-\\x7e]", L"\\x7f"};

// A random list; withExpressions: about half its filters regular expressions (compiled for
// bytes; SetEncoding compiles them anew).
void UseRandomFilters(std::mt19937& random, bool withExpressions = false)
{
    CFilters& filters = CFilters::Instance();
    filters.Reset();
    const int count = 1 + static_cast<int>(random() % (withExpressions ? 6 : 4));
    for (int i = 0; i < count; ++i) {
        if (withExpressions && random() % 2) {
            const auto compiled = File::CRegexPattern::Compile(kExpressions[random() % std::size(kExpressions)], true,
                                                               File::ETextEncoding::eBytes);
            ASSERT_TRUE(compiled.Ok()) << testing::PrintToString(compiled.reason);
            filters.AddRegex(compiled.pattern, static_cast<int>(random() % 3));
        } else {
            filters.Add(kTexts[random() % std::size(kTexts)], static_cast<int>(random() % 3));
        }
        if (random() % 5 == 0)
            filters.SetActive(filters.GetAt(i), false);
    }
    filters.SetEnabled(true);
}

std::wstring Describe()
{
    std::wstring text;
    CFilters& filters = CFilters::Instance();
    for (int i = 0; i < filters.GetCount(); ++i) {
        const CFilters::Filter* f = filters.GetAt(i);
        text += L"[" + f->text + L"/" + std::to_wstring(f->type) + (f->regex ? L" regex" : L"") +
                (f->active ? L"" : L" off") + L"]";
    }
    return text;
}

// Every line of the file, as the readers split and decode it.
std::vector<DeliveredLine> AllLines(const std::filesystem::path& path,
                                    File::ETextEncoding encoding = File::ETextEncoding::eBytes)
{
    File::CLineFile file;
    EXPECT_TRUE(file.Open(TestSupport::Wide(path)));
    file.SetEncoding(encoding);
    std::vector<DeliveredLine> lines;
    for (;;) {
        DeliveredLine line;
        line.start = file.Tell();
        if (!file.ReadLine(line.text))
            break;
        line.end = file.Tell();
        lines.push_back(line);
    }
    return lines;
}

std::vector<DeliveredLine> Accepted(const std::vector<DeliveredLine>& lines)
{
    CFrameworkLockGuard lock;
    std::vector<DeliveredLine> accepted;
    for (const DeliveredLine& line : lines)
        if (CFilters::Instance().Accept(line.text))
            accepted.push_back(line);
    return accepted;
}

class FilterScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
    }
    std::shared_ptr<const CFilterScreen> MakeScreen()
    {
        CFrameworkLockGuard lock;
        return CFilters::Instance().MakeScreen();
    }

    // Rounds of random filters: both readers with the screen, from random positions, deliver the
    // lines that Accept passes among those the readers without a screen would deliver.
    void ExpectReadersDeliverEveryAcceptedLine(const std::filesystem::path& path, std::mt19937& random, int rounds,
                                               File::ETextEncoding encoding, bool withExpressions = false)
    {
        const std::vector<DeliveredLine> all = AllLines(path, encoding);
        const auto size = static_cast<File::TPosition>(std::filesystem::file_size(path));
        for (int round = 0; round < rounds; ++round) {
            {
                CFrameworkLockGuard lock;
                UseRandomFilters(random, withExpressions);
                CFilters::Instance().SetEncoding(encoding);
            }
            const auto screen = MakeScreen();
            if (!screen)
                continue;  // every filter off: nothing to rule out
            const File::TPosition position = round % 3 == 0 ? 0 : static_cast<File::TPosition>(random() % size);

            // Both readers at once share the one screen, as the view's do.
            TestSupport::ForwardClient forward;
            TestSupport::BackwardClient backward;
            forward.encoding = encoding;
            backward.encoding = encoding;
            ASSERT_TRUE(forward.Start(TestSupport::Wide(path), position, 0, screen));
            ASSERT_TRUE(backward.Start(TestSupport::Wide(path), round % 3 == 0 ? 0 : position, round % 3 == 0 ? 2 : 0,
                                       screen));
            ASSERT_TRUE(forward.WaitForEnd());
            ASSERT_TRUE(backward.WaitForEnd());

            // What the readers without a screen would deliver from there.
            std::vector<DeliveredLine> expectedForward;
            for (const DeliveredLine& line : all)
                if (line.start >= position)
                    expectedForward.push_back(line);
            // The forward reader starts at the first line that starts at or after the position.
            EXPECT_EQ(Accepted(forward.lines), Accepted(expectedForward))
                << "round " << round << " filters " << testing::PrintToString(Describe());

            const File::TPosition backwardFrom = round % 3 == 0 ? size : position;
            std::vector<DeliveredLine> expectedBackward;
            for (auto line = all.rbegin(); line != all.rend(); ++line)
                if (line->start < backwardFrom)
                    expectedBackward.push_back(*line);
            EXPECT_EQ(Accepted(backward.lines), Accepted(expectedBackward))
                << "round " << round << " filters " << testing::PrintToString(Describe());
        }
    }

    TestSupport::TempDir dir;
};

// Rounds of blocks of random lines under random lists, with or without regular expressions.
void ExpectBlocksKeepEveryAcceptedLine(const std::filesystem::path& path, std::mt19937& random, bool withExpressions)
{
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = MakeLines(random, 1 + random() % 3000, false);
        TestSupport::WriteFile(path, bytes);
        {
            CFrameworkLockGuard lock;
            UseRandomFilters(random, withExpressions);
        }
        const auto screen = [] {
            CFrameworkLockGuard lock;
            return CFilters::Instance().MakeScreen();
        }();
        if (!screen)
            continue;  // every filter off: nothing to rule out
        std::string padded = bytes + std::string(File::kScreenPadding, '\n');
        std::vector<std::size_t> mayPass;
        screen->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
        ASSERT_FALSE(mayPass.empty());
        ASSERT_TRUE(std::is_sorted(mayPass.begin(), mayPass.end()));
        const std::size_t judged = mayPass.back();
        EXPECT_EQ(judged, bytes.find_last_of("\r\n") + 1);
        const std::set<std::size_t> offsets(mayPass.begin(), mayPass.end() - 1);
        for (const DeliveredLine& line : Accepted(AllLines(path))) {
            if (static_cast<std::size_t>(line.start) < judged) {
                EXPECT_TRUE(offsets.count(static_cast<std::size_t>(line.start)))
                    << "round " << round << " filters " << testing::PrintToString(Describe()) << " line "
                    << testing::PrintToString(line.text) << " at " << line.start;
            }
        }
    }
}

TEST_F(FilterScreenTest, ABlockKeepsEveryLineThatAcceptPasses)
{
    std::mt19937 random(7);
    ExpectBlocksKeepEveryAcceptedLine(dir / "block.log", random, false);
}

// Regular expressions among the plain texts: the screen rules out only what the plain ones settle.
TEST_F(FilterScreenTest, WithRegularExpressionsABlockKeepsEveryLineThatAcceptPasses)
{
    std::mt19937 random(29);
    ExpectBlocksKeepEveryAcceptedLine(dir / "block.log", random, true);
}

// One piece of a generated line: a character's bytes in the encoding and the slots a line holds
// for them, or bytes that the line shows as a dot.
struct TLinePiece {
    std::string bytes;
    std::wstring slots;
};

TLinePiece PieceOf(wchar_t c, File::ETextEncoding encoding)
{
    const std::wstring one(1, c);
    if (encoding == File::ETextEncoding::eUtf8)
        return {File::PatternBytes(one, encoding).bytes, TestSupport::Utf8Slots(one)};
    return {File::PatternBytes(one, encoding).bytes, one + std::wstring(c >= 0x10000 ? 3 : 1, File::kFollowingByte)};
}

// Lines of letters with several case forms, CJK and bytes a line shows as a dot, judged by
// Accept on the slot text a line holds: the screen of each block keeps every line Accept passes.
void ExpectEveryAcceptedLineOfBlocksKept(File::ETextEncoding encoding, const std::wstring& characters,
                                         const std::vector<TLinePiece>& dots, std::mt19937& random)
{
    std::vector<TLinePiece> pieces = dots;
    for (wchar_t c : characters)
        pieces.push_back(PieceOf(c, encoding));
    const wchar_t* const texts[] = {L"\u00FC", L"\u00DCb", L"\u03A3a", L"\u0448\u0428", L"\u65E5", L"",
                                    L"b \u03C3", L"absent\u00DC", L"\u00B7", L"\u0141", L"\u0161"};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        std::vector<DeliveredLine> lines;
        while (bytes.size() < 1 + random() % 3000) {
            DeliveredLine line;
            line.start = static_cast<File::TPosition>(bytes.size());
            for (int n = static_cast<int>(random() % 12); n > 0; --n) {
                const TLinePiece& piece = pieces[random() % pieces.size()];
                bytes += piece.bytes;
                line.text += piece.slots;
            }
            bytes += File::PatternBytes(random() % 2 ? L"\n" : L"\r\n", encoding).bytes;
            lines.push_back(line);
        }
        {
            CFrameworkLockGuard lock;
            CFilters& filters = CFilters::Instance();
            filters.Reset();
            for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i)
                filters.Add(texts[random() % std::size(texts)], static_cast<int>(random() % 3));
            filters.SetEncoding(encoding);
            filters.SetEnabled(true);
        }
        const auto screen = [] {
            CFrameworkLockGuard lock;
            return CFilters::Instance().MakeScreen();
        }();
        ASSERT_NE(screen, nullptr);
        std::string padded = bytes + std::string(File::kScreenPadding, '\n');
        std::vector<std::size_t> mayPass;
        screen->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
        const std::set<std::size_t> offsets(mayPass.begin(), mayPass.end() - 1);
        for (const DeliveredLine& line : Accepted(lines)) {
            EXPECT_TRUE(offsets.count(static_cast<std::size_t>(line.start)))
                << "round " << round << " filters " << testing::PrintToString(Describe()) << " line "
                << testing::PrintToString(line.text) << " at " << line.start;
        }
    }
}

const wchar_t* const kLettersWithCaseForms = L"aAbB \t\u00DC\u00FC\u03A3\u03C3\u03C2\u0428\u0448\u65E5";

// In a UTF-8 file the dots are stray bytes, one slot each.
TEST_F(FilterScreenTest, InAUtf8FileABlockKeepsEveryLineThatAcceptPasses)
{
    std::mt19937 random(19);
    ExpectEveryAcceptedLineOfBlocksKept(File::ETextEncoding::eUtf8, kLettersWithCaseForms,
                                        {{"\x80", L"\u00B7"}, {"\xFF", L"\u00B7"}}, random);
}

// In a UTF-16 file the dots are unpaired surrogates, two slots each; among the characters are a
// pair and units one of whose bytes reads as 'A' or 'a'.
TEST_F(FilterScreenTest, InAUtf16FileABlockKeepsEveryLineThatAcceptPasses)
{
    std::mt19937 random(23);
    const std::wstring characters = std::wstring(kLettersWithCaseForms) + L"\u0141\u0142\u0160\u0161\u4100\U0001F600";
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        SCOPED_TRACE(order == File::ETextEncoding::eUtf16Le ? "LE" : "BE");
        const std::wstring dot = {File::kMiddleDot, File::kFollowingByte};
        ExpectEveryAcceptedLineOfBlocksKept(order, characters,
                                            {{TestSupport::Utf16Bytes(u"\xD800", order), dot},
                                             {TestSupport::Utf16Bytes(u"\xDE00", order), dot}},
                                            random);
    }
}

// In a UTF-8 file a typed middle dot is the character U+00B7, not the dot a stray byte shows as:
// the line test and the screen agree on which of the two lines a filter with one passes.
TEST_F(FilterScreenTest, InAUtf8FileADotInATextIsTheCharacterNotAStrayByte)
{
    const std::string bytes = "a\x80" "b\na\xC2\xB7" "b\n";
    const std::vector<DeliveredLine> lines = {{L"a\u00B7b", 0, 4}, {std::wstring(L"a\u00B7") + File::kFollowingByte + L"b", 4, 9}};
    {
        CFrameworkLockGuard lock;
        CFilters& filters = CFilters::Instance();
        filters.Reset();
        filters.Add(L"a\u00B7", 0);  // AND
        filters.SetEncoding(File::ETextEncoding::eUtf8);
        filters.SetEnabled(true);
    }
    const auto accepted = Accepted(lines);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].start, 4);
    const auto screen = MakeScreen();
    ASSERT_NE(screen, nullptr);
    std::string padded = bytes + std::string(File::kScreenPadding, '\n');
    std::vector<std::size_t> mayPass;
    screen->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
    EXPECT_EQ(std::vector<std::size_t>(mayPass.begin(), mayPass.end() - 1), std::vector<std::size_t>{4});
}

TEST_F(FilterScreenTest, ABlockWithoutAnAndTextIsRuledOutWhole)
{
    std::mt19937 random(3);
    const std::string bytes = MakeLines(random, 60000, false);
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
        CFilters::Instance().Add(L"absent", CFilters::eAnd);
        CFilters::Instance().Add(L"alpha", CFilters::eOr);
        CFilters::Instance().SetEnabled(true);
    }
    std::string padded = bytes + std::string(File::kScreenPadding, 0);
    std::vector<std::size_t> mayPass;
    MakeScreen()->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
    EXPECT_EQ(mayPass, std::vector<std::size_t>{bytes.size()});

    // Only the lines that hold the rare text are left to Accept.
    padded.replace(30000, 5, "ABSEN");
    padded.replace(padded.find('\n', 40000) + 1, 6, "absent");
    mayPass.clear();
    MakeScreen()->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
    EXPECT_LE(mayPass.size(), 3u);
}

// Expressions added without a set made beforehand are compiled together when first needed: a
// screen made before any line was judged already has them.
TEST_F(FilterScreenTest, ExpressionsAddedInARowRuleOutABlockFromTheFirstScreen)
{
    std::mt19937 random(5);
    const std::string bytes = MakeLines(random, 60000, false);
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
        for (const wchar_t* expression : {L"absent[0-9]", L"^alpha", L"beta$"}) {
            const auto compiled = File::CRegexPattern::Compile(expression, true, File::ETextEncoding::eBytes);
            ASSERT_TRUE(compiled.Ok());
            CFilters::Instance().AddRegex(compiled.pattern, expression[0] == L'a' ? CFilters::eAnd : CFilters::eOr);
        }
        CFilters::Instance().SetEnabled(true);
    }
    const std::string padded = bytes + std::string(File::kScreenPadding, 0);
    std::vector<std::size_t> mayPass;
    MakeScreen()->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
    EXPECT_EQ(mayPass, std::vector<std::size_t>{bytes.size()});
}

// A list whose lines must all hold one expression (an AND that no OR comes before): that
// expression's own scan picks the lines worth judging, and exactly the lines that hold it may
// pass, unless the rest of the walk rules them out (a hit of a NOT only may match, so Accept
// decides it), at whatever line end, beside invalid bytes, across lines and in a last line that
// the block holds only in part.
TEST_F(FilterScreenTest, AnExpressionEveryPassingLineHoldsPicksTheLinesToJudge)
{
    constexpr int A = CFilters::eAnd;
    constexpr int O = CFilters::eOr;
    constexpr int N = CFilters::eNot;
    const std::vector<std::pair<const wchar_t*, int>> needleAndMore = {
        {L"ulka#s[a-z]+n\\b", A}, {L"^#", O}, {L"screen#", N}, {L"[A-Z]{8}", N}};
    struct TCase {
        const char* what;
        std::vector<std::pair<const wchar_t*, int>> list;
        File::ETextEncoding encoding;
        std::vector<std::string> lines;  // each with its line end, but for a last partial line
        std::vector<int> passing;        // the lines that may pass
    } cases[] = {
        {"every line end", needleAndMore, File::ETextEncoding::eBytes,
         {"a ulka#screen\r\n", "b\r", "ULKA#SCREEN c\r\r\n", "d\n", "x ulka#screen\n"}, {0, 2, 4}},
        {"a longer word is no match, the hits of NOTs are left to Accept", needleAndMore,
         File::ETextEncoding::eBytes,
         {"ulka#screen#\n", "ulka#screenx\n", "ulka#screen ABCDEFGH\n", "ulka#screen abcdefg\n"}, {0, 2, 3}},
        {"adjacent lines and the first and last judged", needleAndMore, File::ETextEncoding::eUtf8,
         {"ulka#screen 1\n", "ulka#screen 2\n", "3\n", "4\n", "ulka#sxn 5\n"}, {0, 1, 4}},
        {"invalid UTF-8 cuts a match, valid UTF-8 beside one does not", needleAndMore, File::ETextEncoding::eUtf8,
         {"ulka#scr\x80" "een\n", "\xFFulka#screen\xC3\xA9\n", "ulka#scr\xC3\xA9" "en\n"}, {1}},
        {"a match across a line end is no line's", {{L"end\\s+start", A}, {L"zzz", N}}, File::ETextEncoding::eBytes,
         {"the end\n", "start of it\n", "end  start\n"}, {2}},
        {"a last line held in part is not judged", needleAndMore, File::ETextEncoding::eBytes,
         {"ulka#screen\n", "b\n", "ulka#screen partial"}, {0}},
        {"NOTs before the AND keep it required", {{L"deadlock", N}, {L"ulka#s[a-z]+n\\b", A}},
         File::ETextEncoding::eBytes, {"deadlock ulka#screen\n", "ulka#screen\n", "q\n"}, {0, 1}},
    };
    for (const TCase& c : cases) {
        std::string bytes;
        std::vector<std::size_t> starts;
        for (const std::string& line : c.lines) {
            starts.push_back(bytes.size());
            bytes += line;
        }
        const std::filesystem::path path = dir / "required.log";
        TestSupport::WriteFile(path, bytes);
        {
            CFrameworkLockGuard lock;
            CFilters& filters = CFilters::Instance();
            filters.Reset();
            filters.SetEncoding(c.encoding);
            for (const auto& [expression, type] : c.list) {
                const auto compiled = File::CRegexPattern::Compile(expression, true, c.encoding);
                ASSERT_TRUE(compiled.Ok()) << testing::PrintToString(compiled.reason);
                filters.AddRegex(compiled.pattern, type);
            }
            filters.SetEnabled(true);
        }
        const std::string padded = bytes + std::string(File::kScreenPadding, '\n');
        std::vector<std::size_t> mayPass;
        MakeScreen()->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
        ASSERT_FALSE(mayPass.empty()) << c.what;
        EXPECT_EQ(mayPass.back(), bytes.find_last_of("\r\n") + 1) << c.what;
        std::vector<std::size_t> expected;
        for (int line : c.passing)
            expected.push_back(starts[static_cast<std::size_t>(line)]);
        EXPECT_EQ(std::vector<std::size_t>(mayPass.begin(), mayPass.end() - 1), expected) << c.what;
        // And the contract: no line that Accept passes is ruled out.
        const std::set<std::size_t> offsets(mayPass.begin(), mayPass.end() - 1);
        for (const DeliveredLine& line : Accepted(AllLines(path, c.encoding))) {
            if (static_cast<std::size_t>(line.start) < mayPass.back()) {
                EXPECT_TRUE(offsets.count(static_cast<std::size_t>(line.start))) << c.what << " at " << line.start;
            }
        }
    }
}

TEST_F(FilterScreenTest, ThousandsOfFiltersAndALongTextKeepTheLineThatHoldsIt)
{
    std::string longText;
    for (int i = 0; i < 4096; ++i)
        longText += static_cast<char>('A' + i % 26);
    {
        CFrameworkLockGuard lock;
        CFilters& filters = CFilters::Instance();
        filters.Reset();
        for (int i = 0; i < 3000; ++i)
            filters.Add(L"absent-" + std::to_wstring(i), CFilters::eNot);
        filters.Add(std::wstring(longText.begin(), longText.end()), CFilters::eAnd);
        filters.Add(L"", CFilters::eOr);
        filters.SetEnabled(true);
    }
    std::mt19937 random(13);
    std::string bytes = MakeLines(random, 20000, false);
    const std::size_t lineStart = bytes.size();
    for (char& c : longText)
        c = static_cast<char>(c - 'A' + 'a');
    bytes += "x " + longText + " y\n" + MakeLines(random, 20000, false);
    std::string padded = bytes + std::string(File::kScreenPadding, 0);
    std::vector<std::size_t> mayPass;
    MakeScreen()->MayPass(reinterpret_cast<const unsigned char*>(padded.data()), bytes.size(), mayPass);
    // Only that line can pass: every other one lacks the AND text.
    ASSERT_EQ(mayPass.size(), 2u);
    EXPECT_EQ(mayPass[0], lineStart);
    CFrameworkLockGuard lock;
    EXPECT_TRUE(CFilters::Instance().Accept(L"x " + std::wstring(longText.begin(), longText.end()) + L" y"));
}

// The readers with a screen hand out a superset of the accepted lines, the same lines with the
// same texts and extents as without one.
TEST_F(FilterScreenTest, ReadersWithAScreenDeliverEveryAcceptedLine)
{
    std::mt19937 random(11);
    const auto path = dir / "trace.log";
    TestSupport::WriteFile(path, MakeLines(random, 600 * 1024, true));
    ExpectReadersDeliverEveryAcceptedLine(path, random, 12, File::ETextEncoding::eBytes);
}

// Regular expressions among the plain texts, in the file read as bytes and as UTF-8 (in which
// its bytes 0x80, 0xB7 and 0xE9 are invalid).
TEST_F(FilterScreenTest, WithRegularExpressionsReadersWithAScreenDeliverEveryAcceptedLine)
{
    std::mt19937 random(31);
    const auto path = dir / "trace.log";
    TestSupport::WriteFile(path, MakeLines(random, 600 * 1024, true));
    ExpectReadersDeliverEveryAcceptedLine(path, random, 8, File::ETextEncoding::eBytes, true);
    ExpectReadersDeliverEveryAcceptedLine(path, random, 8, File::ETextEncoding::eUtf8, true);
}

// The same lines in UTF-16 of either order, with the mark and with units that hold a CR or LF
// byte: the screen splits blocks at CR and LF units only.
TEST_F(FilterScreenTest, InAUtf16FileReadersWithAScreenDeliverEveryAcceptedLine)
{
    std::mt19937 random(13);
    std::u16string units = u"\xFEFF";
    for (unsigned char b : MakeLines(random, 300 * 1024, true))
        units += b == 'x' ? u'\u0A0D' : b == '%' ? u'\u010A' : static_cast<char16_t>(b);
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        const auto path = dir / "utf16.log";
        TestSupport::WriteFile(path, TestSupport::Utf16Bytes(units, order));
        ExpectReadersDeliverEveryAcceptedLine(path, random, 6, order);
    }
}

TEST_F(FilterScreenTest, ReadersPassOverWholeBlocksThatNoLineOfCanPass)
{
    std::mt19937 random(5);
    const auto path = dir / "trace.log";
    TestSupport::WriteFile(path, MakeLines(random, 2 * 1024 * 1024, false) + "the ABSENT one\n");
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
        CFilters::Instance().Add(L"absent", CFilters::eAnd);
        CFilters::Instance().SetEnabled(true);
    }
    const auto screen = MakeScreen();
    TestSupport::ForwardClient forward;
    ASSERT_TRUE(forward.Start(TestSupport::Wide(path), 0, 0, screen));
    ASSERT_TRUE(forward.WaitForEnd());
    ASSERT_EQ(forward.lines.size(), 1u);
    EXPECT_EQ(forward.lines[0].text, L"the ABSENT one");
    TestSupport::BackwardClient backward;
    ASSERT_TRUE(backward.Start(TestSupport::Wide(path), 0, 2, screen));
    ASSERT_TRUE(backward.WaitForEnd());
    ASSERT_EQ(backward.lines.size(), 1u);
    EXPECT_EQ(backward.lines[0], forward.lines[0]);
}

TEST_F(FilterScreenTest, AStaleScreenLetsEveryLineThrough)
{
    std::mt19937 random(9);
    const auto path = dir / "trace.log";
    TestSupport::WriteFile(path, MakeLines(random, 1024 * 1024, false));
    const std::vector<DeliveredLine> all = AllLines(path);
    std::shared_ptr<const CFilterScreen> screen;
    {
        CFrameworkLockGuard lock;
        CFilters::Instance().Reset();
        CFilters::Instance().Add(L"absent", CFilters::eAnd);
        CFilters::Instance().SetEnabled(true);
        screen = CFilters::Instance().MakeScreen();
        CFilters::Instance().SetActive(CFilters::Instance().GetAt(0), false);
    }
    TestSupport::ForwardClient forward;
    ASSERT_TRUE(forward.Start(TestSupport::Wide(path), 0, 0, screen));
    ASSERT_TRUE(forward.WaitForEnd());
    // At most the first batch was judged by the stale screen: its bytes, and the rest of the
    // block it ended in. Every line after that comes.
    ASSERT_FALSE(forward.lines.empty());
    EXPECT_EQ(forward.lines.back(), all.back());
    const File::TPosition judged = 2 * File::TPosition(File::kScreenBlockBytes);
    const auto after = [&](const std::vector<DeliveredLine>& lines) {
        return std::count_if(lines.begin(), lines.end(), [&](const DeliveredLine& line) { return line.start >= judged; });
    };
    EXPECT_EQ(after(forward.lines), after(all));
    EXPECT_GT(after(all), std::ptrdiff_t(all.size() * 3 / 4));
}

}  // namespace
