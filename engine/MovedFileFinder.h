#pragma once
// Finds where a rotated trace file went: its copies live in the folder with "/trace/" replaced
// by "/backup/trace/", named like the file with a further dot-separated part (a sequence
// number) before the extension. The copies are looked up as PathLookup.h finds files: without
// regard to ASCII case, one path component at a time, '*' and '?' the only wildcards.

#include <string>

namespace File {

class CMovedFileFinder {
public:
    // The path has a folder "trace" (ASCII case aside): its copies go to the backup folder.
    static bool IsTracePath(const std::wstring& path);
    // "/x/Trace/Name[33].trc" gives "/x/backup/trace/name[33].*.trc" (lower-cased A..Z only).
    static std::wstring Pattern(const std::wstring& path);
    // The regular file matching the pattern with the latest last-write time (whole seconds);
    // the first in name order wins a tie and a time of 0 never wins. False when none.
    static bool FindNewest(const std::wstring& pattern, std::wstring& path);
};

}  // namespace File
