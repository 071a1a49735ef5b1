#pragma once
// The diagnostic trace as components use it: a named trace object and printf-style wide
// formats. Lines are formatted only when the trace sink would write them, so tracing costs
// next to nothing while it is off (the default; see TraceSink.h). Formats follow the C library's
// wide printf: "%ls" takes a wide string, "%s" a narrow one (converted by the current locale).

#include <string>

namespace Qel::Ng {

class CTraceObject {
public:
    explicit CTraceObject(std::wstring name) : name_(std::move(name)) {}
    const std::wstring& Name() const { return name_; }

private:
    const std::wstring name_;
};

// The platform's general trace object ("General").
CTraceObject& GeneralTrace();

void Trace(const CTraceObject& object, const wchar_t* format, ...);
void TraceLevel(const CTraceObject& object, int level, int sublevel, const wchar_t* format, ...);

}  // namespace Qel::Ng
