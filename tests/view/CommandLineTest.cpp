// The command line as the program reads it once the toolkit has taken its own options: which
// argument is the file, which are switches (whole arguments, any case), and the "search" (and
// "regex") option's eight spellings in their order, its quoting rule, the value's case, and arguments that only look
// like it. The toolkit's own removal is shown by the real program in RealDisplayTest.

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

// Expected file for a relative argument: the current directory joined with it, normalized
// lexically and made wide, so the cases hold wherever the tests run; "logs/x.log" becomes the
// current directory followed by /logs/x.log.
std::wstring Absolute(const char* relative)
{
    return (std::filesystem::current_path() / relative).lexically_normal().wstring();
}

// One row of the parse table; designated initializers let a case name only what differs from the
// empty defaults, which stand for nothing found.
struct TCase {
    const char* name;
    std::vector<std::string> arguments{};  // without the program
    std::wstring file{};                   // empty: none
    std::wstring search{};                 // empty: none
    bool regex = false;                    // the text came from the "regex" option
    bool associate = false;
    bool liveUpdate = false;
    // Absent when no trace switch was given, but 0 when the switch has an empty value, as in "port
    // missing", so the two cases stay apart.
    std::optional<int> port{};
};

// The en dash as bytes in a narrow string, put in front of the option name to build the en-dash
// spellings.
const std::string kEnDash = "\xE2\x80\x93";

// The search option's spellings are tried in an order of spellings, not of arguments, and the
// first spelling found wins: "+search:plus" before "-search=dash" gives "dash", and "-search=eq"
// before "-search:colon" gives "colon". A quoted value gathers later arguments, joined by a blank,
// up to the next quote or the end, yet those arguments are still looked at for the file. A
// non-empty regex option is taken before search, and an empty one leaves search in force.
const TCase kCases[] = {
    // The file and the switches.
    {.name = "file only", .arguments = {"/var/log/x.log"}, .file = L"/var/log/x.log"},
    {.name = "relative file", .arguments = {"logs/x.log"}, .file = Absolute("logs/x.log")},
    {.name = "switches in odd case before the file",
     .arguments = {"-DoLiveUpdate", "-NETWORKTRACE:7601", "/var/log/x.log"},
     .file = L"/var/log/x.log", .liveUpdate = true, .port = 7601},
    {.name = "-Associate after the file", .arguments = {"/var/log/x.log", "-Associate"}, .file = L"/var/log/x.log",
     .associate = true},
    {.name = "port missing", .arguments = {"-networktrace:"}, .port = 0},
    {.name = "no colon is no switch and no file", .arguments = {"-networktrace", "-doliveupdates", "-associated"}},
    {.name = "path holding a switch's spelling", .arguments = {"/tmp/-doliveupdate/-associate.log"},
     .file = L"/tmp/-doliveupdate/-associate.log"},
    {.name = "relative path holding one", .arguments = {"x-networktrace:7600.log", "-networktrace:7601"},
     .file = Absolute("x-networktrace:7600.log"), .port = 7601},
    {.name = "a remote file in scp's spelling", .arguments = {"me@host:/var/log/syslog"},
     .file = L"ssh://me@host/var/log/syslog"},
    {.name = "a remote file as a URL", .arguments = {"ssh://host:2222/var/log/a%20b.log"},
     .file = L"ssh://host:2222/var/log/a%20b.log"},
    {.name = "a relative name with a colon stays local", .arguments = {"host:x.log"}, .file = Absolute("host:x.log")},
    {.name = "the first of two files", .arguments = {"a.log", "b.log"}, .file = Absolute("a.log")},
    {.name = "everything at once, in any case",
     .arguments = {"-NetworkTrace:7601", "/var/log/x.log", "-DOLIVEUPDATE", "/search:\"a b\""},
     .file = L"/var/log/x.log", .search = L"a b", .liveUpdate = true, .port = 7601},

    // The search option and the file beside it.
    {.name = "the search option is no file", .arguments = {"-Search:x.log", "y.log"}, .file = Absolute("y.log"),
     .search = L"x.log"},
    {.name = "slash option before the file", .arguments = {"/search:Refused", "/var/log/x.log"},
     .file = L"/var/log/x.log", .search = L"Refused"},
    {.name = "blank in one argument after the file", .arguments = {"/var/log/x.log", "-search:connection refused"},
     .file = L"/var/log/x.log", .search = L"connection refused"},
    {.name = "slash option in capitals", .arguments = {"/Search:x"}, .search = L"x"},
    {.name = "plus option, empty value", .arguments = {"+search="}},
    {.name = "a path holding the spelling is the file", .arguments = {"/var/log/search:x.log"},
     .file = L"/var/log/search:x.log"},
    {.name = "no separator is a path", .arguments = {"/search"}, .file = L"/search"},

    // The eight spellings, the quoting rule, the value's case.
    {.name = "dash colon", .arguments = {"-search:Error", "file.log"}, .file = Absolute("file.log"), .search = L"Error"},
    {.name = "dash equals", .arguments = {"file.log", "-search=Error"}, .file = Absolute("file.log"), .search = L"Error"},
    {.name = "en dash", .arguments = {kEnDash + "search:Error"}, .search = L"Error"},
    {.name = "en dash equals", .arguments = {kEnDash + "search=Error"}, .search = L"Error"},
    {.name = "slash", .arguments = {"/search:Error"}, .search = L"Error"},
    {.name = "slash equals", .arguments = {"/search=Error"}, .search = L"Error"},
    {.name = "plus", .arguments = {"+search:Error"}, .search = L"Error"},
    {.name = "plus equals", .arguments = {"+search=Error"}, .search = L"Error"},
    {.name = "name in capitals, value keeps its case", .arguments = {"-SEARCH:MiXed"}, .search = L"MiXed"},
    {.name = "quoted value with blanks", .arguments = {"-search:\"connection refused\"", "x.log"},
     .file = Absolute("x.log"), .search = L"connection refused"},
    // The argument holding the closing quote is still taken for the file.
    {.name = "quote runs on to the next quote", .arguments = {"-search:\"a", "b\"", "x.log"},
     .file = Absolute("b\""), .search = L"a b"},
    {.name = "unclosed quote runs to the end", .arguments = {"-search:\"a", "b"}, .file = Absolute("b"),
     .search = L"a b"},
    {.name = "unquoted value ends with its argument", .arguments = {"-search:one", "two"}, .file = Absolute("two"),
     .search = L"one"},
    {.name = "blank the user quoted stays", .arguments = {"-search:one two", "x.log"}, .file = Absolute("x.log"),
     .search = L"one two"},
    {.name = "earlier spelling wins over earlier place", .arguments = {"+search:plus", "-search=dash"},
     .search = L"dash"},
    {.name = "colon before equals", .arguments = {"-search=eq", "-search:colon"}, .search = L"colon"},
    {.name = "first occurrence of the spelling", .arguments = {"-search:one", "-search:two"}, .search = L"one"},
    {.name = "not inside an argument", .arguments = {"x-search:inner"}, .file = Absolute("x-search:inner")},
    {.name = "not inside a path", .arguments = {"/data/search=2024.log"}, .file = L"/data/search=2024.log"},
    {.name = "not inside a path, dash", .arguments = {"/var/log/my-search:1.log", "-search=real"},
     .file = L"/var/log/my-search:1.log", .search = L"real"},
    {.name = "empty value", .arguments = {"-search:", "x.log"}, .file = Absolute("x.log")},
    {.name = "no option", .arguments = {"x.log", "-searching"}, .file = Absolute("x.log")},
    {.name = "nothing"},
    // The "regex" option: spelled and read as "search", its value a regular expression.
    {.name = "regex option", .arguments = {"-regex:ERR(OR)?\\s+\\w+::", "x.log"}, .file = Absolute("x.log"),
     .search = L"ERR(OR)?\\s+\\w+::", .regex = true},
    {.name = "regex option in capitals, slash equals", .arguments = {"/REGEX=a|B"}, .search = L"a|B", .regex = true},
    {.name = "quoted expression with a blank", .arguments = {"+regex:\"a b+\""}, .search = L"a b+", .regex = true},
    {.name = "regex wins over search", .arguments = {"-search:plain", "-regex:ex.r"}, .search = L"ex.r",
     .regex = true},
    {.name = "empty regex leaves search", .arguments = {"-regex:", "-search:plain"}, .search = L"plain"},
    {.name = "regex option is no file", .arguments = {"/regex:x.log", "y.log"}, .file = Absolute("y.log"),
     .search = L"x.log", .regex = true},
    {.name = "not inside a path, regex", .arguments = {"/data/regex:1.log"}, .file = L"/data/regex:1.log"},
};

