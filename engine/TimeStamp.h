#pragma once
// Reads the time stamp at the start of a log line, in the forms that trace and log writers use:
//   this system's trace form  2024-03-01 07:08:09[.123]  (a thread such as " [4711]" may follow)
//   ISO 8601                  2024-03-01T07:08:09[.123456][Z|+02:00|-0500]
//   syslog                    Mar  1 07:08:09            (no year)
// A stamp is read as it is written: a zone is accepted but not applied, so times compare as the
// user sees them on the lines. A date that does not exist (February 30th) is no stamp. Syslog
// stamps have no year; the caller supplies one, constant within a file. No allocation, no I/O.

#include <cstddef>
#include <cstdint>
#include <string>

namespace File {

// A civil time with millisecond precision; year 0 means "not written" (syslog).
struct TStampTime {
    int year = 0;
    int month = 1;   // 1..12
    int day = 1;     // 1..31, valid for the month
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    int millis = 0;  // 0..999

    bool HasYear() const { return year != 0; }
    bool operator==(const TStampTime&) const = default;
};

// The longest stamp the reader looks at, zone included: a caller hands at least this many bytes
// of a line (or the whole line when it is shorter).
constexpr std::size_t kMaxStampBytes = 40;

// Whether the line whose first `count` bytes are `bytes` starts with a stamp; the stamp into
// `stamp`. The stamp must end the line or be followed by a byte that is not a digit or a letter.
bool ReadTimeStamp(const char* bytes, std::size_t count, TStampTime& stamp);

bool IsValidDate(int year, int month, int day);  // year 0: any year (February 29th allowed)

// Milliseconds from 1970-01-01 00:00:00 of the civil time, with `yearIfMissing` for a stamp
// without year. Orders stamps; differences are true durations.
int64_t StampMilliseconds(const TStampTime& stamp, int yearIfMissing);
// The civil time of such a count; without year when keepYear is false.
TStampTime StampFromMilliseconds(int64_t milliseconds, bool keepYear);

// "2024-03-01 07:08:09.123", or "Mar 01 07:08:09.123" without year.
std::wstring FormatStamp(const TStampTime& stamp);

}  // namespace File
