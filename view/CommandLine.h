#pragma once
// The program's command line, read once into one value that the application hands to the view's
// creation. Given the arguments the toolkit left after taking its own options out (so
// "-style Fusion" never names a file). A switch is a whole argument matched without regard to
// case; no switch, no "search" option and no other argument starting with '-' is ever the file.
// The "search" option is a prefix ("-", the en dash, "/" or "+"), the name "search" and a
// separator (":" or "="), in any case, at the start of an argument; the eight spellings are tried
// in that order and the first found counts. Its value keeps its case: one that starts with a
// double quote runs to the next one, otherwise to the end of its argument. The "regex" option is
// spelled and read the same way ("-regex:TEXT"); its value is searched as a regular expression,
// and it wins over a "search" option beside it. Free of Qt.

#include <optional>
#include <string>
#include <vector>

struct TCommandLine {
    std::wstring fileToOpen;              // the first argument that is no flag, made absolute; empty: none
    bool associate = false;               // "-associate"
    bool liveUpdate = false;              // "-doliveupdate"
    std::optional<int> networkTracePort;  // "-networktrace:" and the number after it (0 if none)
    // Whether that was a port a sender can be told: only digits, from 1 to 65535. Anything else is
    // refused with a message rather than listened on (port 0 would be the system's choice).
    bool networkTracePortValid = false;
    std::wstring searchText;              // the "search" or "regex" option's value; empty: none
    bool searchIsRegex = false;           // it was the "regex" option's
};

// arguments: program name first, then the arguments the toolkit left.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
