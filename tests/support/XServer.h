#pragma once
// A real X server for tests: Xvfb on a display it chooses itself, and child processes started
// with extra environment and ended again.

#include "TestFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

inline void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

inline bool Have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints on standard output.
inline std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Xvfb on a display it chooses itself (-displayfd), with one screen of the given size
// ("1024x600x24"): test programs that run at the same time never race for one display number.
class CXServer {
public:
    explicit CXServer(const std::string& screen)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // -noreset: by default the server starts over whenever its last client leaves, and a
        // client that connects meanwhile (the next viewer, after the looks of xwininfo) is refused.
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                      "-noreset"},
                     {});
        ::close(fds[1]);
        std::string number;
        pollfd reading{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&reading, 1, 20000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return;
        name_ = ":" + number;
        ready_ = TestSupport::PollUntil([&] { return std::filesystem::exists("/tmp/.X11-unix/X" + number); });
    }
    ~CXServer() { Stop(pid_); }
    const std::string& Name() const { return name_; }
    bool Ready() const { return ready_; }

private:
    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace TestSupport
