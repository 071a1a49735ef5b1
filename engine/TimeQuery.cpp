/*
 * Parses what the user types for a time and resolves the result against a stamp of the file.
 * ParseTimeQuery trims spaces and tabs and narrows the text to one byte per character. It picks
 * the form by its first bytes: a sign means a step, and a '-' at index 4 in ten or more bytes
 * means a date. Anything else is a time of day. The small readers advance a shared index and fail
 * at the first unexpected byte; ResolveTimeQuery fills in what a query leaves open from the
 * reference stamp.
 */
#include "TimeQuery.h"

#include <cstddef>

namespace File {

namespace {

constexpr const wchar_t* kExample = L"such as 2024-03-01 10:42:00, 10:42 or -10m";

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// minDigits..maxDigits digits, not followed by another digit.
bool Digits(const std::string& s, std::size_t& at, int minDigits, int maxDigits, int64_t& value)
{
    // Reading stops at maxDigits even when more digits follow, so the trailing-digit test then
    // fails: "123" with a maximum of two is refused.
    int n = 0;
    value = 0;
    while (at < s.size() && IsAsciiDigit(s[at]) && n < maxDigits) {
        value = value * 10 + (s[at++] - '0');
        ++n;
    }
    return n >= minDigits && (at >= s.size() || !IsAsciiDigit(s[at]));
}

bool Expect(const std::string& s, std::size_t& at, char c)
{
    if (at >= s.size() || s[at] != c)
        return false;
    ++at;
    return true;
}

// HH:MM[:SS[.mmm]] up to the end of s.
bool ClockTime(const std::string& s, std::size_t at, TStampTime& time)
{
    int64_t hour = 0, minute = 0, second = 0, millis = 0;
    if (!Digits(s, at, 1, 2, hour) || !Expect(s, at, ':') || !Digits(s, at, 2, 2, minute))
        return false;
    if (at < s.size()) {
        if (!Expect(s, at, ':') || !Digits(s, at, 2, 2, second))
            return false;
        if (at < s.size()) {
            // from marks the first fraction digit, so at - from is how many were written, and
            // short fractions are scaled up to milliseconds: ".25" reads as 25 and becomes 250.
            const std::size_t from = at + 1;
            if (!Expect(s, at, '.') || !Digits(s, at, 1, 3, millis) || at != s.size())
                return false;
            for (std::size_t n = at - from; n < 3; ++n)
                millis *= 10;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time.hour = static_cast<int>(hour);
    time.minute = static_cast<int>(minute);
    time.second = static_cast<int>(second);
    time.millis = static_cast<int>(millis);
    return true;
}

bool Relative(const std::string& s, int64_t& offset)
{
    std::size_t at = 1;
    int64_t amount = 0;
    // One to nine digits keep the amount times the largest unit well inside int64, and exactly one
    // unit letter must follow: "+10m" gives 10 × 60000 = 600000.
    if (!Digits(s, at, 1, 9, amount) || at + 1 != s.size())
        return false;
    int64_t unit = 0;
    switch (s[at]) {
    case 's': unit = 1000; break;
    case 'm': unit = 60 * 1000; break;
    case 'h': unit = 3600 * 1000; break;
    case 'd': unit = 86400 * 1000; break;
    default: return false;
    }
    offset = (s[0] == '-' ? -amount : amount) * unit;
    return true;
}

}  // namespace

bool ParseTimeQuery(const std::wstring& text, TTimeQuery& query, std::wstring& why)
{
    std::size_t first = text.find_first_not_of(L" \t");
    std::size_t last = text.find_last_not_of(L" \t");
    if (first == std::wstring::npos) {
        why = std::wstring(L"Type a time, ") + kExample + L".";
        return false;
    }
    const std::wstring trimmed = text.substr(first, last - first + 1);
    std::string s;
    for (wchar_t c : trimmed)
        s.push_back(c > 0 && c < 0x7F ? static_cast<char>(c) : '\x7F');
    const std::wstring notATime = L"\"" + trimmed + L"\" is not a time; type one " + kExample + L".";

    TTimeQuery parsed;
    if (s[0] == '+' || s[0] == '-') {
        parsed.kind = ETimeQuery::eRelative;
        if (!Relative(s, parsed.offsetMillis)) {
            why = notATime;
            return false;
        }
        query = parsed;
        return true;
    }
    std::size_t at = 0;
    int64_t year = 0, month = 0, day = 0;
    // Year 0 is refused because a stamp uses it to mean that no year was written.
    if (s.size() >= 10 && s[4] == '-') {
        if (!Digits(s, at, 4, 4, year) || !Expect(s, at, '-') || !Digits(s, at, 2, 2, month) ||
            !Expect(s, at, '-') || !Digits(s, at, 2, 2, day) || year == 0) {
            why = notATime;
            return false;
        }
        // The digits are already well formed, so a failure here is a day that does not exist, such
        // as 2023-02-29, and it gets its own sentence.
        if (!IsValidDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))) {
            why = L"There is no such day as " + trimmed.substr(0, 10) + L".";
            return false;
        }
        parsed.kind = ETimeQuery::eAbsolute;
        parsed.time.year = static_cast<int>(year);
        parsed.time.month = static_cast<int>(month);
        parsed.time.day = static_cast<int>(day);
        if (at < s.size()) {
            if ((s[at] != ' ' && s[at] != 'T') || !ClockTime(s, at + 1, parsed.time)) {
                why = notATime;
                return false;
            }
        }
        query = parsed;
        return true;
    }
    parsed.kind = ETimeQuery::eTimeOfDay;
    if (!ClockTime(s, 0, parsed.time)) {
        why = notATime;
        return false;
    }
    query = parsed;
    return true;
}

bool ResolveTimeQuery(const TTimeQuery& query, const TStampTime& reference, TStampTime& time, std::wstring& why)
{
    switch (query.kind) {
    case ETimeQuery::eAbsolute:
        time = query.time;
        return true;
    case ETimeQuery::eTimeOfDay:
        time = query.time;
        time.year = reference.year;
        time.month = reference.month;
        time.day = reference.day;
        return true;
    case ETimeQuery::eRelative:
        break;
    }
    // Without year, the step is taken in a leap year, so February 29th of a syslog file exists.
    constexpr int kLeapYear = 2000;
    const int64_t at = StampMilliseconds(reference, kLeapYear) + query.offsetMillis;
    const TStampTime stepped = StampFromMilliseconds(at, true);
    // A year 0 would read as "no year written", and the calendar has no earlier one.
    if (stepped.year < 1) {
        why = L"That time lies before the year 1; type a later one.";
        return false;
    }
    time = stepped;
    // For a yearless reference the computed year only serves the arithmetic and is cleared again,
    // so a step from Dec 31 across New Year gives Jan 1 with no year.
    if (!reference.HasYear())
        time.year = 0;
    return true;
}

}  // namespace File
