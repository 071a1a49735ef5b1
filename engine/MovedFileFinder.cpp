/*
 * Builds the lookup pattern for a trace file's rotated copies and picks the newest file it
 * matches, the matches coming in FindFilesIgnoringCase's per-folder name order.
 */
#include "MovedFileFinder.h"

#include "AsciiCase.h"
#include "FileStatus.h"
#include "PathLookup.h"

namespace File {

bool CMovedFileFinder::IsTracePath(const std::wstring& path)
{
    return LowerAscii(path).find(L"/trace/") != std::wstring::npos;
}

std::wstring CMovedFileFinder::Pattern(const std::wstring& path)
{
    const size_t nameStart = path.rfind(L'/') == std::wstring::npos ? 0 : path.rfind(L'/') + 1;
    const size_t dot = path.rfind(L'.');
    // A dot inside a folder name, before nameStart, is no extension, so the wildcard goes at the
    // end.
    const size_t extensionLength = dot == std::wstring::npos || dot < nameStart ? 0 : path.size() - dot;

    std::wstring pattern = LowerAscii(path);
    const std::wstring from = L"/trace/";
    const std::wstring to = L"/backup/trace/";
    // Searching on from past the replacement keeps the "/trace/" inside "/backup/trace/" from
    // being replaced again.
    for (size_t at = pattern.find(from); at != std::wstring::npos; at = pattern.find(from, at + to.size()))
        pattern.replace(at, from.size(), to);
    pattern.insert(pattern.size() - extensionLength, L".*");
    return pattern;
}

bool CMovedFileFinder::FindNewest(const std::wstring& pattern, std::wstring& path)
{
    std::time_t newest = 0;
    bool kept = false;
    for (const std::wstring& match : FindFilesIgnoringCase(pattern)) {
        const TFileStatus status = StatusOf(match);
        if (!status.Exists())
            continue;
        // Only a strictly later time replaces, so among equal times the earlier match stays.
        if (status.modified > newest) {
            newest = status.modified;
            path = match;
            kept = true;
        }
    }
    return kept;
}

}  // namespace File
