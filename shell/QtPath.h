#pragma once
// File names between the core's wide strings and Qt. A name's bytes travel losslessly through
// PathToBytes/PathFromBytes; QString is used for showing a name and for names Qt hands us.

#include <QString>

#include <string>

namespace Ulka::Shell {

// For display and for Qt's file operations; bytes that are not UTF-8 show as replacement marks.
QString PathToQString(const std::wstring& path);
// A name from a dialog, a drop or the command line (Qt's local 8-bit encoding is UTF-8 here).
std::wstring PathFromQString(const QString& path);

}  // namespace Ulka::Shell
