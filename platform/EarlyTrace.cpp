/*
 * Formats a text, falling back to a marker plus the raw format when formatting fails, and stamps
 * it with the local time. It appends the result as one line to the early trace file, whose name is
 * built anew for each line from the application info.
 */
#include "EarlyTrace.h"

#include "ApplicationInfo.h"
#include "PathString.h"
#include "WideFormat.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <mutex>

namespace Qel::Ng {

const wchar_t* const UnformattableTextMarker = L"- ### UNICODE FORMAT ERROR. CHECK IF ALL %s ARE OF TYPE TCHAR ### -";

std::wstring FormatTraceText(const wchar_t* format, va_list args)
{
    std::wstring text;
    if (FormatWide(text, format, args))
        return text;
    // A null format leaves the marker alone.
    return std::wstring(UnformattableTextMarker) + (format ? format : L"");
}

std::wstring FormatLocalTime(const std::tm& localTime)
{
    wchar_t text[64];
    const std::size_t n = std::wcsftime(text, std::size(text), L"%Y-%m-%d %H:%M:%S", &localTime);
    // wcsftime returns 0 when the text does not fit, which gives an empty stamp.
    return std::wstring(text, n);
}

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::wstring EarlyTraceLine(const std::tm& localTime, const std::wstring& text)
{
    return FormatLocalTime(localTime) + L' ' + text + L'\n';
}

std::wstring EarlyTraceFileName()
{
    const CApplicationInfo& info = CApplicationInfo::Instance();
    return info.ApplicationName() + L'[' + std::to_wstring(info.InstanceNumber()) + L"].trc";
}

void WriteEarlyTraceText(const std::wstring& text)
{
    static std::mutex fileLock;  // lines of concurrent writers stay whole
    // The line is built and converted before the lock is taken, so writers wait only for the file
    // work itself.
    const std::string line = PathToBytes(EarlyTraceLine(LocalTimeNow(), text));
    std::lock_guard lock(fileLock);
    std::FILE* file = std::fopen(PathToBytes(EarlyTraceFileName()).c_str(), "ab");
    if (!file)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

void WriteEarlyTrace(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatTraceText(format, args);
    va_end(args);
    WriteEarlyTraceText(text);
}

}  // namespace Qel::Ng
