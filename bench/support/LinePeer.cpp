/*
 * Starts the command as a child process with its standard output sent into a pipe and its standard
 * error to /dev/null, then reads the pipe on a thread. That thread keeps the round number and
 * steady-clock moment of the latest line starting with "fresh ". SawRound reads only those two
 * atomics, so a caller polls it until round N shows up. The destructor ends and reaps the child
 * before joining the reader, so the pipe's last writer is gone and the read loop sees end of file.
 */
#include "LinePeer.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Bench {

CLinePeer::CLinePeer(const std::vector<std::string>& argv)
{
    int out[2];
    if (argv.empty() || ::pipe(out) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        return;
    }
    reader_ = std::thread([this, fd = out[0]] {
        std::string pending;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            pending.append(buffer, size_t(n));
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                const std::string line = pending.substr(0, eol);
                if (line.rfind("fresh ", 0) == 0) {
                    lastAt_.store(Clock::now().time_since_epoch().count());
                    lastRound_.store(std::atoi(line.c_str() + 6));
                }
            }
        }
        ::close(fd);
    });
}

CLinePeer::~CLinePeer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable())
        reader_.join();
}

std::optional<CLinePeer::Clock::time_point> CLinePeer::SawRound(int round) const
{
    if (lastRound_.load() != round)
        return std::nullopt;
    // lastAt_ holds the time_since_epoch count, so rebuilding the time point from it gives back
    // the exact moment the line was read.
    return Clock::time_point(Clock::duration(lastAt_.load()));
}

}  // namespace Bench
