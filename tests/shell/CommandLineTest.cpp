// The command line as the program reads it once the toolkit has taken its own options: which
// argument is the file, which are switches (whole arguments, any case), and what the view is
// handed. The toolkit's own removal is shown by the real program in RealDisplayTest.

#include "CUlkaApp.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Ulka::Shell;

namespace {

// Relative arguments are expected as absolute paths joined to the current folder and normalised,
// for example "logs/x.log" becomes the current folder followed by logs/x.log.
std::wstring Absolute(const char* relative)
{
    return (std::filesystem::current_path() / relative).lexically_normal().wstring();
}

TEST(CommandLine, SwitchesAreWholeArgumentsInAnyCaseAndNeverTheFile)
{
    // An empty port means no network trace switch was seen, while 0 comes from "-networktrace:"
    // with nothing after the colon.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::wstring file;
        bool associate;
        bool liveUpdate;
        std::optional<int> port;
    } cases[] = {
        {"file only", {"/var/log/x.log"}, L"/var/log/x.log", false, false, {}},
        {"relative file", {"logs/x.log"}, Absolute("logs/x.log"), false, false, {}},
        {"switches in odd case before the file", {"-DoLiveUpdate", "-NETWORKTRACE:7601", "/var/log/x.log"},
         L"/var/log/x.log", false, true, 7601},
        {"-Associate after the file", {"/var/log/x.log", "-Associate"}, L"/var/log/x.log", true, false, {}},
        {"port missing", {"-networktrace:"}, L"", false, false, 0},
        {"no colon is no switch and no file", {"-networktrace", "-doliveupdates", "-associated"}, L"", false, false, {}},
        {"path holding a switch's spelling", {"/tmp/-doliveupdate/-associate.log"}, L"/tmp/-doliveupdate/-associate.log",
         false, false, {}},
        {"relative path holding one", {"x-networktrace:7600.log", "-networktrace:7601"},
         Absolute("x-networktrace:7600.log"), false, false, 7601},
        {"the search option is no file", {"-Search:x.log", "y.log"}, Absolute("y.log"), false, false, {}},
        {"the first of two files", {"a.log", "b.log"}, Absolute("a.log"), false, false, {}},
    };
    // Each case's arguments follow a program name, because argument zero is never the file or a
    // switch.
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"ulka"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const TCommandLine line = ParseCommandLine(arguments);
        EXPECT_EQ(line.fileToOpen, c.file) << c.name;
        EXPECT_EQ(line.associate, c.associate) << c.name;
        EXPECT_EQ(line.liveUpdate, c.liveUpdate) << c.name;
        EXPECT_EQ(line.networkTracePort, c.port) << c.name;
    }
}

TEST(CommandLine, TheViewGetsTheSwitchesInTheSpellingItActsOn)
{
    // The expected arguments keep only the program name and the two switches, in lower case and in
    // a fixed order: "-DOLIVEUPDATE" comes after the port switch here, yet first in the result.
    // The file and the quoted search text are taken out, with the quotes stripped to leave "a b".
    const auto startup = CUlkaApp::StartupFromCommandLine(
        {"ulka", "-NetworkTrace:7601", "/var/log/x.log", "-DOLIVEUPDATE", "/search:\"a b\""});
    EXPECT_EQ(startup.fileToOpen, L"/var/log/x.log");
    EXPECT_EQ(startup.searchText, L"a b");
    EXPECT_EQ(startup.arguments, (std::vector<std::wstring>{L"ulka", L"-doliveupdate", L"-networktrace:7601"}));
}

}  // namespace
