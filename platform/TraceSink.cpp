/*
 * Writes trace lines under one mutex: Configure sets the destination and maximum level, IsEnabled
 * and Write test them, and Start switches Write from the early trace file to the destination,
 * prefixed with time and thread id. A file destination is opened lazily in append mode and closed
 * by every Configure, so a new destination takes effect with the next line.
 */
#include "TraceSink.h"

#include "EarlyTrace.h"
#include "PathString.h"

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <sys/syscall.h>
#include <unistd.h>

namespace Qel::Ng {

namespace {

std::wstring TimeWithMilliseconds()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second, e.g. 12345 ms since the epoch gives 345 and the
    // suffix ".345".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    wchar_t fraction[8];
    std::swprintf(fraction, std::size(fraction), L".%03d", static_cast<int>(ms));
    return FormatLocalTime(local) + fraction;
}

}  // namespace

CTraceSink& CTraceSink::Instance()
{
    static CTraceSink* sink = new CTraceSink;  // threads may trace until process exit
    return *sink;
}

CTraceSink::~CTraceSink()
{
    std::lock_guard lock(mutex_);
    CloseFile();
}

void CTraceSink::Configure()
{
    const char* destination = std::getenv("ULKA_TRACE");
    const char* level = std::getenv("ULKA_TRACE_LEVEL");
    // An unset or empty level falls back to 9; one without leading digits reads as 0 through atoi.
    Configure(destination ? destination : "", level && *level ? std::atoi(level) : 9);
}

void CTraceSink::Configure(const std::string& destination, int maxLevel)
{
    std::lock_guard lock(mutex_);
    CloseFile();
    destination_ = destination;
    maxLevel_ = maxLevel;
}

void CTraceSink::Start()
{
    std::lock_guard lock(mutex_);
    started_ = true;
}

bool CTraceSink::IsEnabled(int level) const
{
    std::lock_guard lock(mutex_);
    return !destination_.empty() && level <= maxLevel_;
}

void CTraceSink::Write(const std::wstring& object, int level, int sublevel, const std::wstring& text)
{
    std::wstring line;
    {
        std::lock_guard lock(mutex_);
        // Checked again under the lock, since the configuration may change between a caller's
        // IsEnabled and this call.
        if (destination_.empty() || level > maxLevel_)
            return;
        line = object;
        if (level >= 0)
            line += L'(' + std::to_wstring(level) + L'.' + std::to_wstring(sublevel) + L')';
        line += L": " + text;
        if (started_) {
            const std::string bytes = PathToBytes(TimeWithMilliseconds() + L" [" +
                                                  std::to_wstring(::syscall(SYS_gettid)) + L"] " + line + L'\n');
            if (destination_ == "stderr") {
                std::fwrite(bytes.data(), 1, bytes.size(), stderr);
                return;
            }
            if (!file_)
                file_ = std::fopen(destination_.c_str(), "ab");
            if (file_) {
                std::fwrite(bytes.data(), 1, bytes.size(), file_);
                std::fflush(file_);  // a crash must not take the last lines with it
            }
            return;
        }
    }
    // Before Start the line goes to the early trace without time or thread, outside mutex_.
    WriteEarlyTraceText(line);
}

void CTraceSink::CloseFile()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

}  // namespace Qel::Ng
