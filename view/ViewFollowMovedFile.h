#pragma once
// Finds where a rotated trace file went: its copies live in the folder with "/trace/" replaced
// by "/backup/trace/", named like the file with a further dot-separated part (a sequence
// number) before the extension. Names are matched without regard to ASCII case, one path
// component at a time, and only '*' and '?' are wildcards ("Name[33].trc" holds brackets).

#include <string>

class CMovedFileFinder {
public:
    // "/x/Trace/Name[33].trc" gives "/x/backup/trace/name[33].*.trc" (lower-cased A..Z only).
    static std::wstring Pattern(const std::wstring& path);
    // Whether name matches the wildcard pattern (ASCII case folded, '*' any run, '?' one char).
    static bool Matches(const std::wstring& pattern, const std::wstring& name);
    // The regular file matching the pattern with the latest last-write time (whole seconds);
    // the first in name order wins a tie and a time of 0 never wins. False when none.
    static bool FindNewest(const std::wstring& pattern, std::wstring& path);
};
