#include "SeriesFile.h"

#include "PathString.h"

#include <cwchar>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace File {

namespace {

std::optional<std::wstring> SeriesNeighbour(const std::wstring& path, int step)
{
    std::wstring lower = path;
    for (wchar_t& c : lower) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    const std::size_t slash = lower.rfind(L'/');
    const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const std::wstring directory = lower.substr(0, nameStart);
    std::wstring fileName = lower.substr(nameStart);
    std::wstring extension;
    const std::size_t dot = fileName.rfind(L'.');
    if (dot != std::wstring::npos) {
        extension = fileName.substr(dot);
        fileName.erase(dot);
    }

    // The C library's scanf rules decide what a series name is (e.g. %u skips blanks).
    std::vector<wchar_t> name(fileName.size() + 1), instance(fileName.size() + 1);
    unsigned sequence = 0;
    if (std::swscanf(fileName.c_str(), L"%l[^[][%l[^]]].%u", name.data(), instance.data(), &sequence) != 3)
        return std::nullopt;

    std::vector<wchar_t> result(lower.size() + 32);
    const int written = std::swprintf(result.data(), result.size(), L"%ls%ls%ls[%ls].%u%ls", L"",
                                      directory.c_str(), name.data(), instance.data(),
                                      sequence + static_cast<unsigned>(step), extension.c_str());
    if (written < 0)
        return std::nullopt;
    return std::wstring(result.data(), static_cast<std::size_t>(written));
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` spelled like `component` but for case; empty when there is none.
std::string MatchInDirectory(const std::string& directory, const std::string& component)
{
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir)
        return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (SameIgnoringCase(name, component) && (best.empty() || name < best))
            best = name;
    }
    ::closedir(dir);
    return best;
}

}  // namespace

std::optional<std::wstring> NextSeriesFile(const std::wstring& path)
{
    return SeriesNeighbour(path, +1);
}

std::optional<std::wstring> PreviousSeriesFile(const std::wstring& path)
{
    return SeriesNeighbour(path, -1);
}

std::optional<std::wstring> FindPathIgnoringCase(const std::wstring& path)
{
    const std::string bytes = Qel::Ng::PathToBytes(path);
    if (bytes.empty())
        return std::nullopt;
    if (Exists(bytes))
        return path;

    std::string resolved = bytes[0] == '/' ? "/" : "";
    std::size_t begin = 0;
    while (begin <= bytes.size()) {
        std::size_t end = bytes.find('/', begin);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string component = bytes.substr(begin, end - begin);
        begin = end + 1;
        if (component.empty())
            continue;
        const std::string directory = resolved;
        std::string spelled = component;
        if (component != "." && component != ".." && !Exists(directory + component)) {
            spelled = MatchInDirectory(directory, component);
            if (spelled.empty())
                return std::nullopt;
        }
        resolved = directory + spelled;
        if (end < bytes.size())
            resolved += '/';
    }
    return Qel::Ng::PathFromBytes(resolved);
}

}  // namespace File
