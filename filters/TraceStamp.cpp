#include "TraceStamp.h"

#include <climits>
#include <cstdint>
#include <cwctype>

namespace {

bool IsWhiteSpace(wchar_t c)
{
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

std::wstring_view Trim(std::wstring_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// One element of a stamp pattern: a literal character, or a number of at most `width` characters
// (0: no cap).
struct TElement {
    wchar_t literal;  // 0 for a number
    int width;
};

constexpr TElement kStampPattern[] = {
    {0, 4}, {L'-', 0}, {0, 2}, {L'-', 0}, {0, 2}, {L' ', 0}, {0, 2}, {L':', 0}, {0, 2}, {L':', 0}, {0, 2},
    {L'.', 0}, {0, 3},
    {L' ', 0}, {L'[', 0}, {0, 0}, {L']', 0},
};
// Elements of each form, and its fields.
constexpr std::size_t kFormElements[] = {11, 13, 17};
constexpr int kFormFields[] = {6, 7, 8};

// A %d of the formatted input: white space skipped, then a sign and digits, the sign counted in
// the width. False when no digit comes or the value leaves the range of an int.
bool ScanNumber(std::wstring_view text, std::size_t& pos, int width)
{
    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    int room = width > 0 ? width : INT_MAX;
    bool negative = false;
    if (pos < text.size() && room > 0 && (text[pos] == L'-' || text[pos] == L'+')) {
        negative = text[pos] == L'-';
        ++pos;
        --room;
    }
    const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
    int64_t value = 0;
    bool digits = false;
    bool tooLarge = false;
    for (; room > 0 && pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos, --room) {
        digits = true;
        if (!tooLarge) {
            value = value * 10 + (text[pos] - L'0');
            tooLarge = value > limit;
        }
    }
    return digits && !tooLarge;
}

}  // namespace

int ScanTraceStamp(std::wstring_view text, int form, std::size_t& end)
{
    std::size_t pos = 0;
    int fields = 0;
    end = 0;
    for (std::size_t i = 0; i < kFormElements[form]; ++i) {
        const TElement& element = kStampPattern[i];
        if (element.literal == 0) {
            if (!ScanNumber(text, pos, element.width))
                break;
            ++fields;
        } else if (element.literal == L' ') {
            while (pos < text.size() && IsWhiteSpace(text[pos]))
                ++pos;
        } else {
            if (pos >= text.size() || text[pos] != element.literal)
                break;
            ++pos;
        }
        if (fields > 0)
            end = pos;
    }
    return fields;
}

bool IsLineWithoutTracing(std::wstring_view line)
{
    const std::wstring_view trimmed = Trim(line);
    if (trimmed.empty())
        return true;
    // The first two forms end at a fixed column; the third ends where its bracket closes, since
    // a thread id has no fixed number of digits.
    constexpr std::size_t kFixedEnd[] = {19, 23};
    for (int form = 0; form < 3; ++form) {
        std::size_t end = 0;
        if (ScanTraceStamp(trimmed, form, end) != kFormFields[form])
            continue;
        const std::size_t cut = form < 2 ? kFixedEnd[form] : end;
        if (cut >= trimmed.size() || Trim(trimmed.substr(cut)).empty())
            return true;
    }
    return false;
}
