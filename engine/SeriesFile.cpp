/*
 * Turns a trace file's path into its series neighbour by text alone. It lower-cases the path and
 * splits off the folder and the last extension. It parses the rest as name[instance].sequence,
 * adds the step to the sequence and prints the path back. For example, "Logs/Trace[A].7.TXT" gives
 * "logs/trace[a].8.txt" for the next file.
 */
#include "SeriesFile.h"

#include "AsciiCase.h"

#include <cwchar>
#include <vector>

namespace File {

namespace {

std::optional<std::wstring> SeriesNeighbour(const std::wstring& path, int step)
{
    const std::wstring lower = LowerAscii(path);
    const std::size_t slash = lower.rfind(L'/');
    const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    const std::wstring directory = lower.substr(0, nameStart);
    std::wstring fileName = lower.substr(nameStart);
    std::wstring extension;
    const std::size_t dot = fileName.rfind(L'.');
    // A name with no extension of its own, such as "trace[a].7", loses ".7" here and then fails to
    // parse.
    if (dot != std::wstring::npos) {
        extension = fileName.substr(dot);
        fileName.erase(dot);
    }

    // The C library's scanf rules decide what a series name is (e.g. %u skips blanks).
    std::vector<wchar_t> name(fileName.size() + 1), instance(fileName.size() + 1);
    unsigned sequence = 0;
    if (std::swscanf(fileName.c_str(), L"%l[^[][%l[^]]].%u", name.data(), instance.data(), &sequence) != 3)
        return std::nullopt;

    // The extra 32 characters leave room for a sequence that prints longer than it was read, such
    // as 9 becoming 10.
    std::vector<wchar_t> result(lower.size() + 32);
    const int written = std::swprintf(result.data(), result.size(), L"%ls%ls%ls[%ls].%u%ls", L"",
                                      directory.c_str(), name.data(), instance.data(),
                                      sequence + static_cast<unsigned>(step), extension.c_str());
    if (written < 0)
        return std::nullopt;
    return std::wstring(result.data(), static_cast<std::size_t>(written));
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

}  // namespace File
