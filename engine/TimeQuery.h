#pragma once
// What the user asks for in "Go to Time": a full date and time ("2024-03-01 10:42:05.250",
// "2024-03-01 10:42"), a time of day whose date comes from the file ("10:42", "10:42:05.250"),
// or a step from the stamp at the screen's top ("+10m", "-2h", "-30s", "+1d"). Parsing is pure;
// a text that is not a time gets a sentence for the user saying why.

#include "TimeStamp.h"

#include <cstdint>
#include <string>

namespace File {

enum class ETimeQuery { eAbsolute, eTimeOfDay, eRelative };

struct TTimeQuery {
    ETimeQuery kind = ETimeQuery::eAbsolute;
    TStampTime time;           // eAbsolute: all of it; eTimeOfDay: the clock fields only
    int64_t offsetMillis = 0;  // eRelative
};

// False with `why` set when the text (spaces around it ignored) is not one of the forms.
bool ParseTimeQuery(const std::wstring& text, TTimeQuery& query, std::wstring& why);

// The time asked for, given a stamp of the file: the one at or before the screen's top, or else
// the file's first. A time of day takes the reference's date; a step is added to the reference.
// Keeps the reference's lack of year (syslog). False, with `why` the sentence for the user, when
// a step goes back before the year 1, where the calendar starts.
bool ResolveTimeQuery(const TTimeQuery& query, const TStampTime& reference, TStampTime& time, std::wstring& why);

}  // namespace File
