// The program itself in a real X server: Xvfb on a free display, `ulka` on a generated file, and
// screenshots of the root window until the view's last row shows text.

#include "TestFiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints on standard output.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Dark pixels in the band of one text row just above the lowest white row of column x.
int TextPixelsInLastRow(const QImage& image, int x)
{
    int bottom = -1;
    for (int y = image.height() - 1; y >= 0; --y)
        if (image.pixel(x, y) == qRgb(255, 255, 255)) {
            bottom = y;
            break;
        }
    if (bottom < 0)
        return 0;
    int dark = 0;
    for (int y = std::max(0, bottom - 12); y <= bottom; ++y)
        for (int xx = 24; xx < std::min(image.width(), 400); ++xx)
            if (qGray(image.pixel(xx, y)) < 110)
                ++dark;
    return dark;
}

TEST(RealDisplay, TheProgramDrawsTextInTheLastRow)
{
    if (!Have("Xvfb") || !Have("import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed";
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ulka";
    ASSERT_TRUE(fs::exists(program)) << program;

    TestSupport::TempDir dir;
    std::string bytes;
    for (int i = 1; i <= 3000; ++i)
        bytes += "2026-12-12 10:00:00.000 [1a2c] Queue::Push(item) request " + std::to_string(i) + " done\n";
    const fs::path file = dir / "shown.trc";
    TestSupport::WriteFile(file, bytes);

    int display = 140;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) || fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))
        ++display;
    const std::string name = ":" + std::to_string(display);
    const pid_t server = Spawn({"Xvfb", name, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(TestSupport::PollUntil([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); }));

    fs::create_directories(dir / "config");
    const pid_t viewer = Spawn({program.string(), file.string()},
                               {"DISPLAY=" + name, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    const fs::path shot = dir / "shot.png";
    int textPixels = 0;
    const bool drawn = TestSupport::PollUntil([&] {
        const std::string command = "DISPLAY=" + name + " import -window root '" + shot.string() + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
        const QImage image(QString::fromStdString(shot.string()));
        if (image.isNull())
            return false;
        textPixels = TextPixelsInLastRow(image, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return textPixels > 30;
    }, std::chrono::seconds(30));
    // The title as a window manager shows it (the toolkit's own title property): nothing is
    // appended to "PATH - Ulka Viewer VERSION".
    std::string titles;
    if (drawn && Have("xwininfo") && Have("xprop"))
        titles = Output("for w in $(DISPLAY=" + name + " xwininfo -root -tree | grep -o '^ *0x[0-9a-f]*'); do DISPLAY=" +
                        name + " xprop -id $w _NET_WM_NAME; done 2>/dev/null");
    Stop(viewer);
    Stop(server);
    EXPECT_TRUE(drawn) << "dark pixels in the last row: " << textPixels;
    if (!titles.empty()) {
        std::string version = Output("'" + program.string() + "' --version");
        while (!version.empty() && version.back() == '\n')
            version.pop_back();
        EXPECT_NE(titles.find("= \"" + file.string() + " - " + version + "\"\n"), std::string::npos) << titles;
    }
}

}  // namespace
