// The program's own start: from starting `ulka FILE` (offscreen) to the first paint that shows a
// complete screen, median of several runs, on a 64 MiB and a 4 GiB trace file. The program
// reports that paint on standard output when ULKA_REPORT_FULL_PAINT is set.

#include "BenchFiles.h"
#include "BenchReport.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Seconds until the program printed its line, or a negative value when it never did.
double TimeToFullPaint(const std::string& program, const std::string& file, const std::string& config)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        // Qt's notes on stderr would mix with the figures.
        if (FILE* null = std::fopen("/dev/null", "w"))
            ::dup2(fileno(null), 2);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ULKA_REPORT_FULL_PAINT", "1", 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[64];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(pipeFds[0]);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return n > 0 ? seconds : -1;
}

}  // namespace

int main()
{
    const std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "ulka").string();
    if (!std::filesystem::exists(program)) {
        Bench::PrintNote("startup", "the program " + program + " is not built");
        return 1;
    }
    const std::string config = Bench::BenchFolder() + "/startup-config";
    std::filesystem::create_directories(config);
    for (uint64_t size : Bench::BenchSizes({64ull << 20, 4ull << 30})) {
        const std::string name = "startup to full screen, " + Bench::FormatSize(size);
        Bench::TTraceFile file;
        std::string whyNot;
        if (!Bench::EnsureTraceFile(size, 1, {}, file, whyNot)) {
            Bench::PrintNote(name, "skipped: " + whyNot);
            continue;
        }
        std::vector<double> runs;
        TimeToFullPaint(program, file.path, config);  // a cold start of the program file itself
        for (int run = 0; run < 7; ++run) {
            const double seconds = TimeToFullPaint(program, file.path, config);
            if (seconds < 0) {
                Bench::PrintNote(name, "the program reported no paint");
                break;
            }
            runs.push_back(seconds * 1000);
        }
        if (!runs.empty())
            Bench::PrintFigure(name, Bench::Median(runs), "ms");
    }
    return 0;
}
