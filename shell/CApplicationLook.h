#pragma once
// The application looks (commands 205..219) as named Qt themes: a widget style and a palette
// each. 211..214 stand for "Office 2007 in its current style". Applies to the whole application.

#include <QString>

namespace Ulka::Shell {

class CApplicationLook {
public:
    // The theme's name ("Windows 7"); empty for a number outside 205..219.
    static QString Name(unsigned look);
    // Switches style and palette; false for a number outside 205..219.
    static bool Apply(unsigned look);
};

}  // namespace Ulka::Shell
