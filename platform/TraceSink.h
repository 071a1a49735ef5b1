#pragma once
// Where trace lines go. Off by default; the environment variable ULKA_TRACE switches it on with
// a file to append to, or "stderr"; ULKA_TRACE_LEVEL (default 9) is the highest level that
// TraceLevel writes. Until the start-up starts the trace, enabled lines go to the early trace file.

#include <cstdio>
#include <mutex>
#include <string>

namespace Qel::Ng {

class CTraceSink {
public:
    static CTraceSink& Instance();

    CTraceSink() = default;
    ~CTraceSink();
    CTraceSink(const CTraceSink&) = delete;
    CTraceSink& operator=(const CTraceSink&) = delete;

    // Reads ULKA_TRACE and ULKA_TRACE_LEVEL.
    void Configure();
    // An empty destination switches the trace off; "stderr" writes to the standard error.
    void Configure(const std::string& destination, int maxLevel);
    // From now on lines go to the destination instead of the early trace file.
    void Start();

    bool IsEnabled(int level) const;
    // Writes "<time>.<ms> [<thread>] <object>: <text>", with "(<level>.<sublevel>)" after the
    // object for a levelled line (level < 0 means none), if that level is enabled.
    void Write(const std::wstring& object, int level, int sublevel, const std::wstring& text);

private:
    void CloseFile();  // with mutex_ held

    mutable std::mutex mutex_;
    std::string destination_;  // empty: off
    int maxLevel_ = 9;
    bool started_ = false;
    std::FILE* file_ = nullptr;  // open while started with a file destination; owned
};

}  // namespace Qel::Ng
