// The program `ulka`: Ulka Viewer, a viewer for very large, growing log and trace files.

#include "ApplicationInfo.h"
#include "CUlkaApp.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string VersionLine()
{
    // The narrow line is built by copying each wide character of the version text into one char.
    const std::wstring version = Qel::Ng::FormatVersionText(Qel::Ng::CApplicationInfo::Instance().Version());
    return "Ulka Viewer " + std::string(version.begin(), version.end());
}

const char kUsage[] =
    "Usage: ulka [-search:TEXT] [-networktrace:PORT] [-doliveupdate] [FILE]\n"
    "       ulka -associate\n"
    "Shows a log or trace file of any size from its end and follows it while it grows;\n"
    "a trace file rotated into its backup folder is followed there.\n"
    "\n"
    "  FILE                the file to open (it may not exist yet)\n"
    "  -search:TEXT        find TEXT from the start of the file once it is shown; a TEXT in\n"
    "                      double quotes may hold blanks (/search:, +search: and = work too)\n"
    "  -networktrace:PORT  receive trace data over TCP on PORT (1 to 65535) into a trace\n"
    "                      file and show it as it grows\n"
    "  -doliveupdate       update the program at once when a newer version exists\n"
    "  -associate          open .trc, .log and .act files in this viewer, then exit\n"
    "                      without a window\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "Switches are matched without regard to case.\n";

}  // namespace

int main(int argc, char** argv)
{
    // These are checked before QApplication exists, so help and version print without a display.
    // The first of them on the line wins: "--version -h" prints the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", VersionLine().c_str());
            return 0;
        }
    }
    // QApplication takes its own options ("-style Fusion", "-platform xcb", ...) out of argc and
    // argv; what it leaves is the viewer's command line.
    QApplication qt(argc, argv);
    // argc and argv as QApplication left them, after it took its own options out.
    const std::vector<std::string> arguments(argv, argv + argc);
    Ulka::Shell::CUlkaApp application(arguments);
    // When initialisation fails, the event loop never starts and ExitInstance's value becomes the
    // exit code.
    if (!application.InitInstance())
        return application.ExitInstance();
    const int result = qt.exec();
    const int exitCode = application.ExitInstance();
    // A nonzero result from the event loop takes precedence over ExitInstance's code.
    return result != 0 ? result : exitCode;
}
