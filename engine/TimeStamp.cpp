/*
 * Recognises a time stamp at the start of a line and converts stamps to a millisecond count and
 * back. ReadTimeStamp uses the dated reader when the first byte is a digit and the syslog reader
 * otherwise. Both read fixed-width fields with Number and Expect, which advance one shared index
 * and check the byte count before reading. They then call ClockTime, and Ends requires that no
 * digit or letter follows. The conversions go through a day count from 1970 that also works for
 * earlier dates.
 */
#include "TimeStamp.h"

#include <cstdio>

namespace File {

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads exactly `digits` decimal digits at bytes[at]; advances at.
bool Number(const char* bytes, std::size_t count, std::size_t& at, int digits, int& value)
{
    if (at + static_cast<std::size_t>(digits) > count)
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = bytes[at + static_cast<std::size_t>(i)];
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    at += static_cast<std::size_t>(digits);
    return true;
}

bool Expect(const char* bytes, std::size_t count, std::size_t& at, char c)
{
    if (at >= count || bytes[at] != c)
        return false;
    ++at;
    return true;
}

// "HH:MM:SS" with an optional fraction of 1 to 9 digits after '.' or ','; milliseconds from the
// first three.
bool ClockTime(const char* bytes, std::size_t count, std::size_t& at, TStampTime& stamp)
{
    if (!Number(bytes, count, at, 2, stamp.hour) || !Expect(bytes, count, at, ':') ||
        !Number(bytes, count, at, 2, stamp.minute) || !Expect(bytes, count, at, ':') ||
        !Number(bytes, count, at, 2, stamp.second))
        return false;
    if (stamp.hour > 23 || stamp.minute > 59 || stamp.second > 59)
        return false;
    stamp.millis = 0;
    // A fraction needs '.' or ',' followed by a digit; otherwise the separator is left for Ends,
    // which accepts it. Only three digits count, and shorter fractions are scaled: ".5" gives 500,
    // ".123456" gives 123, and ten digits fail.
    if (at + 1 < count && (bytes[at] == '.' || bytes[at] == ',') && IsDigit(bytes[at + 1])) {
        ++at;
        int digits = 0;
        while (at < count && IsDigit(bytes[at])) {
            if (digits < 3)
                stamp.millis = stamp.millis * 10 + (bytes[at] - '0');
            if (++digits > 9)
                return false;
            ++at;
        }
        for (; digits < 3; ++digits)
            stamp.millis *= 10;
    }
    return true;
}

// "Z", "+02", "+02:00" or "-0500" after an ISO time; nothing is fine too.
bool Zone(const char* bytes, std::size_t count, std::size_t& at)
{
    if (at >= count)
        return true;
    if (bytes[at] == 'Z') {
        ++at;
        return true;
    }
    if (bytes[at] != '+' && bytes[at] != '-')
        return true;
    // probe reads ahead, so at moves only once a zone is recognised; a '+' or '-' without two
    // digits up to 23 stays unread, and Ends accepts it. The minutes, with or without ':', are
    // optional, but two digits above 59 reject the whole stamp.
    std::size_t probe = at + 1;
    int hours = 0, minutes = 0;
    if (!Number(bytes, count, probe, 2, hours) || hours > 23)
        return true;  // a '+' or '-' that is the line's own text, not a zone
    std::size_t withMinutes = probe;
    if (withMinutes < count && bytes[withMinutes] == ':')
        ++withMinutes;
    if (Number(bytes, count, withMinutes, 2, minutes)) {
        if (minutes > 59)
            return false;
        probe = withMinutes;
    }
    at = probe;
    return true;
}

bool Ends(const char* bytes, std::size_t count, std::size_t at)
{
    // A stamp that runs straight into a digit or a letter is no stamp, for example a 'Z' after a
    // space-separated time.
    return at >= count || (!IsDigit(bytes[at]) && !IsLetter(bytes[at]));
}

bool ReadDated(const char* bytes, std::size_t count, TStampTime& stamp)
{
    std::size_t at = 0;
    if (!Number(bytes, count, at, 4, stamp.year) || !Expect(bytes, count, at, '-') ||
        !Number(bytes, count, at, 2, stamp.month) || !Expect(bytes, count, at, '-') ||
        !Number(bytes, count, at, 2, stamp.day))
        return false;
    // Year 0 is refused because it means no year. Only the 'T' form goes on to accept a zone.
    if (stamp.year == 0 || !IsValidDate(stamp.year, stamp.month, stamp.day) || at >= count)
        return false;
    const bool iso = bytes[at] == 'T';
    if (!iso && bytes[at] != ' ')
        return false;
    ++at;
    if (!ClockTime(bytes, count, at, stamp))
        return false;
    if (iso && !Zone(bytes, count, at))
        return false;
    return Ends(bytes, count, at);
}

bool ReadSyslog(const char* bytes, std::size_t count, TStampTime& stamp)
{
    // Fifteen bytes is the shortest form, "Mar  1 07:08:09", and this check lets the first five
    // bytes be read unguarded. Month names match case-sensitively.
    if (count < 15)
        return false;
    int month = 0;
    while (month < 12 && !(bytes[0] == kMonthNames[month][0] && bytes[1] == kMonthNames[month][1] &&
                           bytes[2] == kMonthNames[month][2]))
        ++month;
    if (month == 12 || bytes[3] != ' ')
        return false;
    std::size_t at = 4;
    // A day written as "1 " with no padding space before it fails, because two digits are read
    // whenever no space comes first.
    int day = 0;
    if (bytes[at] == ' ') {  // " 1": syslog pads the day with a space
        ++at;
        if (!Number(bytes, count, at, 1, day))
            return false;
    } else if (!Number(bytes, count, at, 2, day)) {
        return false;
    }
    if (!Expect(bytes, count, at, ' '))
        return false;
    stamp.year = 0;
    stamp.month = month + 1;
    stamp.day = day;
    if (!IsValidDate(0, stamp.month, stamp.day))
        return false;
    return ClockTime(bytes, count, at, stamp) && Ends(bytes, count, at);
}

// Days from 1970-01-01 of a civil date (Howard Hinnant's algorithm), and back.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // The year is counted from March so that February and its leap day end it, and the era
    // divisions round down so negative years work; 146097 is the number of days in 400 Gregorian
    // years.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Rounds toward minus infinity, unlike '/', so a count before 1970 keeps a non-negative rest: -1
// ms gives day -1 with rest 86399999, which is 1969-12-31 23:59:59.999.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool IsValidDate(int year, int month, int day)
{
    // February has 29 days here, and the leap rule below narrows that only for a written year:
    // 1900 is refused and 2000 is accepted.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    if (month == 2 && day == 29 && year != 0)
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return true;
}

bool ReadTimeStamp(const char* bytes, std::size_t count, TStampTime& stamp)
{
    if (count == 0)
        return false;
    // The readers write fields as they go, so reading into a local copy leaves stamp untouched
    // when a reader fails partway.
    TStampTime read;
    const bool ok = IsDigit(bytes[0]) ? ReadDated(bytes, count, read) : ReadSyslog(bytes, count, read);
    if (ok)
        stamp = read;
    return ok;
}

int64_t StampMilliseconds(const TStampTime& stamp, int yearIfMissing)
{
    const int year = stamp.HasYear() ? stamp.year : yearIfMissing;
    // February 29th of a syslog stamp in a year without it counts as March 1st.
    const int64_t days = DaysFromCivil(year, stamp.month, stamp.day);
    // Example: 1970-01-02 00:00:01.500 is day 1, giving 86400000 + 1000 + 500 = 86401500.
    return ((days * 24 + stamp.hour) * 60 + stamp.minute) * 60000 + stamp.second * 1000 + stamp.millis;
}

TStampTime StampFromMilliseconds(int64_t milliseconds, bool keepYear)
{
    TStampTime stamp;
    const int64_t days = FloorDiv(milliseconds, 86400000);
    int64_t rest = milliseconds - days * 86400000;
    CivilFromDays(days, stamp.year, stamp.month, stamp.day);
    stamp.hour = static_cast<int>(rest / 3600000);
    rest %= 3600000;
    stamp.minute = static_cast<int>(rest / 60000);
    rest %= 60000;
    stamp.second = static_cast<int>(rest / 1000);
    stamp.millis = static_cast<int>(rest % 1000);
    if (!keepYear)
        stamp.year = 0;
    return stamp;
}

std::wstring FormatStamp(const TStampTime& stamp)
{
    char text[48];
    // The text is ASCII only, so each byte widens unchanged to one wchar_t; the yearless form pads
    // the day with a zero, unlike syslog's space.
    if (stamp.HasYear())
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", stamp.year, stamp.month, stamp.day,
                      stamp.hour, stamp.minute, stamp.second, stamp.millis);
    else
        std::snprintf(text, sizeof text, "%s %02d %02d:%02d:%02d.%03d", kMonthNames[(stamp.month - 1) % 12],
                      stamp.day, stamp.hour, stamp.minute, stamp.second, stamp.millis);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace File
