#pragma once
// The program's command line as it stands once the toolkit has taken its own options out of it
// (so "-style Fusion" never names a file): the file to open, the switches and the "search"
// option. A switch is a whole argument matched without regard to case; no switch, option or
// other argument starting with '-' is ever the file. Free of Qt.

#include <optional>
#include <string>
#include <vector>

namespace Ulka::Shell {

struct TCommandLine {
    std::wstring fileToOpen;              // the first argument that is no flag, made absolute; empty: none
    bool associate = false;               // "-associate"
    bool liveUpdate = false;              // "-doliveupdate"
    std::optional<int> networkTracePort;  // "-networktrace:" and the number after it (0 if none)
    std::wstring searchText;              // the "search" option's value; empty: none
};

// arguments: program name first, then the arguments the toolkit left.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace Ulka::Shell
