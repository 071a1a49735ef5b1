/*
 * Starts other processes for the benchmarks. RunPeer spawns a tool with its stdout on a
 * close-on-exec pipe, times it from just before the spawn, and reads the pipe while keeping the
 * first 4 KiB, a byte count and a line count. It can kill the tool once enough lines have arrived.
 * RunSelf starts this same executable again through /proc/self/exe and waits for it. ProcKibValue
 * reads "Key: N kB" lines from /proc files and gives bytes.
 */
#include "BenchProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Bench {

namespace {

// The pointers point into args, so they are valid only while args lives unchanged. The trailing
// nullptr ends the list for the spawn call.
std::vector<char*> ArgvPointers(const std::vector<std::string>& args)
{
    std::vector<char*> pointers;
    for (const std::string& arg : args)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Retries waitpid when a signal interrupts it and gives -1 on any other error.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

}  // namespace

TPeerRun RunPeer(const std::vector<std::string>& argv, uint64_t stopAfterLines)
{
    TPeerRun run;
    if (argv.empty()) {
        run.error = "no program";
        return run;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        run.error = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 in the child clears close-on-exec on stdout, so only the write end placed there
    // survives the exec.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> pointers = ArgvPointers(argv);

    const auto begin = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawnError = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawnError != 0) {
        ::close(fds[0]);
        run.error = argv[0] + ": " + std::strerror(spawnError);
        return run;
    }

    static thread_local char buffer[1 << 16];
    bool stopped = false;
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (run.head.size() < 4096)
            run.head.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), 4096 - run.head.size()));
        run.bytes += static_cast<uint64_t>(n);
        // With stopAfterLines 0 the count never equals it, so every LF is counted; with 60 the
        // scan stops at the 60th LF.
        for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '\n', buffer + n - p))); ++p) {
            if (++run.lines == stopAfterLines)
                break;
        }
        if (stopAfterLines != 0 && run.lines >= stopAfterLines) {
            stopped = true;
            break;
        }
    }
    // The time is taken before the kill, so the stop line ends the measurement, as `| head` would.
    if (stopped) {
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ::kill(pid, SIGKILL);
    }
    ::close(fds[0]);
    const int status = WaitFor(pid);
    if (!stopped)
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // A killed peer still counts as ok because it was stopped on purpose.
    run.ok = stopped || (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!run.ok)
        run.error = argv[0] + " failed (status " + std::to_string(status) + ")";
    return run;
}

int RunSelf(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/proc/self/exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers = ArgvPointers(argv);
    // Both streams are flushed first, so the parent's buffered lines come out before the child's
    // on the shared stdout and stderr.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, pointers.data(), environ) != 0)
        return -1;
    const int status = WaitFor(pid);
    // A child ended by a signal is not WIFEXITED and gives -1.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint64_t ProcKibValue(const char* path, const char* key)
{
    // "e" opens the file close-on-exec (a glibc mode flag).
    FILE* file = std::fopen(path, "re");
    if (!file)
        return 0;
    const std::string format = std::string(key) + ": %llu kB";
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, file)) {
        // Lines with another key fail the literal match and leave kib unchanged; a key that is
        // never found gives 0 × 1024 = 0.
        if (std::sscanf(line, format.c_str(), &kib) == 1)
            break;
    }
    std::fclose(file);
    return kib * 1024;
}

uint64_t PeakResidentBytes()
{
    return ProcKibValue("/proc/self/status", "VmHWM");
}

}  // namespace Bench
