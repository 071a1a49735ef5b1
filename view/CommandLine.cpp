#include "CommandLine.h"

#include "RemotePath.h"

#include "AsciiCase.h"
#include "PathString.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>
#include <filesystem>

namespace {

constexpr wchar_t kAssociate[] = L"-associate";
constexpr wchar_t kLiveUpdate[] = L"-doliveupdate";
constexpr wchar_t kNetworkTrace[] = L"-networktrace:";

constexpr wchar_t kSearch[] = L"search";
constexpr wchar_t kRegex[] = L"regex";

// The spellings of the option `name` ("search", "regex") in the order in which they are tried.
std::array<std::wstring, 8> OptionSpellings(const wchar_t* name)
{
    std::array<std::wstring, 8> spellings;
    std::size_t n = 0;
    for (wchar_t prefix : {L'-', L'\u2013', L'/', L'+'})
        for (wchar_t separator : {L':', L'='})
            spellings[n++] = std::wstring(1, prefix) + name + separator;
    return spellings;
}

bool IsTextOption(const std::wstring& lowerArgument)
{
    for (const wchar_t* name : {kSearch, kRegex})
        for (const std::wstring& spelling : OptionSpellings(name))
            if (lowerArgument.starts_with(spelling))
                return true;
    return false;
}

// The value of the option `name` in the arguments (program name left out), empty when none.
std::wstring OptionValue(const std::vector<std::wstring>& arguments, const wchar_t* name)
{
    // The command line as one text, remembering where each argument starts and ends.
    std::wstring line;
    std::vector<std::size_t> argumentStarts;
    std::vector<std::size_t> argumentEnds;
    for (const std::wstring& argument : arguments) {
        if (!line.empty())
            line += L' ';
        argumentStarts.push_back(line.size());
        line += argument;
        argumentEnds.push_back(line.size());
    }
    const std::wstring lower = File::LowerAscii(line);
    // A spelling counts only where an argument starts: the system has split the command line
    // already, and a path may hold any spelling ("/data/search=2024.log", "my-search:1.log").
    const auto findAtArgumentStart = [&](const std::wstring& spelling) {
        for (std::size_t start : argumentStarts)
            if (lower.compare(start, spelling.size(), spelling) == 0)
                return start;
        return std::wstring::npos;
    };
    for (const std::wstring& spelling : OptionSpellings(name)) {
        const std::size_t at = findAtArgumentStart(spelling);
        if (at == std::wstring::npos)
            continue;
        const std::size_t begin = at + spelling.size();
        if (begin < line.size() && line[begin] == L'"') {
            const std::size_t close = line.find(L'"', begin + 1);
            return line.substr(begin + 1, close == std::wstring::npos ? std::wstring::npos : close - begin - 1);
        }
        // A blank inside one argument was quoted by the user: only the argument's end ends it.
        std::size_t end = line.size();
        for (std::size_t argumentEnd : argumentEnds)
            if (argumentEnd >= begin) {
                end = argumentEnd;
                break;
            }
        return line.substr(begin, end - begin);
    }
    return {};
}

// A file on another machine is carried in its canonical spelling. Of scp's spellings only
// host:/absolute/path is taken on the command line: a bare "name:file.log" stays the local file
// it has always named here.
bool NamesRemoteFile(const std::wstring& typed)
{
    if (!File::IsRemotePath(typed))
        return false;
    return File::IsSshUrl(typed) || typed.find(L":/") != std::wstring::npos;
}

std::wstring Absolute(const std::string& argument)
{
    const std::wstring typed = Qel::Ng::PathFromBytes(argument);
    if (NamesRemoteFile(typed)) {
        const File::TRemotePathParse remote = File::ParseRemotePath(typed);
        if (remote.ok)
            return File::RemotePathText(remote.remote);
    }
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(argument, error);
    if (error)
        path = argument;
    return Qel::Ng::PathFromBytes(path.lexically_normal().string());
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    std::vector<std::wstring> wide;  // the arguments after the program's name
    for (std::size_t i = 1; i < arguments.size(); ++i)
        wide.push_back(Qel::Ng::PathFromBytes(arguments[i]));
    // An expression, when given, is what the start-up search looks for.
    line.searchText = OptionValue(wide, kRegex);
    line.searchIsRegex = !line.searchText.empty();
    if (!line.searchIsRegex)
        line.searchText = OptionValue(wide, kSearch);

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring lower = File::LowerAscii(wide[i - 1]);
        if (lower == kAssociate) {
            line.associate = true;
        } else if (lower == kLiveUpdate) {
            line.liveUpdate = true;
        } else if (lower.starts_with(kNetworkTrace)) {
            const wchar_t* text = lower.c_str() + std::wcslen(kNetworkTrace);
            wchar_t* end = nullptr;
            const long port = std::wcstol(text, &end, 10);
            line.networkTracePort = int(std::clamp<long>(port, INT_MIN, INT_MAX));
            line.networkTracePortValid = *text >= L'0' && *text <= L'9' && *end == 0 && port >= 1 && port <= 65535;
        } else if (line.fileToOpen.empty() && !lower.empty() && lower[0] != L'-' && !IsTextOption(lower)) {
            // Only '-' marks a flag here: '/' starts every absolute path.
            line.fileToOpen = Absolute(arguments[i]);
        }
    }
    return line;
}
