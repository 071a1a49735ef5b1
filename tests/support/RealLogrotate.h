#pragma once
// The real logrotate for the tests of rotated logs: where it is installed, and one forced run of a
// configuration with a state file of the test's own (`-s STATE -f CONF`), as root's cron runs it.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace TestSupport {

// The program's path; empty where logrotate is not installed (apt-get install logrotate).
inline std::string LogrotateProgram()
{
    for (const char* path : {"/usr/sbin/logrotate", "/sbin/logrotate", "/usr/bin/logrotate"})
        if (std::filesystem::exists(path))
            return path;
    return {};
}

struct TLogrotateRun {
    bool ok = false;   // it ran and exited with 0
    std::string said;  // its standard output and error
};

inline TLogrotateRun RunLogrotate(const std::string& program, const std::filesystem::path& state,
                                  const std::filesystem::path& config)
{
    const std::string command = program + " -s '" + state.string() + "' -f '" + config.string() + "' 2>&1";
    TLogrotateRun run;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        run.said += buffer;
    run.ok = ::pclose(pipe.release()) == 0;
    return run;
}

}  // namespace TestSupport
