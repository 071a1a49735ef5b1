/*
 * Turns the arguments the toolkit left into a TCommandLine. Every argument is decoded to a wide
 * string once, the search option is taken from all of them together, and then each argument is
 * checked in turn for a switch or the file to open.
 */
#include "CommandLine.h"

#include "AsciiCase.h"
#include "PathString.h"
#include "SearchOption.h"

#include <cwchar>
#include <filesystem>

namespace Ulka::Shell {

namespace {

constexpr wchar_t kAssociate[] = L"-associate";
constexpr wchar_t kLiveUpdate[] = L"-doliveupdate";
constexpr wchar_t kNetworkTrace[] = L"-networktrace:";

std::wstring Absolute(const std::string& argument)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(argument, error);
    // If no absolute form can be made, the argument is kept as given and only normalised.
    if (error)
        path = argument;
    return Qel::Ng::PathFromBytes(path.lexically_normal().string());
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    std::vector<std::wstring> wide;  // the arguments after the program's name
    // wide[i - 1] belongs to arguments[i], since the program name is not decoded.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        wide.push_back(Qel::Ng::PathFromBytes(arguments[i]));
    line.searchText = CSearchOption::Value(wide);

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring lower = File::LowerAscii(wide[i - 1]);
        if (lower == kAssociate) {
            line.associate = true;
        } else if (lower == kLiveUpdate) {
            line.liveUpdate = true;
        } else if (lower.starts_with(kNetworkTrace)) {
            // wcstol stops at the first non-digit and gives 0 when no digit follows:
            // "-networktrace:" alone sets port 0, and "-networktrace:80x" sets 80.
            line.networkTracePort = int(std::wcstol(lower.c_str() + std::wcslen(kNetworkTrace), nullptr, 10));
        } else if (line.fileToOpen.empty() && !lower.empty() && lower[0] != L'-' &&
                   !CSearchOption::IsOption(wide[i - 1])) {
            // Only '-' marks a flag here: '/' starts every absolute path.
            line.fileToOpen = Absolute(arguments[i]);
        }
    }
    return line;
}

}  // namespace Ulka::Shell
