// The program itself in a real X server: Xvfb on a display of its choosing, `ulka` on a generated file;
// screenshots of the root window until the view's last row shows text, and the window's place and
// title as the X server reports them (with no window manager, the frame is the window).

#include "CProfile.h"
#include "PathString.h"
#include "TestFiles.h"
#include "XServer.h"

#include <QImage>
#include <QtEndian>
#include <QRect>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <optional>
#include <regex>
#include <sstream>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::CXServer;
using TestSupport::Spawn;
using TestSupport::Stop;
using TestSupport::Have;
using TestSupport::Output;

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

struct TTopLevel {
    std::string title;
    QRect frame;
};

// The top-level window whose title holds `part`, as `xwininfo -root -tree` lists it:
//   0x400007 "TITLE": ("ulka" "ulka")  1000x700+0+0  +0+0
std::optional<TTopLevel> FindTopLevel(const std::string& display, const std::string& part)
{
    std::istringstream lines(Output("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find('"');
        const std::size_t close = line.find("\": (");
        if (open == std::string::npos || close == std::string::npos || line.find(part) == std::string::npos)
            continue;
        static const std::regex geometry(R"((\d+)x(\d+)([+-]\d+)([+-]\d+)\s+[+-]\d+[+-]\d+\s*$)");
        std::smatch m;
        if (!std::regex_search(line, m, geometry))
            continue;
        const auto number = [&](int i) { return std::stoi(m[i].str()); };
        const int w = number(1), h = number(2), x = number(3), y = number(4);
        return TTopLevel{line.substr(open + 1, close - open - 1), QRect(x, y, w, h)};
    }
    return std::nullopt;
}

// Runs the viewer with `arguments` until a window titled with `file` is as `wanted` says (the
// window manager may still move a window just mapped); then ends it. The window last seen, or
// nothing when none was titled with the file.
std::optional<TTopLevel> RunUntilShown(const CXServer& server, const fs::path& config,
                                       const std::vector<std::string>& arguments, const fs::path& file,
                                       const std::function<bool(const TTopLevel&)>& wanted)
{
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ulka";
    std::vector<std::string> command{program.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t viewer = Spawn(command, {"DISPLAY=" + server.Name(), "QT_QPA_PLATFORM=xcb",
                                         "XDG_CONFIG_HOME=" + config.string(),
                                         "XDG_DATA_HOME=" + (config / "data").string()});
    // Each look starts a client of the server: looks at a calm pace leave the server free to take
    // the viewer's own connection.
    const auto napBetweenLooks = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    std::optional<TTopLevel> shown;
    TestSupport::WaitFor(
        [&] {
            if (const auto seen = FindTopLevel(server.Name(), file.string() + " - "))
                shown = seen;
            return shown.has_value() && wanted(*shown);
        },
        napBetweenLooks);
    Stop(viewer);
    return shown;
}

std::string Lines(int count)
{
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "2026-12-12 10:00:00.000 [1a2c] Queue::Push(item) request " + std::to_string(i) + " done\n";
    return bytes;
}

TEST(RealDisplay, TheProgramDrawsTextInTheLastRow)
{
    if (!Have("Xvfb") || !Have("import"))
        GTEST_SKIP() << "Xvfb and ImageMagick's import are needed";
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ulka";
    ASSERT_TRUE(fs::exists(program)) << program;

    TestSupport::TempDir dir;
    const fs::path file = dir / "shown.trc";
    TestSupport::WriteFile(file, Lines(3000));

    const CXServer server("1280x800x24");
    ASSERT_TRUE(server.Ready());
    const std::string& name = server.Name();

    fs::create_directories(dir / "config");
    const pid_t viewer = Spawn({program.string(), file.string()},
                               {"DISPLAY=" + name, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                "XDG_DATA_HOME=" + (dir / "data").string()});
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
    });
    // The title as a window manager shows it (the toolkit's own title property): nothing is
    // appended to "PATH - Ulka Viewer VERSION".
    std::string titles;
    if (drawn && Have("xwininfo") && Have("xprop"))
        titles = Output("for w in $(DISPLAY=" + name + " xwininfo -root -tree | grep -o '^ *0x[0-9a-f]*'); do DISPLAY=" +
                        name + " xprop -id $w _NET_WM_NAME; done 2>/dev/null");
    Stop(viewer);
    EXPECT_TRUE(drawn) << "dark pixels in the last row: " << textPixels;
    if (!titles.empty()) {
        std::string version = Output("'" + program.string() + "' --version");
        while (!version.empty() && version.back() == '\n')
            version.pop_back();
        EXPECT_NE(titles.find("= \"" + file.string() + " - " + version + "\"\n"), std::string::npos) << titles;
    }
}

