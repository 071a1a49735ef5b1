// Following a file whose writer flushes in the middle of a line: the last line grows in place
// and is never shown cut once its rest is in the file, nor twice.

#include "ViewFixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

using TestSupport::AppendFile;
using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

using FollowPartialLine = ViewFixture;

struct THeld {
    std::wstring text;
    File::TPosition start;
    File::TPosition end;
    bool operator==(const THeld&) const = default;
};

std::ostream& operator<<(std::ostream& out, const THeld& line)
{
    return out << std::string(line.text.begin(), line.text.end()) << " [" << line.start << ", " << line.end << ")";
}

TEST_F(FollowPartialLine, TheRestOfTheLastLineJoinsItInPlace)
{
    const struct {
        const char* name;
        const char* initial;
        std::vector<const char*> pieces;
        std::vector<THeld> expected;
    } cases[] = {
        {"partial last line", "a\nb\nthird partial", {" REST\nfourth\n"},
         {{L"a", 0, 2}, {L"b", 2, 4}, {L"third partial REST", 4, 23}, {L"fourth", 23, 30}}},
        {"partial only line", "third partial", {" REST\nfourth\n"},
         {{L"third partial REST", 0, 19}, {L"fourth", 19, 26}}},
        {"pieces without a line end", "x", {"y", "z\n", "w"}, {{L"xyz", 0, 4}, {L"w", 4, 5}}},
        {"CR, then LF", "a\nb\r", {"\nc\n"}, {{L"a", 0, 2}, {L"b", 2, 5}, {L"c", 5, 7}}},
        {"CR, then CR LF", "a\nb\r", {"\r\nc\n"}, {{L"a", 0, 2}, {L"b", 2, 6}, {L"c", 6, 8}}},
        {"CR, then a line", "a\nb\r", {"c\n"}, {{L"a", 0, 2}, {L"b", 2, 4}, {L"c", 4, 6}}},
        {"complete last line", "a\nb\n", {"c\n"}, {{L"a", 0, 2}, {L"b", 2, 4}, {L"c", 4, 6}}},
    };
    int fileNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / ("t" + std::to_string(++fileNumber) + ".log");
        WriteFile(path, c.initial);
        view->Document().OpenFile(Wide(path));
        ASSERT_TRUE(window.WaitUntil([&] { return !view->Document().Lines().IsEmpty() && view->Document().KnownFileSize() > 0; }));
        ASSERT_TRUE(WaitSettled());
        for (const char* piece : c.pieces) {
            AppendFile(path, piece);
            const auto size = File::TPosition(std::filesystem::file_size(path));
            // The view has caught up when its last line ends at the end of the file.
            EXPECT_TRUE(window.WaitUntil([&] { return view->Document().Lines().LastLineEnd() == size; }))
                << "after appending " << ::testing::PrintToString(std::string(piece));
            ASSERT_TRUE(WaitSettled());
        }
        std::vector<THeld> held;
        {
            CFrameworkLockGuard lock;
            for (int i = 0; i < view->Document().Lines().GetCount(); ++i)
                held.push_back({view->Document().Lines()[i]->text, view->Document().Lines()[i]->start, view->Document().Lines()[i]->end});
        }
        EXPECT_EQ(held, c.expected);
    }
}

// A writer that flushes every few bytes, faster and slower than the monitor looks.
TEST_F(FollowPartialLine, AWriterFlushingEveryFewBytesIsFollowedLineForLine)
{
    const auto path = MakeLineFile("trickle.log", 50);
    view->Document().OpenFile(Wide(path));
    ASSERT_TRUE(WaitForText(-1, L_(50)));
    ASSERT_TRUE(WaitSettled());
    std::string more;
    for (int i = 51; i <= 400; ++i)
        more += "line " + std::to_string(i) + "\n";
    for (size_t at = 0, step = 1; at < more.size(); at += step, step = step % 13 + 1) {
        AppendFile(path, more.substr(at, step));
        if (at % 5 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(at % 3 == 0 ? 60 : 2));
    }
    ASSERT_TRUE(WaitForText(-1, L_(400)));
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenIsFullAndContiguous());
    std::vector<std::wstring> expected;
    for (int i = 400 - kRows + 1; i <= 400; ++i)
        expected.push_back(L_(i));
    EXPECT_EQ(Texts(), expected);
}

}  // namespace
