/*
 * Formats trace lines for a named object and hands them to the trace sink, asking the sink first
 * so that disabled lines cost no formatting.
 */
#include "Trace.h"

#include "EarlyTrace.h"
#include "TraceSink.h"

#include <cstdarg>

namespace Qel::Ng {

CTraceObject& GeneralTrace()
{
    static CTraceObject* general = new CTraceObject(L"General");
    return *general;
}

void Trace(const CTraceObject& object, const wchar_t* format, ...)
{
    CTraceSink& sink = CTraceSink::Instance();
    // Level -1 marks an unlevelled line: it passes any maximum level of -1 or more, and Write
    // prints no level after the name.
    if (!sink.IsEnabled(-1))
        return;
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatTraceText(format, args);
    va_end(args);
    sink.Write(object.Name(), -1, 0, text);
}

void TraceLevel(const CTraceObject& object, int level, int sublevel, const wchar_t* format, ...)
{
    CTraceSink& sink = CTraceSink::Instance();
    if (!sink.IsEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatTraceText(format, args);
    va_end(args);
    sink.Write(object.Name(), level, sublevel, text);
}

}  // namespace Qel::Ng
