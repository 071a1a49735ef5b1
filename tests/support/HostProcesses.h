#pragma once
// Whether a command the tests' sshd runs for us is running now, seen in /proc (the host is this
// machine): a test waits for the host's grep to run before it cancels the search or kills the
// connection under it.

#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace TestSupport {

// The command line of a process, empty once it has gone (read with read(2): a process that ends
// under the read makes the streams throw).
inline std::string CommandLineOf(const std::filesystem::path& process)
{
    std::string line;
    const int fd = ::open((process / "cmdline").c_str(), O_RDONLY);
    if (fd < 0)
        return line;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return line;
}

// A grep whose command line holds word (a file name) runs.
inline bool GrepRunsWith(const std::string& word)
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string line = CommandLineOf(entry->path());
        if (line.find(word) != std::string::npos && line.find("grep") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace TestSupport
