#pragma once
// What the process says about itself: application name, version numbers and text, host name,
// instance and the command line. Built from the program file and /proc on first use; the
// start-up hands in argv. Readers on any thread get copies.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Qel::Ng {

struct TVersionNumbers {
    bool present = false;  // false when the build carried no version numbers
    unsigned short major = 0;
    unsigned short minor = 0;
    unsigned short build = 0;
};

// "%hu.%.2hu build %.3hu", or "No versioninfo present".
std::wstring FormatVersionText(const TVersionNumbers& version);

class CApplicationInfo {
public:
    static CApplicationInfo& Instance();

    // Takes the command line as the system passed it; argv[0] names the program when
    // /proc/self/exe cannot be read. Without this call the command line comes from /proc.
    void SetCommandLine(int argc, const char* const* argv);
    // A configured name replaces the one taken from the program file.
    void SetApplicationName(const std::wstring& name);

    std::wstring ApplicationName() const;
    std::wstring VersionText() const;
    TVersionNumbers Version() const;
    std::wstring HostName() const;
    std::wstring Specifier() const;
    std::wstring InstanceName() const;
    int InstanceNumber() const;
    // Every argument including the program path, as passed (already split by the system).
    std::vector<std::wstring> CommandLine() const;

private:
    CApplicationInfo();

    mutable std::mutex mutex_;
    std::wstring name_;
    std::wstring configuredName_;
    TVersionNumbers version_;
    std::wstring hostName_;
    std::vector<std::wstring> commandLine_;
};

std::wstring GetApplicationName();
std::wstring GetVersionText();
std::vector<std::wstring> GetCommandLineArguments();

// The program file's name without folder and extension ("/opt/ulka/ulka.bin" gives "ulka").
std::wstring ProgramNameFromPath(const std::wstring& path);

}  // namespace Qel::Ng
