#include "SearchOption.h"

#include "AsciiCase.h"

#include <array>

namespace {

// In the order in which they are tried.
std::array<std::wstring, 8> Spellings()
{
    std::array<std::wstring, 8> spellings;
    std::size_t n = 0;
    for (wchar_t prefix : {L'-', L'\u2013', L'/', L'+'})
        for (wchar_t separator : {L':', L'='})
            spellings[n++] = std::wstring(1, prefix) + L"search" + separator;
    return spellings;
}

}  // namespace

std::wstring CSearchOption::Value(const std::vector<std::wstring>& arguments)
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
    for (const std::wstring& spelling : Spellings()) {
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

bool CSearchOption::IsOption(const std::wstring& argument)
{
    const std::wstring lower = File::LowerAscii(argument);
    for (const std::wstring& spelling : Spellings())
        if (lower.compare(0, spelling.size(), spelling) == 0)
            return true;
    return false;
}
