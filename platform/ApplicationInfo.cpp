/*
 * Gathers the process's self-description once into a heap singleton. Version numbers come from
 * build macros, the command line from /proc/self/cmdline, and the program name from /proc/self/exe
 * or else the first argument. Start-up may later replace the command line and set a configured
 * name; those and name_ are guarded by mutex_. Version and host name are fixed at construction and
 * read without it, and the free functions forward to the singleton.
 */
#include "ApplicationInfo.h"

#include "PathString.h"

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Qel::Ng {

namespace {

TVersionNumbers CompiledVersion()
{
    // Stays not present unless all three version macros are defined at build time.
    TVersionNumbers version;
#if defined(ULKA_VERSION_MAJOR) && defined(ULKA_VERSION_MINOR) && defined(ULKA_VERSION_BUILD)
    version.present = true;
    version.major = ULKA_VERSION_MAJOR;
    version.minor = ULKA_VERSION_MINOR;
    version.build = ULKA_VERSION_BUILD;
#endif
    return version;
}

std::string ReadLink(const char* path)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path, target.data(), target.size());
    // A result that fills the whole buffer may have been cut off, so it is treated like a failure;
    // readlink writes no terminating zero, hence the resize to n.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(n));
    return target;
}

std::vector<std::wstring> ProcCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> arguments;
    std::size_t begin = 0;
    while (begin < all.size()) {
        std::size_t end = all.find('\0', begin);
        if (end == std::string::npos)
            end = all.size();
        // Each NUL ends one argument, the final NUL ends the loop, and two adjacent NULs give an
        // empty argument.
        arguments.push_back(PathFromBytes(std::string_view(all).substr(begin, end - begin)));
        begin = end + 1;
    }
    return arguments;
}

std::wstring LocalHostName()
{
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // cut off.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return PathFromBytes(name);
}

}  // namespace

std::wstring FormatVersionText(const TVersionNumbers& version)
{
    if (!version.present)
        return L"No versioninfo present";
    wchar_t text[64];
    // Version 2, 5, 17 gives "2.05 build 017".
    std::swprintf(text, std::size(text), L"%hu.%.2hu build %.3hu", version.major, version.minor, version.build);
    return text;
}

std::wstring ProgramNameFromPath(const std::wstring& path)
{
    // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    std::wstring name = path.substr(path.find_last_of(L'/') + 1);
    const std::size_t dot = name.find_last_of(L'.');
    // A leading dot is not taken as an extension: ".profile" stays whole, while "tool.v2.bin"
    // gives "tool.v2".
    if (dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    return name;
}

CApplicationInfo& CApplicationInfo::Instance()
{
    static CApplicationInfo* info = new CApplicationInfo;  // read by threads until process exit
    return *info;
}

CApplicationInfo::CApplicationInfo()
    : version_(CompiledVersion()), hostName_(LocalHostName()), commandLine_(ProcCommandLine())
{
    const std::string exe = ReadLink("/proc/self/exe");
    if (!exe.empty())
        name_ = ProgramNameFromPath(PathFromBytes(exe));
    else if (!commandLine_.empty())
        name_ = ProgramNameFromPath(commandLine_.front());
}

void CApplicationInfo::SetCommandLine(int argc, const char* const* argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc && argv && argv[i]; ++i)
        arguments.push_back(PathFromBytes(argv[i]));
    std::lock_guard lock(mutex_);
    // A name found through /proc is kept; argv only fills it when nothing was found.
    if (name_.empty() && !arguments.empty())
        name_ = ProgramNameFromPath(arguments.front());
    commandLine_ = std::move(arguments);
}

void CApplicationInfo::SetApplicationName(const std::wstring& name)
{
    std::lock_guard lock(mutex_);
    configuredName_ = name;
}

std::wstring CApplicationInfo::ApplicationName() const
{
    std::lock_guard lock(mutex_);
    // Setting an empty configured name falls back to the program file's name.
    return configuredName_.empty() ? name_ : configuredName_;
}

std::wstring CApplicationInfo::VersionText() const
{
    return FormatVersionText(version_);
}

TVersionNumbers CApplicationInfo::Version() const
{
    return version_;
}

std::wstring CApplicationInfo::HostName() const
{
    return hostName_;
}

// The viewer runs as one unnamed instance of its application; the server applications that
// share this platform set specifier and instance from their configuration, which we lack.
std::wstring CApplicationInfo::Specifier() const
{
    return {};
}

std::wstring CApplicationInfo::InstanceName() const
{
    return {};
}

int CApplicationInfo::InstanceNumber() const
{
    return 0;
}

std::vector<std::wstring> CApplicationInfo::CommandLine() const
{
    std::lock_guard lock(mutex_);
    return commandLine_;
}

std::wstring GetApplicationName()
{
    return CApplicationInfo::Instance().ApplicationName();
}

std::wstring GetVersionText()
{
    return CApplicationInfo::Instance().VersionText();
}

std::vector<std::wstring> GetCommandLineArguments()
{
    return CApplicationInfo::Instance().CommandLine();
}

}  // namespace Qel::Ng
