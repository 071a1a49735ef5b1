#pragma once
// The command line's "search" option: a prefix ("-", the en dash, "/" or "+"), the name "search"
// and a separator (":" or "="), matched without regard to case anywhere in the command line, the
// eight spellings tried in a fixed order. Its value keeps its case: a value that starts with a
// double quote runs to the next one, otherwise to the end of its argument (where a blank ended it
// on a command line that the system had not yet split).

#include <string>
#include <vector>

class CSearchOption {
public:
    // The value of the option in the arguments (program name left out), empty when none.
    static std::wstring Value(const std::vector<std::wstring>& arguments);
    // The argument begins with one of the spellings: it is the option, not a file to open.
    static bool IsOption(const std::wstring& argument);
};