TEST(CommandLine, FileSwitchesAndSearchOptionFromTheArgumentsTheToolkitLeft)
{
    for (const TCase& c : kCases) {
        // ParseCommandLine takes the whole argument list with the program name first, which the
        // cases leave out.
        std::vector<std::string> arguments{"ulka"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const TCommandLine line = ParseCommandLine(arguments);
        EXPECT_EQ(line.fileToOpen, c.file) << c.name;
        EXPECT_EQ(line.searchText, c.search) << c.name;
        EXPECT_EQ(line.searchIsRegex, c.regex) << c.name;
        EXPECT_EQ(line.associate, c.associate) << c.name;
        EXPECT_EQ(line.liveUpdate, c.liveUpdate) << c.name;
        // Compared as optionals, so an absent port and a port of 0 differ.
        EXPECT_EQ(line.networkTracePort, c.port) << c.name;
    }
}

// A trace port is a whole number from 1 to 65535; anything else is kept for the message but
// marked, so that the program refuses it instead of listening where no sender can know.
TEST(CommandLine, NetworkTracePortValidity)
{
    struct TRow {
        const char* argument;
        int port;
        bool valid;
    };
    // The port comes from the leading digits and is kept even when refused: "76x" gives 76,
    // "+7600" and " 7600" give 7600, and too large a number stops at INT_MAX. Among these rows
    // only a plain run of digits from 1 to 65535 is valid, so "65536" keeps 65536 but is marked
    // invalid.
    const TRow rows[] = {
        {"-networktrace:7600", 7600, true},     {"-networktrace:1", 1, true},
        {"-networktrace:65535", 65535, true},   {"-networktrace:", 0, false},
        {"-networktrace:0", 0, false},          {"-networktrace:65536", 65536, false},
        {"-networktrace:-5", -5, false},        {"-networktrace:+7600", 7600, false},
        {"-networktrace: 7600", 7600, false},   {"-networktrace:76x", 76, false},
        {"-networktrace:port", 0, false},       {"-networktrace:99999999999", INT_MAX, false},
    };
    for (const TRow& row : rows) {
        // Each row is its own parse of the program name and one switch, so nothing carries over
        // between rows.
        const TCommandLine line = ParseCommandLine({"ulka", row.argument});
        EXPECT_EQ(line.networkTracePort, row.port) << row.argument;
        EXPECT_EQ(line.networkTracePortValid, row.valid) << row.argument;
    }
}

}  // namespace
