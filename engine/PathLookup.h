#pragma once
// Finding files on a file system that tells case apart as though it did not: each component of
// a path is matched against the names in its folder, one component at a time, with letters A to
// Z folded (see AsciiCase.h). In a pattern only '*' (any run) and '?' (one character) are
// wildcards; everything else, square brackets too, stands for itself. Nothing here opens a file.

#include <optional>
#include <string>
#include <vector>

namespace File {

// Whether name matches pattern, case folded as above.
bool MatchesIgnoringCase(const std::wstring& pattern, const std::wstring& name);

// The existing path that equals `path` without regard to case (no wildcards): each component
// spelled exactly as given when that entry exists, otherwise the smallest name in name order
// that equals it. Nothing when a component has no such entry.
std::optional<std::wstring> FindPathIgnoringCase(const std::wstring& path);

// Every regular file whose path matches pattern, its folders matched the same way, in name
// order. A folder that may be entered but not listed (a home folder of mode 711) still lets a
// component without wildcards through as it is spelled.
std::vector<std::wstring> FindFilesIgnoringCase(const std::wstring& pattern);

}  // namespace File
