/*
 * Resolves paths without regard to ASCII case on a POSIX file system. FindPathIgnoringCase walks a
 * path one component at a time, keeping each spelling that exists and otherwise taking the first
 * name in sorted folder order that equals it ignoring case. FindFilesIgnoringCase recurses through
 * the folders with ResolveFiles, matching each component as a '*' and '?' wildcard against the
 * sorted listing. Both list folders through ListFolder and split paths with SplitComponents.
 */
#include "PathLookup.h"

#include "AsciiCase.h"
#include "FileStatus.h"
#include "PathString.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

namespace File {

namespace {

std::vector<std::wstring> SplitComponents(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    size_t begin = 0;
    // Empty components are dropped, so "/a//b/" gives {"a", "b"}; leading and trailing slashes are
    // recorded by the callers, not here.
    while (begin <= path.size()) {
        const size_t slash = path.find(L'/', begin);
        const size_t end = slash == std::wstring::npos ? path.size() : slash;
        if (end > begin)
            parts.push_back(path.substr(begin, end - begin));
        if (slash == std::wstring::npos)
            break;
        begin = slash + 1;
    }
    return parts;
}

// The names in folder ("" is the current folder) but "." and "..", in name order, so that no
// choice among names depends on the order the disk keeps them in; false when it cannot be listed.
bool ListFolder(const std::wstring& folder, std::vector<std::wstring>& names)
{
    names.clear();
    const std::string bytes = folder.empty() ? "." : Qel::Ng::PathToBytes(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(bytes.c_str()), ::closedir);
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(Qel::Ng::PathFromBytes(name));
    }
    std::sort(names.begin(), names.end());
    return true;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    // The current folder "" and a folder ending in '/', such as the root, take the name without a
    // further slash.
    if (folder.empty() || folder.back() == L'/')
        return folder + name;
    return folder + L'/' + name;
}

// Every existing path that matches components[index..] below folder.
void ResolveFiles(const std::wstring& folder, const std::vector<std::wstring>& components, size_t index,
                  std::vector<std::wstring>& found)
{
    if (index == components.size()) {
        found.push_back(folder);
        return;
    }
    const bool last = index + 1 == components.size();
    std::vector<std::wstring> names;
    // A folder that cannot be listed still lets a component without wildcards through; StatusOf
    // below decides whether it exists.
    if (!ListFolder(folder, names)) {
        if (components[index].find_first_of(L"*?") == std::wstring::npos)
            names.push_back(components[index]);
    }
    for (const std::wstring& name : names) {
        if (!MatchesIgnoringCase(components[index], name))
            continue;
        const std::wstring path = Join(folder, name);
        const TFileStatus status = StatusOf(path);
        if (!status.Exists())
            continue;
        // Every component but the last must name a folder, and the last a regular file.
        if (status.kind == (last ? EFileKind::eRegular : EFileKind::eFolder))
            ResolveFiles(path, components, index + 1, found);
    }
}

}  // namespace

bool MatchesIgnoringCase(const std::wstring& pattern, const std::wstring& name)
{
    // Iterative wildcard match with one back-tracking point (the last '*').
    size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

std::optional<std::wstring> FindPathIgnoringCase(const std::wstring& path)
{
    if (path.empty())
        return std::nullopt;
    // A path that exists as spelled is returned unchanged, without listing any folder.
    if (EntryExists(path))
        return path;

    // Compared as the file system will see it: a character that has no bytes of its own in a
    // file name stands for the byte it is written as.
    const std::wstring wanted = Qel::Ng::PathFromBytes(Qel::Ng::PathToBytes(path));
    const std::vector<std::wstring> components = SplitComponents(wanted);
    std::wstring resolved = wanted.front() == L'/' ? L"/" : L"";
    for (size_t i = 0; i < components.size(); ++i) {
        const std::wstring& component = components[i];
        std::wstring spelled = component;
        // "." and ".." and components that exist as spelled are kept; only the others are looked
        // up.
        if (component != L"." && component != L".." && !EntryExists(resolved + component)) {
            std::vector<std::wstring> names;
            ListFolder(resolved, names);
            const auto match = std::find_if(names.begin(), names.end(), [&](const std::wstring& name) {
                return EqualIgnoringAsciiCase(name, component);
            });
            // An unlistable folder leaves names empty, which ends here like a missing name.
            if (match == names.end())
                return std::nullopt;
            spelled = *match;
        }
        resolved += spelled;
        // A trailing slash of the path is kept.
        if (i + 1 < components.size() || wanted.back() == L'/')
            resolved += L'/';
    }
    return resolved;
}

std::vector<std::wstring> FindFilesIgnoringCase(const std::wstring& pattern)
{
    const bool absolute = !pattern.empty() && pattern.front() == L'/';
    std::vector<std::wstring> found;
    ResolveFiles(absolute ? L"/" : L"", SplitComponents(pattern), 0, found);
    return found;
}

}  // namespace File
