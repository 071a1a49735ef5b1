#pragma once
// The early trace file: lines written before the regular trace has started, and the texts of
// start-up failures, appended to "<application name>[<instance number>].trc" in the current
// folder as "<local time> <text>". A text that cannot be formatted is still written, as a marker
// followed by its unformatted text, so that the failure it reports is not lost.

#include <cstdarg>
#include <ctime>
#include <string>

namespace Qel::Ng {

extern const wchar_t* const UnformattableTextMarker;

// The formatted text, or the marker followed by the format when it cannot be formatted.
std::wstring FormatTraceText(const wchar_t* format, va_list args);
// "%Y-%m-%d %H:%M:%S" of the given local time, a blank, the text and a line feed.
std::wstring EarlyTraceLine(const std::tm& localTime, const std::wstring& text);
// "%s[%d].trc" with the application name and instance number.
std::wstring EarlyTraceFileName();
// Appends one line; errors writing the file are ignored (there is nowhere left to report them).
void WriteEarlyTrace(const wchar_t* format, ...);
void WriteEarlyTraceText(const std::wstring& text);

// Local date and time as "%Y-%m-%d %H:%M:%S".
std::wstring FormatLocalTime(const std::tm& localTime);
std::tm LocalTimeNow();

}  // namespace Qel::Ng
