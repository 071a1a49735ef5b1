#pragma once
// The names logrotate gives the copies of a log it rotates. "app.log" is the live file; a copy is
// the live name followed by a stamp, and perhaps by a compression extension (".gz", ".bz2", ".xz",
// ".zst", ".lz4", ".lzma", ".lzo", ".Z"):
//  - numbered: '.' and a number ("app.log.1", "app.log.2.gz");
//  - dated (dateext): a separator ('-', '.' or '_') and a real calendar date, either YYYYMMDD or
//    YYYY-MM-DD (its parts also joined by '.' or '_'), then optionally the hour, the minute and the
//    second as two-digit parts, then optionally one more run of digits, the seconds since the
//    epoch of "-%Y%m%d-%s" or a counter ("app.log-20261210", "app.log-2026-12-10.gz",
//    "app.log-20261211-1734000000"). Digits after '.' that make a real date are a date.
// Any other name is a live name, the head of a set of its own: "app.log.bak", "app.log.1.tmp",
// "app.logger" and "app.log.gz" are no copies of "app.log". Only the name is looked at, its case
// as it is; nothing is guessed from the contents or the times of the files.
//
// A set is ordered from the newest: the live file, the numbered copies by number (1 first), then
// the dated copies by their stamp, the latest first. A set that mixes both kinds (left so by a
// change of the configuration) cannot tell by its names which kind came later; numbered first
// is right after a switch from dateext to numbers and wrong after the reverse switch, where the
// numbered copies are older than every dated one.

#include <cstdint>
#include <string>

namespace File {

enum class ERotatedKind { eLive, eNumbered, eDated };

struct TRotatedName {
    std::wstring live;  // the live file's name, which every member of the set shares
    ERotatedKind kind = ERotatedKind::eLive;
    std::wstring stamp;   // eDated: the date and time as YYYYMMDDhhmmss, missing parts 0
    uint64_t number = 0;  // eNumbered: the number; eDated: the digits after the date (0: none)
    bool compressed = false;
};

TRotatedName ParseRotatedName(const std::wstring& name);

// Whether a stands before b in their set, from the newest; false for equals (a copy and its
// compressed twin, as while logrotate compresses it).
bool NewerInSet(const TRotatedName& a, const TRotatedName& b);

}  // namespace File
