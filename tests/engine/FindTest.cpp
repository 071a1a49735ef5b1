// The search task on real files: where a match is reported, when the search ends without one, the
// progress it reports, the trace series, files that change under it, and stop.
#include "Find.h"
#include "FindClient.h"
#include "FrameworkLock.h"
#include "PatternText.h"
#include "TestFiles.h"
#include "Utf16Bytes.h"

#include <gtest/gtest.h>

#include "WorkerThreadPool.h"

#include <cctype>
#include <deque>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using File::TPosition;
using TestSupport::CRecordingClient;
using TestSupport::TempDir;
using TestSupport::TProgress;
using TestSupport::Wide;
using TestSupport::WriteFile;
using namespace std::string_literals;

namespace {

constexpr TPosition kBlock = 512000;

struct TResult {
    bool found;
    TPosition start;
};

TResult ForwardIn(const std::filesystem::path& path, const std::wstring& text, TPosition position,
                  File::ETextEncoding encoding = File::ETextEncoding::eBytes)
{
    CRecordingClient client;
    client.encoding = encoding;
    client.Forward(path, text, position);
    EXPECT_TRUE(client.WaitForEnd());
    EXPECT_FALSE(client.afterEnd);
    if (client.found) {
        EXPECT_EQ(client.foundPath, Wide(path));
        EXPECT_EQ(client.end - client.start, static_cast<TPosition>(File::PatternBytes(text, encoding).bytes.size()));
    }
    return {client.found, client.start};
}

TResult BackwardIn(const std::filesystem::path& path, const std::wstring& text, TPosition position,
                   File::ETextEncoding encoding = File::ETextEncoding::eBytes)
{
    CRecordingClient client;
    client.encoding = encoding;
    client.Backward(path, text, position);
    EXPECT_TRUE(client.WaitForEnd());
    EXPECT_FALSE(client.afterEnd);
    return {client.found, client.start};
}

// A file of `size` filler bytes with the given texts written at the given positions.
std::string Filler(std::size_t size, std::vector<std::pair<TPosition, std::string>> texts = {})
{
    std::string bytes(size, '.');
    for (std::size_t i = 99; i < size; i += 100)
        bytes[i] = '\n';
    for (const auto& [at, text] : texts)
        bytes.replace(static_cast<std::size_t>(at), text.size(), text);
    return bytes;
}

TEST(Find, MatchAcrossBlockBoundaryIsFoundInBothDirections)
{
    TempDir dir;
    // Backward blocks end at the file's end; forward blocks start at 0.
    const TPosition size = 3 * kBlock;
    const TPosition forwardAt = kBlock - 3;          // crosses the first forward boundary
    const TPosition backwardAt = size - kBlock - 2;  // crosses the first backward boundary
    WriteFile(dir / "f.log", Filler(size, {{forwardAt, "NEEDLE"}, {backwardAt, "NEEDLE"}}));

    EXPECT_EQ(ForwardIn(dir / "f.log", L"needle", 0).start, forwardAt);
    EXPECT_EQ(BackwardIn(dir / "f.log", L"needle", 0).start, backwardAt);
    // A match that ends exactly at a block boundary, and one that starts exactly at one.
    WriteFile(dir / "g.log", Filler(size, {{kBlock - 6, "needle"}}));
    EXPECT_EQ(ForwardIn(dir / "g.log", L"needle", 0).start, kBlock - 6);
    WriteFile(dir / "h.log", Filler(size, {{size - kBlock, "needle"}}));
    EXPECT_EQ(BackwardIn(dir / "h.log", L"needle", 0).start, size - kBlock);
}

TEST(Find, StartPositionsAndWrapAround)
{
    TempDir dir;
    const TPosition size = 2 * kBlock + 777;
    const TPosition early = 1000, middle = kBlock + 50, late = size - 300;
    WriteFile(dir / "f.log", Filler(size, {{early, "hit"}, {middle, "hit"}, {late, "hit"}}));
    const auto file = dir / "f.log";

    struct TCase {
        const char* name;
        bool forward;
        TPosition position;
        bool found;
        TPosition start;
    } cases[] = {
        {"forward from 0 finds the first", true, 0, true, early},
        {"forward finds a match at exactly the start position", true, middle, true, middle},
        {"forward just past a match finds the next", true, middle + 1, true, late},
        {"forward past the last wraps to the first", true, late + 1, true, early},
        {"forward from the end of the file wraps to the first", true, size, true, early},
        {"backward from the end (0) finds the last", false, 0, true, late},
        {"backward from the end finds the last", false, size, true, late},
        {"backward finds a match that ends at its start position", false, middle + 3, true, middle},
        {"backward misses a match that ends after its start position", false, middle + 2, true, early},
        {"backward before the first wraps to the last", false, early + 2, true, late},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TResult result = c.forward ? ForwardIn(file, L"hit", c.position) : BackwardIn(file, L"hit", c.position);
        EXPECT_EQ(result.found, c.found);
        if (c.found) {
            EXPECT_EQ(result.start, c.start);
        }
    }
}

TEST(Find, WithoutMatchOnePassWithRisingProgressThenNotFound)
{
    TempDir dir;
    const TPosition size = 5 * kBlock + 123;
    WriteFile(dir / "f.log", Filler(size));
    const auto file = dir / "f.log";

    for (bool forward : {true, false}) {
        for (TPosition position : {TPosition(0), size / 2}) {
            SCOPED_TRACE(std::string(forward ? "forward" : "backward") + " from " + std::to_string(position));
            CRecordingClient client;
            if (forward)
                client.Forward(file, L"absent", position);
            else
                client.Backward(file, L"absent", position);
            ASSERT_TRUE(client.WaitForEnd());
            EXPECT_FALSE(client.found);
            EXPECT_FALSE(client.afterEnd);
            ASSERT_FALSE(client.progress.empty());
            for (std::size_t i = 0; i < client.progress.size(); ++i) {
                EXPECT_EQ(client.progress[i].path, Wide(file));
                EXPECT_NE(client.progress[i].percent, i ? client.progress[i - 1].percent : 0);
            }
            // One pass over the file (plus the overlaps), never a second one.
            EXPECT_GE(client.progress.back().percent, 80);
            EXPECT_LE(client.progress.back().percent, 100);
        }
    }
}

TEST(Find, BlankAndCaseRulesOnRealFile)
{
    TempDir dir;
    const std::string bytes = "x\0y Tab:A\tB NUL:\0END ERROR"s;
    WriteFile(dir / "f.log", bytes);
    const auto file = dir / "f.log";
    EXPECT_EQ(ForwardIn(file, L"error", 0).start, 21);
    EXPECT_EQ(BackwardIn(file, L"Error", 0).start, 21);
    EXPECT_EQ(ForwardIn(file, L"a b", 0).start, 8);
    EXPECT_FALSE(BackwardIn(file, L"a b", 0).found);
    EXPECT_EQ(ForwardIn(file, L": end", 0).start, 15);
    // A text byte outside the forward rule's range is a blank as well, like the NUL at 1.
    EXPECT_EQ(ForwardIn(file, L"\u00e9", 0).start, 1);
}

// In a UTF-8 file a text with letters beyond ASCII is found in any case of them, across block
// boundaries in both directions and across the files of a series; the byte view keeps its rule,
// under which such a letter is no letter.
TEST(Find, Utf8TextsIgnoringCaseOnRealFiles)
{
    constexpr auto kUtf8 = File::ETextEncoding::eUtf8;
    TempDir dir;
    const TPosition size = 3 * kBlock;
    const TPosition forwardAt = kBlock - 2;          // the U umlaut's two bytes lie on either side
    const TPosition backwardAt = size - kBlock - 5;  // so do those of the third Cyrillic letter
    WriteFile(dir / "f.log", Filler(size, {{77, "M\xC3\x9CNCHEN"},
                                           {forwardAt, "M\xC3\xBCller"},
                                           {backwardAt, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0"}}));
    const auto file = dir / "f.log";
    EXPECT_EQ(ForwardIn(file, L"M\u00DCLLER", 0, kUtf8).start, forwardAt);
    EXPECT_EQ(BackwardIn(file, L"m\u00FCller", 0, kUtf8).start, forwardAt);
    EXPECT_EQ(BackwardIn(file, L"\u041E\u0428\u0418\u0411\u041A\u0410", 0, kUtf8).start, backwardAt);
    EXPECT_EQ(ForwardIn(file, L"\u041E\u0428\u0418\u0411\u041A\u0410", 0, kUtf8).start, backwardAt);
    EXPECT_EQ(ForwardIn(file, L"m\u00FCnchen", 0, kUtf8).start, 77);
    EXPECT_EQ(BackwardIn(file, L"m\u00FCnchen", 0, kUtf8).start, 77);
    EXPECT_FALSE(ForwardIn(file, L"M\u00DCLLER", 0).found);
    EXPECT_FALSE(BackwardIn(file, L"M\u00DCLLER", 0).found);

    WriteFile(dir / "Greek[1].14.trc", Filler(kBlock + 500, {{100, "\xC3\xA9t\xC3\xA9"}}));
    WriteFile(dir / "Greek[1].15.trc", Filler(kBlock + 900));
    WriteFile(dir / "Greek[1].16.trc", Filler(2 * kBlock, {{kBlock + 7, "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}}));
    for (bool forward : {true, false}) {
        CRecordingClient client;
        client.encoding = kUtf8;
        if (forward)
            client.Forward(dir / "Greek[1].15.trc", L"\u039F\u0394\u039F\u03A3", 10, true);
        else
            client.Backward(dir / "Greek[1].15.trc", L"\u00C9T\u00C9", 10, true);
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_TRUE(client.found);
        EXPECT_EQ(client.foundPath, Wide(dir / (forward ? "Greek[1].16.trc" : "Greek[1].14.trc")));
        EXPECT_EQ(client.start, forward ? kBlock + 7 : 100);
        EXPECT_EQ(client.end - client.start, forward ? 8 : 5);
    }
}

// In UTF-16 a text is looked for as its units in the file's byte order, its letters in any case,
// and only at unit boundaries: the same bytes made of the halves of two units are no hit.
TEST(Find, Utf16TextsAtUnitBoundariesOnly)
{
    TempDir dir;
    const TPosition units = kBlock;  // two blocks of bytes
    const TPosition decoyBefore = 10, hitAt = kBlock / 2 - 3, decoyAfter = kBlock - 50;
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        std::u16string text(static_cast<std::size_t>(units), u'.');
        text[0] = 0xFEFF;
        for (std::size_t i = 49; i < text.size(); i += 50)
            text[i] = u'\n';
        // Units that hold the bytes of "ab" at an odd offset: 00 61 00 62 00 01 in LE, 01 00 61 00
        // 62 2E in BE.
        const std::u16string decoy = order == File::ETextEncoding::eUtf16Le ? u"\u6100\u6200\u0100" : u"\u0100\u6100\u622E";
        text.replace(static_cast<std::size_t>(decoyBefore), decoy.size(), decoy);
        text.replace(static_cast<std::size_t>(decoyAfter), decoy.size(), decoy);
        text.replace(static_cast<std::size_t>(hitAt), 8, u"M\u00FCnchen!");
        text.replace(static_cast<std::size_t>(hitAt) + 12, 2, u"AB");
        const std::string bytes = TestSupport::Utf16Bytes(text, order);
        const auto file = dir / "utf16.log";
        WriteFile(file, bytes);
        const TPosition hit = 2 * hitAt;  // the match crosses the first block's end
        EXPECT_EQ(ForwardIn(file, L"m\u00FCNCHEN", 0, order).start, hit);
        EXPECT_EQ(BackwardIn(file, L"M\u00FCnchen", 0, order).start, hit);
        EXPECT_EQ(ForwardIn(file, L"ab", 0, order).start, hit + 24);
        EXPECT_EQ(BackwardIn(file, L"ab", 0, order).start, hit + 24);
        EXPECT_EQ(ForwardIn(file, L"m\u00DCnchen", 0, order).start, hit);  // case beyond ASCII folds too
    }
}

// The text of a UTF-16 file of the byte order: its mark, then filler units with a line end every
// fifty, with the given texts written at the given unit indexes.
std::string Utf16Filler(std::size_t units, File::ETextEncoding order,
                        std::vector<std::pair<std::size_t, std::u16string>> texts = {})
{
    std::u16string text(units, u'.');
    text[0] = 0xFEFF;
    for (std::size_t i = 49; i < units; i += 50)
        text[i] = u'\n';
    for (const auto& [at, part] : texts)
        text.replace(at, part.size(), part);
    return TestSupport::Utf16Bytes(text, order);
}

// In a UTF-16 file of either byte order the letters beyond ASCII fold as in UTF-8: found in any
// case, across block boundaries in both directions and across the files of a series.
TEST(Find, Utf16TextsIgnoringCaseOnRealFiles)
{
    TempDir dir;
    const std::size_t units = 3 * kBlock / 2;
    const std::size_t forwardAt = kBlock / 2 - 1;           // the umlaut starts the second block
    const std::size_t backwardAt = units - kBlock / 2 - 2;  // the third letter starts the last block
    for (File::ETextEncoding order : {File::ETextEncoding::eUtf16Le, File::ETextEncoding::eUtf16Be}) {
        SCOPED_TRACE(order == File::ETextEncoding::eUtf16Le ? "LE" : "BE");
        const auto file = dir / "f.log";
        WriteFile(file, Utf16Filler(units, order,
                                    {{77, u"M\u00DCNCHEN"},
                                     {forwardAt, u"M\u00FCller"},
                                     {backwardAt, u"\u041E\u0448\u0438\u0431\u043A\u0430"}}));
        EXPECT_EQ(ForwardIn(file, L"M\u00DCLLER", 0, order).start, 2 * forwardAt);
        EXPECT_EQ(BackwardIn(file, L"m\u00FCLLER", 0, order).start, 2 * forwardAt);
        EXPECT_EQ(BackwardIn(file, L"\u041E\u0428\u0418\u0411\u041A\u0410", 0, order).start, 2 * backwardAt);
        EXPECT_EQ(ForwardIn(file, L"\u041E\u0428\u0418\u0411\u041A\u0410", 0, order).start, 2 * backwardAt);
        EXPECT_EQ(ForwardIn(file, L"m\u00FCnchen", 0, order).start, 2 * 77);
        EXPECT_EQ(BackwardIn(file, L"m\u00FCnchen", 0, order).start, 2 * 77);
        EXPECT_FALSE(ForwardIn(file, L"M\u00DCLLERS", 0, order).found);

        const std::string series = order == File::ETextEncoding::eUtf16Le ? "Le[1]" : "Be[1]";
        WriteFile(dir / (series + ".14.trc"), Utf16Filler(kBlock / 2 + 500, order, {{100, u"\u00E9t\u00E9"}}));
        WriteFile(dir / (series + ".15.trc"), Utf16Filler(kBlock / 2 + 900, order));
        WriteFile(dir / (series + ".16.trc"),
                  Utf16Filler(kBlock, order, {{kBlock / 2 + 7, u"\u03BF\u03B4\u03BF\u03C2"}}));
        for (bool forward : {true, false}) {
            CRecordingClient client;
            client.encoding = order;
            if (forward)
                client.Forward(dir / (series + ".15.trc"), L"\u039F\u0394\u039F\u03A3", 10, true);
            else
                client.Backward(dir / (series + ".15.trc"), L"\u00C9T\u00C9", 10, true);
            ASSERT_TRUE(client.WaitForEnd());
            EXPECT_TRUE(client.found);
            EXPECT_EQ(client.foundPath, Wide(dir / (series + (forward ? ".16.trc" : ".14.trc"))));
            EXPECT_EQ(client.start, forward ? kBlock + 14 : 200);
            EXPECT_EQ(client.end - client.start, forward ? 8 : 6);
        }
    }
}

TEST(Find, NulBytesDoNotHideTheRestOfTheBlock)
{
    TempDir dir;
    std::string bytes(200000, '\0');
    bytes += "needle";
    bytes += std::string(200000, '\0');
    WriteFile(dir / "f.log", bytes);
    EXPECT_EQ(ForwardIn(dir / "f.log", L"needle", 0).start, 200000);
    EXPECT_EQ(BackwardIn(dir / "f.log", L"needle", 0).start, 200000);
}

TEST(Find, TextLongerThanABlockEnds)
{
    TempDir dir;
    std::string longText(kBlock + 100000, 'q');
    for (std::size_t i = 0; i < longText.size(); i += 97)
        longText[i] = 'w';
    std::string bytes = Filler(3 * kBlock) + longText + Filler(kBlock);
    WriteFile(dir / "f.log", bytes);
    const std::wstring text(longText.begin(), longText.end());
    EXPECT_EQ(ForwardIn(dir / "f.log", text, 0).start, 3 * kBlock);
    EXPECT_EQ(BackwardIn(dir / "f.log", text, 0).start, 3 * kBlock);
    EXPECT_FALSE(ForwardIn(dir / "f.log", text + L"x", 10).found);
    EXPECT_FALSE(BackwardIn(dir / "f.log", text + L"x", 10).found);
}

TEST(Find, SeriesSearchedAcrossFilesInBothDirections)
{
    TempDir dir;
    // On disk with capitals; the series rule lower-cases the names it makes.
    WriteFile(dir / "Server[2].14.trc", Filler(kBlock + 500, {{100, "early marker"}}));
    WriteFile(dir / "Server[2].15.trc", Filler(kBlock + 900));
    WriteFile(dir / "Server[2].16.trc", Filler(2 * kBlock, {{kBlock + 7, "late marker"}}));

    struct TCase {
        bool forward;
        const wchar_t* text;
        const char* file;  // where the hit lies, and what the last progress names
        TPosition start;
    } cases[] = {
        {true, L"LATE MARKER", "Server[2].16.trc", kBlock + 7},
        {false, L"early marker", "Server[2].14.trc", 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        CRecordingClient client;
        if (c.forward)
            client.Forward(dir / "Server[2].15.trc", c.text, 10, true);
        else
            client.Backward(dir / "Server[2].15.trc", c.text, 10, true);
        ASSERT_TRUE(client.WaitForEnd());
        EXPECT_TRUE(client.found);
        EXPECT_EQ(client.foundPath, Wide(dir / c.file));
        EXPECT_EQ(client.start, c.start);
        ASSERT_FALSE(client.progress.empty());
        EXPECT_EQ(client.progress.back().path, Wide(dir / c.file));
    }

    // Past the last file of the series the search ends; it does not wrap.
    CRecordingClient beyond;
    beyond.Forward(dir / "Server[2].15.trc", L"early marker", 10, true);
    ASSERT_TRUE(beyond.WaitForEnd());
    EXPECT_FALSE(beyond.found);
    EXPECT_FALSE(beyond.afterEnd);
    // Without acrossFiles the same search wraps and finds nothing in its own file.
    EXPECT_FALSE(ForwardIn(dir / "Server[2].15.trc", L"late marker", 10).found);
}

TEST(Find, FileThatChangesDuringTheSearchEndsItAsNotFound)
{
    TempDir dir;
    const auto file = dir / "f.log";
    struct TCase {
        const char* name;
        bool missingAtStart;
        std::function<void()> change;
    } cases[] = {
        {"missing at the start", true, [] {}},
        {"shrinks", false, [&] { std::filesystem::resize_file(file, kBlock); }},
        {"vanishes", false, [&] { std::filesystem::remove(file); }},
    };
    for (bool forward : {true, false}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (forward ? " forward" : " backward"));
            std::filesystem::remove(file);
            if (!c.missingAtStart)
                WriteFile(file, Filler(6 * kBlock, {{3 * kBlock, "needle"}}));
            CRecordingClient client;
            bool changed = false;
            // The change comes while the search is inside the file, before it reaches the needle.
            client.onProgress = [&](int) {
                if (!changed) {
                    changed = true;
                    c.change();
                }
            };
            if (forward)
                client.Forward(file, L"needle", 0);
            else
                client.Backward(file, L"needle", 0);
            ASSERT_TRUE(client.WaitForEnd());
            EXPECT_FALSE(client.found);
            EXPECT_FALSE(client.afterEnd);
        }
    }
}

TEST(Find, EndOfTheFileAndItsStartWrapLikeAnyOtherPosition)
{
    TempDir dir;
    // Without a line end at the end, Find Next after the last hit starts at the file's size.
    WriteFile(dir / "f.log", "abc\nxyz abc");
    WriteFile(dir / "empty.log", "");
    WriteFile(dir / "Server[2].14.trc", "first abc");
    WriteFile(dir / "Server[2].15.trc", "abc middle abc");
    WriteFile(dir / "Server[2].16.trc", "last abc");

    struct TCase {
        const char* name;
        const char* file;
        bool forward;
        TPosition position;
        bool acrossFiles;
        const char* foundIn;  // nullptr: not found
        TPosition start;
    } cases[] = {
        {"forward from the end wraps to the first", "f.log", true, 11, false, "f.log", 0},
        {"backward from the start wraps to the last", "f.log", false, 0, false, "f.log", 8},
        {"forward in an empty file", "empty.log", true, 0, false, nullptr, -1},
        {"backward in an empty file", "empty.log", false, 0, false, nullptr, -1},
        {"forward from the end goes on into the next file", "Server[2].15.trc", true, 14, true, "Server[2].16.trc", 5},
        {"backward from the start goes on into the previous file", "Server[2].15.trc", false, 0, true,
         "Server[2].14.trc", 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingClient client;
        client.Search(c.forward, dir / c.file, L"ABC", c.position, c.acrossFiles);
        TestSupport::ExpectSearchEnd(client, dir.Path(), c.foundIn, c.start);
    }
}

// The percentages of one file only rise and never pass 100, whatever the text's length (its
// blocks overlap by that length, up to half of each block and more) and though the file grows.
TEST(Find, ProgressRisesAndStaysWithinAHundred)
{
    TempDir dir;
    const TPosition size = 3 * kBlock + 12345;
    WriteFile(dir / "f.log", Filler(size));
    const auto file = dir / "f.log";
    const auto check = [](const CRecordingClient& client) {
        ASSERT_FALSE(client.progress.empty());
        for (std::size_t i = 0; i < client.progress.size(); ++i) {
            EXPECT_GE(client.progress[i].percent, i ? client.progress[i - 1].percent + 1 : 0);
            EXPECT_LE(client.progress[i].percent, 100);
        }
    };
    for (TPosition length : {TPosition(6), kBlock / 2 - 1, kBlock / 2, kBlock / 2 + 1, kBlock - 1, kBlock, kBlock + 1}) {
        const std::wstring text = L"absent" + std::wstring(static_cast<std::size_t>(length - 6), L'q');
        for (bool forward : {true, false}) {
            for (TPosition position : {TPosition(0), size / 2}) {
                SCOPED_TRACE(std::to_string(length) + (forward ? " forward from " : " backward from ") +
                             std::to_string(position));
                CRecordingClient client;
                client.Search(forward, file, text, position);
                ASSERT_TRUE(client.WaitForEnd());
                EXPECT_FALSE(client.found);
                check(client);
            }
        }
    }

    // The file triples while the search is in it: what is behind the search is a smaller share
    // of it now, which is not reported as a step back.
    SCOPED_TRACE("growing");
    WriteFile(dir / "grows.log", Filler(4 * kBlock));
    CRecordingClient client;
    bool grown = false;
    client.onProgress = [&](int) {
        if (!grown) {
            grown = true;
            TestSupport::AppendFile(dir / "grows.log", Filler(8 * kBlock));
        }
    };
    client.Forward(dir / "grows.log", L"absent", 0);
    ASSERT_TRUE(client.WaitForEnd());
    EXPECT_TRUE(grown);
    check(client);
}

// A selection gives the file's bytes as text, a TAB or a byte outside the printable range
// included. Each direction folds the text as it folds the file, so both find such a text again:
// backward as it is, forward also where those bytes are other blanks.
TEST(Find, TextTakenFromTheFileIsFoundInBothDirections)
{
    TempDir dir;
    const std::string message = "rc=5\tuser M\xfcller \x01state\x7f: caf\xc3\xa9 ok";
    std::string blanks = message;
    for (char& c : blanks) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7E)
            c = b == '\t' ? ' ' : '\t';
    }
    const std::string head = "head ", middle = "\nblanks ", tail = "\ntail ";
    const auto file = dir / "f.log";
    WriteFile(file, head + message + middle + blanks + tail + message + "\n");
    const auto length = static_cast<TPosition>(message.size());
    const TPosition first = TPosition(head.size());
    const TPosition other = first + length + TPosition(middle.size());
    const TPosition second = other + length + TPosition(tail.size());
    const std::wstring text = File::CLineFile::ReadRangeFromFile(Wide(file), first, first + length);
    ASSERT_EQ(text.size(), message.size());

    EXPECT_EQ(ForwardIn(file, text, first + length).start, other);
    EXPECT_EQ(ForwardIn(file, text, other + 1).start, second);
    EXPECT_EQ(ForwardIn(file, text, second + length).start, first);
    EXPECT_EQ(BackwardIn(file, text, second).start, first);
    EXPECT_EQ(BackwardIn(file, text, first).start, second);
}

// Texts longer than the kernels' vector width, in another case than the file, with hits that
// straddle the first and the second block boundary of each direction (the second block comes
// from the read-ahead) by one byte or by all but one; a copy that differs only in its last byte
// lies on the way to each hit.
TEST(Find, LongTextsAcrossBlockBoundariesInBothDirections)
{
    TempDir dir;
    const auto file = dir / "f.log";
    std::mt19937 random(2024);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz ABC,:=\t";
    for (TPosition length : {TPosition(31), TPosition(32), TPosition(33), TPosition(64), TPosition(65), TPosition(4096),
                             kBlock + 1000}) {
        std::string text(static_cast<std::size_t>(length), ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        std::string inFile = text;
        for (char& c : inFile)
            c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
        std::string nearMiss = inFile;
        nearMiss.back() = '#';
        const std::wstring wideText(text.begin(), text.end());
        // Blocks of a text longer than half a block are twice its length.
        const TPosition block = length <= kBlock / 2 ? kBlock : 2 * length;
        const TPosition size = 3 * block;
        // Forward from 0 the blocks end at block and 2 * block - length; backward from the end
        // they start at size - block and size - 2 * block + length.
        const struct {
            bool forward;
            TPosition at;
        } hits[] = {
            {true, block - length + 1},
            {true, block - 1},
            {true, 2 * block - 2 * length + 1},
            {true, 2 * block - length - 1},
            {false, size - block - length + 1},
            {false, size - block - 1},
            {false, size - 2 * block + 1},
            {false, size - 2 * block + length - 1},
        };
        for (const auto& hit : hits) {
            SCOPED_TRACE(std::to_string(length) + (hit.forward ? " forward at " : " backward at ") +
                         std::to_string(hit.at));
            std::vector<std::pair<TPosition, std::string>> texts = {{hit.at, inFile}};
            const TPosition miss = hit.forward ? hit.at - length - 7 : hit.at + length + 7;
            if (miss >= 0 && miss + length <= size)
                texts.push_back({miss, nearMiss});
            WriteFile(file, Filler(static_cast<std::size_t>(size), texts));
            const TResult result = hit.forward ? ForwardIn(file, wideText, 0) : BackwardIn(file, wideText, 0);
            EXPECT_TRUE(result.found);
            EXPECT_EQ(result.start, hit.at);
        }
    }
}

TEST(Find, NoCallbackAfterStop)
{
    TempDir dir;
    WriteFile(dir / "f.log", Filler(8 * kBlock, {{7 * kBlock, "needle"}}));
    CRecordingClient stopped;
    stopped.onProgress = [&](int) { stopped.handle.Reset(); };
    stopped.Forward(dir / "f.log", L"needle", 0);
    ASSERT_TRUE(stopped.WaitForProgress());
    // A second search over the same file ends long after the first one looked at its flag.
    CRecordingClient witness;
    witness.Forward(dir / "f.log", L"needle", 0);
    ASSERT_TRUE(witness.WaitForEnd());
    EXPECT_TRUE(witness.found);
    CFrameworkLockGuard lock;  // the callbacks' fields are written under it
    EXPECT_EQ(stopped.ends, 0);
    EXPECT_EQ(stopped.progress.size(), 1u);
}

// Many searches started and stopped at random moments, as a user pressing F3, Shift+F3 and
// Cancel over a large file: a stopped search never calls back, a search ends exactly once unless
// stopped, and once the last one ended no search task is left running.
class CStressClient {
public:
    // Client side, framework lock held.
    void Start(const std::wstring& path, const std::wstring& text, TPosition position, bool forward)
    {
        Cancel();
        ++current;
        CSearch& search = searches_.emplace_back(*this, current);
        if (forward)
            handle = File::FindForward(path, text, position, false, File::ETextEncoding::eBytes, search);
        else
            handle = File::FindBackward(path, text, position, false, File::ETextEncoding::eBytes, search);
    }
    void Cancel()
    {
        if (handle)
            stopped.insert(current);  // not yet ended: it must never be heard of again
        handle.Reset();
    }
    bool WaitForEnd(std::intptr_t id)
    {
        return TestSupport::PollUntil([&] {
            CFrameworkLockGuard lock;
            return ended.count(id) > 0;
        });
    }

    // Written under the framework lock.
    File::CFindHandle handle;
    std::intptr_t current = 0;
    std::set<std::intptr_t> stopped;  // while running
    std::set<std::intptr_t> ended;
    int heardAfterStop = 0;
    int endedTwice = 0;

private:
    // Each search reports to a client of its own, which knows the search's number.
    class CSearch : public File::IFind {
    public:
        CSearch(CStressClient& owner, std::intptr_t id) : owner_(owner), id_(id) {}
        void OnNotFound(const File::TFind* find, const File::TEnd&) override { owner_.End(id_, find); }
        void OnFound(const File::TFind* find, const std::wstring&, TPosition, TPosition) override
        {
            owner_.End(id_, find);
        }
        void OnProgress(const File::TFind* find, const std::wstring&, int) override { owner_.Check(id_, find); }

    private:
        CStressClient& owner_;
        const std::intptr_t id_;
    };

    void Check(std::intptr_t id, const File::TFind* find)
    {
        EXPECT_TRUE(FrameworkLock().IsHeldByCurrentThread());
        if (stopped.count(id) || ended.count(id) || id != current || find != handle.Get())
            ++heardAfterStop;
    }
    void End(std::intptr_t id, const File::TFind* find)
    {
        Check(id, find);
        if (!ended.insert(id).second)
            ++endedTwice;
        handle.Reset();
    }

    std::deque<CSearch> searches_;  // every search's client, for as long as the test runs
};

TEST(Find, StartsAndStopsAtRandomMomentsLeaveOneSearchThatIsHeardOnce)
{
    TempDir dir;
    const TPosition size = 48 * kBlock;
    WriteFile(dir / "f.log", Filler(size, {{3 * kBlock + 11, "needle"}, {40 * kBlock - 2, "needle"}}));
    const std::wstring path = Wide(dir / "f.log");
    CStressClient client;
    std::mt19937 random(4711);
    for (int round = 0; round < 300; ++round) {
        {
            CFrameworkLockGuard lock;
            const int action = int(random() % 8);
            if (action == 7) {
                client.Cancel();
            } else {
                const std::wstring text = action % 3 == 0 ? L"absent" : L"NEEDLE";
                client.Start(path, text, TPosition(random() % std::uint64_t(size)), action % 2 == 0);
            }
        }
        // Sometimes at once, sometimes while the search is reading its blocks.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    std::intptr_t last = 0;
    {
        CFrameworkLockGuard lock;
        last = client.current;
    }
    if (!client.stopped.count(last)) {
        ASSERT_TRUE(client.WaitForEnd(last));
    }
    // Every stopped search and its read-ahead helper end without a word.
    ASSERT_TRUE(TestSupport::PollUntil([] {
        CWorkerThreadPool& pool = CWorkerThreadPool::Instance();
        return pool.ThreadCount() == pool.IdleCount();
    }));
    CFrameworkLockGuard lock;
    EXPECT_EQ(client.heardAfterStop, 0);
    EXPECT_EQ(client.endedTwice, 0);
    EXPECT_FALSE(client.handle);
    // Each search either ended once or was stopped before its end, never both, never neither.
    for (std::intptr_t id = 1; id <= last; ++id)
        EXPECT_NE(client.ended.count(id), client.stopped.count(id)) << "search " << id;
}

}  // namespace
