#pragma once
// The rule of the option "Filter out lines without tracing": a line is without tracing when,
// trimmed of white space, it is empty or holds nothing but a trace time stamp of one of three
// forms: "2013-05-06 07:08:09", the same with ".123", or with ".123 [thread id]". The stamps are
// read as the C library's formatted input would read "%04d-%02d-%02d %02d:%02d:%02d" and its two
// longer forms (a width caps the digits, a number may have a sign and white space before it, a
// blank matches any white space, none included), by a reader of our own that is defined for
// every input: a number too large for an int is no match.

#include <string_view>

// How many of the form's fields the text fills from its start (0 to fieldCount), and in end the
// index just past what the last filled field and the literal text after it took. form: 0 for
// the six fields of date and time, 1 adds the milliseconds, 2 the thread id in brackets.
int ScanTraceStamp(std::wstring_view text, int form, std::size_t& end);

bool IsLineWithoutTracing(std::wstring_view line);
