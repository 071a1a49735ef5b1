/*
 * Splits a file name into its live name and what rotation added: a compression extension, then
 * either a date stamp (kept as 14 digits, YYYYMMDDhhmmss, plus any trailing number) or a dot and a
 * number. ParseRotatedName tries the name without each extension before the whole name, and
 * ParseCopy tries a date stamp before a number. NewerInSet then orders the results within a set.
 */
#include "RotatedName.h"

#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace File {

namespace {

constexpr std::array<std::wstring_view, 8> kCompressionExtensions = {L".gz",   L".bz2",  L".xz",  L".zst",
                                                                     L".lz4", L".lzma", L".lzo", L".Z"};
// More digits than any rotate count; a longer run is no number logrotate wrote.
constexpr std::size_t kMaxNumberDigits = 9;
// Eighteen digits stay below 2^64, so the trailing number cannot overflow its uint64_t.
constexpr std::size_t kMaxTrailingDigits = 18;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsStampSeparator(wchar_t c)
{
    return c == L'-' || c == L'.' || c == L'_';
}

// Only given all-digit text of at most nine digits, which fits in unsigned.
unsigned DigitsValue(std::wstring_view digits)
{
    unsigned value = 0;
    for (const wchar_t c : digits)
        value = value * 10 + static_cast<unsigned>(c - L'0');
    return value;
}

// The runs of digits of text, which must be digits joined by single separators; nothing otherwise.
std::optional<std::vector<std::wstring_view>> DigitGroups(std::wstring_view text)
{
    std::vector<std::wstring_view> groups;
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = begin;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        if (end == begin)
            return std::nullopt;
        groups.push_back(text.substr(begin, end - begin));
        if (end == text.size())
            return groups;
        if (!IsStampSeparator(text[end]))
            return std::nullopt;
        begin = end + 1;
    }
}

// text (after the stamp's first separator) as a date stamp: YYYYMMDDhhmmss and the trailing digits.
std::optional<std::pair<std::wstring, uint64_t>> ParseDateStamp(std::wstring_view text)
{
    const auto groups = DigitGroups(text);
    if (!groups)
        return std::nullopt;
    std::wstring digits;  // the date and time so far, two digits a part after the year
    std::size_t next = 0;
    const std::wstring_view first = (*groups)[0];
    // The date is either year, month and day as groups of 4, 2 and 2, or one run holding the date
    // and up to three parts of the time. Further two-digit groups then add time parts up to the
    // seconds.
    if (first.size() == 4 && groups->size() >= 3 && (*groups)[1].size() == 2 && (*groups)[2].size() == 2) {
        digits = std::wstring(first) + std::wstring((*groups)[1]) + std::wstring((*groups)[2]);
        next = 3;
    } else if (first.size() == 8 || first.size() == 10 || first.size() == 12 || first.size() == 14) {
        digits = first;
        next = 1;
    } else {
        return std::nullopt;
    }
    while (digits.size() < 14 && next < groups->size() && (*groups)[next].size() == 2)
        digits += (*groups)[next++];
    uint64_t trailing = 0;
    // Example: "20261210.1" gives "20261210" and one leftover group, trailing 1; a second leftover
    // group or more than 18 digits refuses the stamp.
    if (next < groups->size()) {
        const std::wstring_view last = (*groups)[next++];
        if (next != groups->size() || last.size() > kMaxTrailingDigits)
            return std::nullopt;
        for (const wchar_t c : last)
            trailing = trailing * 10 + static_cast<uint64_t>(c - L'0');
    }
    // Missing time parts become zeros, so every stamp has 14 digits, and stamps compare as strings
    // in the right order in NewerInSet.
    digits.resize(14, L'0');

    const std::wstring_view view = digits;
    const unsigned year = DigitsValue(view.substr(0, 4)), month = DigitsValue(view.substr(4, 2)),
                   day = DigitsValue(view.substr(6, 2)), hour = DigitsValue(view.substr(8, 2)),
                   minute = DigitsValue(view.substr(10, 2)), second = DigitsValue(view.substr(12, 2));
    // Refusing impossible fields lets ParseCopy go on to a later separator or to a plain number:
    // "a-1234-56-78" ends up a live name.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return std::make_pair(digits, trailing);
}

// name without a compression extension as a copy of its live name; nothing for a live name.
std::optional<TRotatedName> ParseCopy(std::wstring_view name)
{
    // The leftmost separator that starts a whole date stamp: "a-2026-12-10" is dated by "-2026-12-10",
    // not by "-12-10".
    for (std::size_t at = 1; at + 1 < name.size(); ++at) {
        if (!IsStampSeparator(name[at]) || !IsDigit(name[at + 1]))
            continue;
        if (const auto stamp = ParseDateStamp(name.substr(at + 1))) {
            TRotatedName copy;
            // Example: "app.log-20261210" gives live "app.log", stamp "20261210000000" and number
            // 0; the "." before "log" is skipped, as no digit follows it.
            copy.live = name.substr(0, at);
            copy.kind = ERotatedKind::eDated;
            copy.stamp = stamp->first;
            copy.number = stamp->second;
            return copy;
        }
    }
    const std::size_t dot = name.rfind(L'.');
    // This needs the last dot followed by one to nine digits: "app.log.3" is number 3 of
    // "app.log", while ".3" and a ten-digit suffix are no copies.
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == name.size() ||
        name.size() - dot - 1 > kMaxNumberDigits)
        return std::nullopt;
    const std::wstring_view digits = name.substr(dot + 1);
    for (const wchar_t c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
    }
    TRotatedName copy;
    copy.live = name.substr(0, dot);
    copy.kind = ERotatedKind::eNumbered;
    copy.number = DigitsValue(digits);
    return copy;
}

}  // namespace

TRotatedName ParseRotatedName(const std::wstring& name)
{
    const std::wstring_view whole = name;
    // An extension counts only where the rest parses as a copy: "app.log.2.gz" is number 2 of
    // "app.log", compressed, but "app.log.gz" is itself a live name.
    for (const std::wstring_view extension : kCompressionExtensions) {
        if (whole.size() > extension.size() && whole.ends_with(extension)) {
            if (auto copy = ParseCopy(whole.substr(0, whole.size() - extension.size()))) {
                copy->compressed = true;
                return *copy;
            }
        }
    }
    if (auto copy = ParseCopy(whole))
        return *copy;
    TRotatedName live;
    live.live = name;
    return live;
}

// True when a sorts before b, newest first: the live name, then ".1", ".2" and on, then dated
// copies by falling stamp and, at equal stamps, by falling trailing number.
bool NewerInSet(const TRotatedName& a, const TRotatedName& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;  // live, numbered, dated
    switch (a.kind) {
    case ERotatedKind::eLive:
        return false;
    case ERotatedKind::eNumbered:
        return a.number < b.number;
    case ERotatedKind::eDated:
        return std::tie(a.stamp, a.number) > std::tie(b.stamp, b.number);
    }
    return false;
}

}  // namespace File
