// Following a log that the real logrotate rotates (-s STATE -f CONF) in each of its styles while a
// writer appends: at the end the screen shows the file under the old name, every line it shows is
// the file's text at its place, the lines are the writer's in order with none lost or doubled,
// and the message bar said what happened. Skipped where logrotate is not installed.

#include "FrameworkLock.h"
#include "RealLogrotate.h"
#include "RecordingMessageBar.h"
#include "ViewFixture.h"
#include "ViewFollow.h"
#include "WaitFor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using TestSupport::Wide;
using TestSupport::WriteFile;

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::wstring LineText(int number)
{
    return L"line " + std::to_wstring(number);
}

// Appends "line N" lines as a logging program does: through a descriptor it keeps, opened again
// when another file has taken the name (the signal a postrotate script would send it). It keeps
// at most kAhead lines ahead of the last line the view shows: a burst larger than the file
// between two looks of the monitor would hide a truncation, as it does from every follower by
// size, and so the view sets the pace, not a clock.
class CLineWriter {
public:
    static constexpr int kAhead = 50;

    CLineWriter(fs::path path, int next, std::function<int()> lastShown)
        : path_(std::move(path)), next_(next), lastShown_(std::move(lastShown))
    {
    }
    ~CLineWriter() { Stop(); }

    void Start()
    {
        thread_ = std::thread([this] {
            int fd = -1;
            while (!stop_.load()) {
                // An empty screen (a file shown from its start before its first line) sets no pace.
                const int shown = lastShown_();
                if (shown > 0 && next_.load() - 1 - shown >= kAhead) {
                    TestSupport::PumpNothing();
                    continue;
                }
                struct stat named {};
                struct stat held {};
                const bool exists = ::stat(path_.c_str(), &named) == 0;
                if (fd < 0 || (exists && ::fstat(fd, &held) == 0 && held.st_ino != named.st_ino)) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
                }
                const std::string line = "line " + std::to_string(next_.load()) + "\n";
                if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
                    ++next_;
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    // The number of the last line written.
    int Stop()
    {
        if (thread_.joinable()) {
            stop_.store(true);
            thread_.join();
        }
        return next_.load() - 1;
    }
    int Next() const { return next_.load(); }

private:
    fs::path path_;
    std::atomic<int> next_;
    std::function<int()> lastShown_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class FollowLogrotate : public ViewFixture {
protected:
    static constexpr int kFirstLines = 2000;

    void SetUp() override
    {
        ViewFixture::SetUp();
        program = TestSupport::LogrotateProgram();
        if (program.empty())
            GTEST_SKIP() << "logrotate is not installed";
        live = dir / "app.log";
        config = dir / "logrotate.conf";
        std::string bytes;
        for (int i = 1; i <= kFirstLines; ++i)
            bytes += "line " + std::to_string(i) + "\n";
        WriteFile(live, bytes);
        view->SetMessageBar(&bar);
        view->Document().SetLogrotateConfig(Wide(config));
        view->Document().OpenFile(Wide(live));
        ASSERT_TRUE(WaitForText(-1, LineText(kFirstLines)));
        ASSERT_TRUE(WaitSettled());
    }
    void TearDown() override
    {
        view.reset();
        ViewFixture::TearDown();
    }

    // Forces one rotation by the block, as root's cron would run it.
    void Rotate(const std::string& block)
    {
        WriteFile(config, live.string() + " {\n" + block + "}\n");
        const TestSupport::TLogrotateRun run = TestSupport::RunLogrotate(program, dir / "state", config);
        EXPECT_TRUE(run.ok) << run.said;
    }

    int LastNumberShown()
    {
        CFrameworkLockGuard lock;
        const auto& lines = view->Document().Lines();
        if (lines.IsEmpty())
            return 0;
        const std::wstring& text = lines[lines.GetCount() - 1]->text;
        return text.rfind(L"line ", 0) == 0 ? std::stoi(text.substr(5)) : 0;
    }

    // Every shown line is the file's text at its place, each starts where the one above ends,
    // and they are the writer's lines in order, up to its last one.
    ::testing::AssertionResult ScreenShowsTheFileUpTo(int last)
    {
        CFrameworkLockGuard lock;
        if (view->Document().FileName() != Wide(live))
            return ::testing::AssertionFailure() << "the view shows " << fs::path(view->Document().FileName());
        const std::string bytes = Contents(live);
        const auto& lines = view->Document().Lines();
        const int count = lines.GetCount();
        if (count == 0)
            return ::testing::AssertionFailure() << "no line is held";
        for (int i = 0; i < count; ++i) {
            const File::CLine& line = *lines[i];
            if (i > 0 && line.start != lines[i - 1]->end)
                return ::testing::AssertionFailure() << "line " << i << " does not start where the one above ends";
            const std::wstring expected = LineText(last - (count - 1 - i));
            if (line.text != expected)
                return ::testing::AssertionFailure() << "row " << i << " shows " << fs::path(line.text) << ", not "
                                                     << fs::path(expected);
            if (line.end > static_cast<File::TPosition>(bytes.size()) ||
                Wide(bytes.substr(line.start, line.end - line.start)) != line.text + L"\n")
                return ::testing::AssertionFailure() << "row " << i << " is not the file's text at " << line.start;
        }
        // The file's first line is shown when the file is shorter than a screen.
        if (lines.FirstLineStart() != 0 && count < kRows - 1)
            return ::testing::AssertionFailure() << "the new file's first lines are missing";
        return ::testing::AssertionSuccess();
    }

    // Rotates `rotations` times by block while the writer appends, and checks the end.
    void FollowWhileRotating(const std::string& block, int rotations, const std::function<std::wstring()>& said)
    {
        CLineWriter writer(live, kFirstLines + 1, [this] { return LastNumberShown(); });
        writer.Start();
        ASSERT_TRUE(window.WaitUntil([&] { return LastNumberShown() > kFirstLines + 20; }));
        for (int i = 0; i < rotations; ++i) {
            const std::size_t saidBefore = bar.Count();
            Rotate(block);
            // Each rotation is seen before the next one, as an hourly logrotate is.
            ASSERT_TRUE(window.WaitUntil([&] {
                return bar.Said(said(), saidBefore) && view->Document().FileName() == Wide(live) &&
                       !view->Document().IsWaitingForNewFile();
            })) << "rotation " << i + 1;
            const int after = writer.Next() + 20;
            ASSERT_TRUE(window.WaitUntil([&] { return LastNumberShown() >= after; }));
        }
        const int last = writer.Stop();
        ASSERT_TRUE(window.WaitUntil([&] { return LastNumberShown() == last; }));
        ASSERT_TRUE(WaitSettled());
        EXPECT_TRUE(ScreenShowsTheFileUpTo(last));
        EXPECT_TRUE(view->Document().IsFollowing());
    }

    std::wstring Rotated(const fs::path& copy) const
    {
        return L"The file was rotated to " + Wide(copy) + L"; showing the new file from its start";
    }

    std::string program;
    fs::path live, config;
    CRecordingMessageBar bar;
};

TEST_F(FollowLogrotate, Create)
{
    FollowWhileRotating("  rotate 3\n  create\n", 1, [&] { return Rotated(dir / "app.log.1"); });
}

TEST_F(FollowLogrotate, Dateext)
{
    FollowWhileRotating("  rotate 3\n  create\n  dateext\n", 1, [&] {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind("app.log-", 0) == 0)
                return Rotated(entry.path());
        return std::wstring(L"no dated copy");
    });
}

TEST_F(FollowLogrotate, Olddir)
{
    fs::create_directory(dir / "old");
    FollowWhileRotating("  rotate 3\n  create\n  olddir " + (dir / "old").string() + "\n", 1,
                        [&] { return Rotated(dir / "old" / "app.log.1"); });
}

// The second rotation compresses the first copy and moves the file to app.log.1 again.
TEST_F(FollowLogrotate, CompressWithDelaycompress)
{
    FollowWhileRotating("  rotate 3\n  create\n  compress\n  delaycompress\n", 2, [&] { return Rotated(dir / "app.log.1"); });
    EXPECT_TRUE(fs::exists(dir / "app.log.2.gz"));
}

TEST_F(FollowLogrotate, Copytruncate)
{
    FollowWhileRotating("  rotate 3\n  copytruncate\n", 1, [&] {
        return L"The file was truncated; showing it from its start. Its earlier lines are in " + Wide(dir / "app.log.1");
    });
}

// Deleted and written anew by the writer itself, no copy left anywhere.
TEST_F(FollowLogrotate, DeleteAndRecreate)
{
    fs::remove(live);
    ASSERT_TRUE(window.WaitUntil([&] { return bar.Said(Wide(live) + L" was deleted; waiting for it to appear"); }));
    WriteFile(live, "line 1\nline 2\n");
    ASSERT_TRUE(window.WaitUntil([&] { return LastNumberShown() == 2; }));
    EXPECT_TRUE(bar.Said(Wide(live) + L" was created again; showing it from its start"));
    EXPECT_TRUE(ScreenShowsTheFileUpTo(2));
}

// Lines written just before the move are read from the copy, which stays on the screen until the
// new file holds something; then the new file shows from its start.
TEST_F(FollowLogrotate, TheCopysLastLinesShowUntilTheNewFileHasLines)
{
    {
        // Under the lock the monitor cannot report the growth before the rotation.
        CFrameworkLockGuard lock;
        TestSupport::AppendFile(live, "line 2001\nline 2002\n");
        Rotate("  rotate 3\n  create\n");
        view->FileChanged();  // as the monitor reports it
    }
    ASSERT_TRUE(WaitForText(-1, LineText(2002)));
    EXPECT_EQ(view->Document().FileName(), Wide(dir / "app.log.1"));
    EXPECT_TRUE(view->Document().IsWaitingForNewFile());
    EXPECT_TRUE(bar.Said(Rotated(dir / "app.log.1")));

    TestSupport::AppendFile(live, "line 1\n");
    ASSERT_TRUE(window.WaitUntil([&] { return view->Document().FileName() == Wide(live) && LastNumberShown() == 1; }));
    EXPECT_TRUE(ScreenShowsTheFileUpTo(1));
}

// A user who went up to read older lines keeps them: the view stays with the copy, and the new
// file does not take the screen.
TEST_F(FollowLogrotate, AScreenMovedUpStaysWithTheCopy)
{
    view->Document().PageUp();
    ASSERT_TRUE(WaitSettled());
    ASSERT_FALSE(view->Document().IsFollowing());
    const auto before = Texts();
    Rotate("  rotate 3\n  create\n");
    ASSERT_TRUE(window.WaitUntil([&] { return bar.Said(L"File was moved to " + Wide(dir / "app.log.1")); }));
    EXPECT_EQ(view->Document().FileName(), Wide(dir / "app.log.1"));
    EXPECT_FALSE(view->Document().IsWaitingForNewFile());
    EXPECT_EQ(Texts(), before);
}

// Another file renamed into place within one look of the monitor, larger than the old one, is
// no growth of the old one: the view shows it from its start.
TEST_F(FollowLogrotate, AFileRenamedIntoPlaceIsShownFromItsStart)
{
    std::string bytes;
    for (int i = 1; i <= 3000; ++i)
        bytes += "line " + std::to_string(i) + "\n";
    WriteFile(dir / "next.log", bytes);
    fs::rename(dir / "next.log", live);
    ASSERT_TRUE(window.WaitUntil([&] { return bar.Said(L"The file was replaced by a new one; showing it from its start"); }));
    ASSERT_TRUE(window.WaitUntil([&] { return LastNumberShown() == 3000; }));
    ASSERT_TRUE(WaitSettled());
    EXPECT_TRUE(ScreenShowsTheFileUpTo(3000));
}

}  // namespace
