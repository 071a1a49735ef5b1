// Copy to the real clipboard of a real X server: this test program, started again as a copy
// process on Xvfb, copies a range with the dialog and then owns the clipboard; `xclip` reads the
// clipboard and the primary selection back as another X client would.

#include "CDlgCopy.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"
#include "XServer.h"

#include <QApplication>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

// The copy process: --serve-copy PATH START END [WORD]; lines without WORD are left out. Prints
// the dialog's outcome and keeps serving the clipboard; each line "PATH START END" on its standard
// input copies again, in the same process, until the input closes.
int ServeCopyToClipboard(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    CWorkerThreadPool::Instance().Activate();
    File::TLineAccept accept;
    if (argc > 5) {
        const std::string word = argv[5];
        const std::wstring wide(word.begin(), word.end());
        accept = [wide](const std::wstring& line) { return line.find(wide) != std::wstring::npos; };
    }
    const auto copy = [&accept](const std::string& path, long long start, long long end) {
        const int result = Ulka::Shell::CDlgCopy::Run(nullptr, TestSupport::Wide(path), start, end, accept);
        std::printf("%s\n", result == QDialog::Accepted ? "copied" : "not copied");
        std::fflush(stdout);
    };
    copy(argv[2], std::stoll(argv[3]), std::stoll(argv[4]));
    // Only the closed input ends it; a later copy's dialog is no last window whose closing would.
    QApplication::setQuitOnLastWindowClosed(false);
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string line;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(0, &c, 1) <= 0) {
            QApplication::quit();
            return;
        }
        if (c != '\n') {
            line += c;
            return;
        }
        std::istringstream request(line);
        line.clear();
        std::string path;
        long long start = 0, end = 0;
        if (request >> std::quoted(path) >> start >> end) {
            input.setEnabled(false);
            copy(path, start, end);
            input.setEnabled(true);
        }
    });
    QApplication::exec();
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}

namespace {

// The copy process with a pipe to each of its standard input and output.
class CCopyProcess {
public:
    CCopyProcess(const std::string& display, const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            const std::string program = fs::read_symlink("/proc/self/exe").string();
            std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--serve-copy")};
            for (const auto& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~CCopyProcess()
    {
        Finish();
        if (fromChild_ >= 0)
            ::close(fromChild_);
    }
    // Ends the process (it ends when its input closes); its exit status, -1 when it had to be
    // killed. A sanitizer's report in it makes the status other than 0.
    int Finish()
    {
        if (toChild_ >= 0)
            ::close(toChild_);
        toChild_ = -1;
        int status = 0;
        const pid_t pid = std::exchange(pid_, -1);
        if (pid <= 0)
            return -1;
        if (!TestSupport::PollUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
            TestSupport::Stop(pid);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Another copy in the same process.
    void Copy(const std::string& path, long long start, long long end)
    {
        std::ostringstream request;
        request << std::quoted(path) << ' ' << start << ' ' << end << '\n';
        const std::string text = request.str();
        ASSERT_EQ(::write(toChild_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // The outcome line, once the dialog has ended.
    std::string Outcome()
    {
        std::string line;
        pollfd reading{fromChild_, POLLIN, 0};
        char c = 0;
        while (::poll(&reading, 1, 30000) == 1 && ::read(fromChild_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

std::string Read(const std::string& display, const char* selection)
{
    return TestSupport::Output("DISPLAY=" + display + " xclip -o -selection " + selection + " 2>/dev/null");
}

TEST(RealClipboard, OtherClientsPasteTheCopiedText)
{
    if (!TestSupport::Have("Xvfb") || !TestSupport::Have("xclip"))
        GTEST_SKIP() << "Xvfb and xclip are needed";
    const TestSupport::CXServer server("640x480x24");
    ASSERT_TRUE(server.Ready());
    TestSupport::TempDir dir;
    std::string big;
    for (int i = 0; big.size() < (2u << 20); ++i)
        big += "2026-12-13 04:00:00.000 line " + std::to_string(i) + "\r\n";
    std::string bigText;
    for (std::size_t at = 0; at < big.size(); at = big.find('\n', at) + 1)
        bigText += big.substr(at, big.find('\r', at) - at) + "\n";

    struct Case {
        const char* name;
        std::string bytes;
        long long start, end;
        std::string keep;
        std::string text;
        bool primary;
    };
    const Case cases[] = {
        {"inside one line", "alpha beta\ngamma\n", 2, 8, "", "pha be", true},
        {"across two lines", "first line\r\nsecond line\r\n", 6, 15, "", "line\nsec", true},
        {"over filtered lines", "keep one\ndrop two\nkeep three\ndrop four\nkeep five\n", 5, 41, "keep",
         "one\nkeep three\nke", true},
        {"over a megabyte: not the primary selection", big, 0, static_cast<long long>(big.size()), "", bigText, false},
    };
    for (const Case& c : cases) {
        const fs::path path = dir / "copied.log";
        TestSupport::WriteFile(path, c.bytes);
        std::vector<std::string> arguments{path.string(), std::to_string(c.start), std::to_string(c.end)};
        if (!c.keep.empty())
            arguments.push_back(c.keep);
        CCopyProcess copy(server.Name(), arguments);
        ASSERT_EQ(copy.Outcome(), "copied") << c.name;
        EXPECT_EQ(Read(server.Name(), "clipboard"), c.text) << c.name;
        EXPECT_EQ(Read(server.Name(), "primary"), c.primary ? c.text : std::string()) << c.name;
        EXPECT_EQ(copy.Finish(), 0) << c.name;
    }
}

// The primary selection stands for the last copy: a copy too large for it takes an earlier
// copy's text out of it, so that a middle click never pastes that; a small copy after it is there
// again.
TEST(RealClipboard, ALargeCopyLeavesNoEarlierTextInThePrimarySelection)
{
    if (!TestSupport::Have("Xvfb") || !TestSupport::Have("xclip"))
        GTEST_SKIP() << "Xvfb and xclip are needed";
    const TestSupport::CXServer server("640x480x24");
    ASSERT_TRUE(server.Ready());
    TestSupport::TempDir dir;
    const fs::path small = dir / "small.log";
    TestSupport::WriteFile(small, "alpha beta\ngamma\n");
    const fs::path large = dir / "large.log";
    std::string big;
    for (int i = 0; big.size() <= std::size_t(Ulka::Shell::CDlgCopy::kPrimaryLimit); ++i)
        big += "2026-12-13 04:00:00.000 line " + std::to_string(i) + "\n";
    TestSupport::WriteFile(large, big);

    CCopyProcess copy(server.Name(), {small.string(), "2", "8"});
    ASSERT_EQ(copy.Outcome(), "copied");
    EXPECT_EQ(Read(server.Name(), "primary"), "pha be");

    copy.Copy(large.string(), 0, static_cast<long long>(big.size()));
    ASSERT_EQ(copy.Outcome(), "copied");
    EXPECT_TRUE(Read(server.Name(), "clipboard") == big) << "the large copy is not on the clipboard";
    const std::string primary = Read(server.Name(), "primary");
    EXPECT_TRUE(primary.empty()) << "the primary selection holds \"" << primary.substr(0, 40) << "\"";

    copy.Copy(small.string(), 0, 5);
    ASSERT_EQ(copy.Outcome(), "copied");
    EXPECT_EQ(Read(server.Name(), "primary"), "alpha");
    EXPECT_EQ(copy.Finish(), 0);
}

}  // namespace
