#pragma once
// Where the marks of each file live between sessions: the settings' section "Marks", one value
// per file (named by a hash of its path, holding the path itself to tell a collision), and the
// value "Recent" listing those names, the file stored last first. Only the kMaxFiles files stored
// last keep their marks; a file's marks written empty remove its value. A mark's bytes are kept
// in hex, so any byte survives the settings file.

#include "LineFile.h"

#include <map>
#include <string>

class IViewSettings;

namespace MarkStore {

// Line start -> the line's first bytes.
using TMarks = std::map<File::TPosition, std::string>;

inline constexpr const wchar_t* kSection = L"Marks";
inline constexpr const wchar_t* kRecentName = L"Recent";
inline constexpr int kMaxFiles = 100;

// The marks stored for path; none when nothing (readable) is stored.
TMarks Read(IViewSettings& settings, const std::wstring& path);
// Stores path's marks as the most recent file's, dropping the oldest beyond kMaxFiles.
void Write(IViewSettings& settings, const std::wstring& path, const TMarks& marks);

// The value name of path (exposed for tests).
std::wstring NameOf(const std::wstring& path);

}  // namespace MarkStore