// Dark pixels in the right part of the text area: long lines reach there, short ones never do.
int TextPixelsFarRight(const QImage& image)
{
    int dark = 0;
    for (int y = 90; y < std::min(image.height(), 640); ++y)
        for (int x = 600; x < std::min(image.width(), 960); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ++dark;
    return dark;
}

// Ctrl+G, a time typed into the dialog and Enter bring the line of that time on screen: the file's
// lines are short but for the minute around it, so the long lines show where the view went.
TEST(RealDisplay, CtrlGAndATypedTimeBringTheLineOnScreen)
{
    if (!Have("Xvfb") || !Have("import") || !Have("xdotool"))
        GTEST_SKIP() << "Xvfb, ImageMagick's import and xdotool are needed";
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "ulka";
    TestSupport::TempDir dir;
    const fs::path file = dir / "times.trc";
    std::string bytes;
    char stamp[32];
    for (int second = 0; second < 5000; ++second) {
        std::snprintf(stamp, sizeof stamp, "2026-12-12 %02d:%02d:%02d.000", second / 3600, second / 60 % 60,
                      second % 60);
        const bool wide = second >= 2000 && second < 2060;
        bytes += std::string(stamp) + (wide ? " " + std::string(220, 'W') : " short") + "\n";
    }
    TestSupport::WriteFile(file, bytes);

    const CXServer server("1280x800x24");
    ASSERT_TRUE(server.Ready());
    const std::string& name = server.Name();
    fs::create_directories(dir / "config");
    const pid_t viewer = Spawn({program.string(), file.string()},
                               {"DISPLAY=" + name, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + (dir / "config").string()});
    const fs::path shot = dir / "shot.png";
    auto screen = [&] {
        const std::string command = "DISPLAY=" + name + " import -window root '" + shot.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0 ? QImage(QString::fromStdString(shot.string())) : QImage();
    };
    const bool shown = TestSupport::PollUntil([&] {
        const QImage image = screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return !image.isNull() && TextPixelsInLastRow(image, 100) > 30;
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(TextPixelsFarRight(screen()), 0) << "the file's end holds only short lines";

    const std::string keys = "DISPLAY=" + name + " xdotool search --name 'times.trc' windowfocus --sync key ctrl+g";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    // Typed once the dialog is there and has the keyboard (a window that is mapped may not have the
    // focus yet on a busy machine, and keys typed meanwhile go elsewhere), over whatever its field
    // holds: an X server starved of time may repeat the G of Ctrl+G into the field before it sees
    // the key let go.
    const std::string dialog = "DISPLAY=" + name + " xdotool search --sync --name '^Go to Time$' windowfocus --sync key ctrl+a";
    // The dialog may be found before it is viewable, and X refuses the focus to such a window
    // (BadMatch): look again until it takes the focus.
    ASSERT_TRUE(TestSupport::PollUntil([&] { return std::system((dialog + " 2>/dev/null").c_str()) == 0; }));
    const std::string typed = "DISPLAY=" + name + " xdotool type --delay 20 '00:33:50' && DISPLAY=" + name +
                              " xdotool key Return";
    ASSERT_EQ(std::system(typed.c_str()), 0);
    int farRight = 0;
    const bool went = TestSupport::PollUntil([&] {
        const QImage image = screen();
        farRight = image.isNull() ? 0 : TextPixelsFarRight(image);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return farRight > 1000;
    });
    Stop(viewer);
    EXPECT_TRUE(went) << "dark pixels right of the short lines: " << farRight;
}

TEST(RealDisplay, QtsOwnOptionsNeverNameTheFile)
{
    if (!Have("Xvfb") || !Have("xwininfo"))
        GTEST_SKIP() << "Xvfb and xwininfo are needed";
    const CXServer server("1280x800x24");
    ASSERT_TRUE(server.Ready());
    TestSupport::TempDir dir;
    const fs::path file = dir / "shown.trc";
    TestSupport::WriteFile(file, Lines(100));
    const std::vector<std::string> commandLines[] = {
        {"-style", "Fusion", file.string()},
        {"-display", server.Name(), file.string(), "-reverse"},
    };
    for (const auto& arguments : commandLines) {
        const std::string title = file.string() + " - Ulka Viewer ";
        const auto shown = RunUntilShown(server, dir / "config", arguments, file,
                                         [&](const TTopLevel& window) { return window.title.rfind(title, 0) == 0; });
        ASSERT_TRUE(shown.has_value()) << arguments.front() << ": no window titled with the file";
        EXPECT_EQ(shown->title.rfind(title, 0), 0u) << shown->title;
    }
}

TEST(RealDisplay, TheWindowOpensInsideASmallScreen)
{
    if (!Have("Xvfb") || !Have("xwininfo"))
        GTEST_SKIP() << "Xvfb and xwininfo are needed";
    const CXServer server("1024x600x24");
    ASSERT_TRUE(server.Ready());
    const QRect screen(0, 0, 1024, 600);
    TestSupport::TempDir dir;
    const fs::path config = dir / "config";
    const fs::path fresh = dir / "fresh.trc";
    const fs::path placed = dir / "placed.trc";
    TestSupport::WriteFile(fresh, Lines(3000));
    TestSupport::WriteFile(placed, Lines(3000));

    // A placement that does not fit: 1100 by 700 at (300, 200). Qt refuses a placement stored on
    // a screen of a very different width, so the record names this screen's width.
    {
        QWidget big;
        big.setGeometry(300, 200, 1100, 700);
        QByteArray placement = big.saveGeometry();
        const int screenWidthAt = 4 + 4 + 16 + 16 + 4 + 1 + 1;  // magic, version, two rectangles, screen, flags
        ASSERT_GE(placement.size(), screenWidthAt + 4);
        qToBigEndian<qint32>(screen.width(), placement.data() + screenWidthAt);
        QSettings store(QString::fromStdString((config / "Qelcorp" / "Ulka.conf").string()), QSettings::IniFormat);
        QString section = Ulka::Shell::CProfile::WindowPlacementSection(Qel::Ng::PathFromBytes(placed.string()));
        section.replace(QLatin1Char('\\'), QLatin1Char('/'));
        store.setValue(section + "/wpl", placement);
    }
    for (const fs::path& file : {fresh, placed}) {
        const auto shown = RunUntilShown(server, config, {file.string()}, file,
                                         [&](const TTopLevel& window) { return screen.contains(window.frame); });
        ASSERT_TRUE(shown.has_value()) << file;
        EXPECT_TRUE(screen.contains(shown->frame)) << file << ": " << shown->frame.x() << "," << shown->frame.y()
                                                   << " " << shown->frame.width() << "x" << shown->frame.height();
    }
}

}  // namespace
