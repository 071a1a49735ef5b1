/*
 * Builds the wildcard pattern for a trace file's copies and finds the newest regular file that
 * matches it. FindNewest splits the pattern at '/' and Resolve walks it one component at a time,
 * listing each folder and descending into the names Matches accepts: folders for inner components,
 * regular files for the last. FindNewest then stats every match and keeps the one with the latest
 * last-write time. Pattern lowers A..Z and Matches folds both sides, so case never decides a
 * match.
 */
#include "ViewFollowMovedFile.h"

#include "PathString.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Only A..Z are lowered; any other character, non-ASCII letters included, is compared as it is.
wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// Empty components are dropped: "/a//b/" gives {"a", "b"}. A leading slash leaves no trace here,
// so FindNewest checks it itself.
std::vector<std::wstring> SplitComponents(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    size_t begin = 0;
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

// The names in folder; false when it cannot be listed.
bool ListFolder(const std::wstring& folder, std::vector<std::wstring>& names)
{
    names.clear();
    // closedir is bound to the handle, so the folder is closed on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Qel::Ng::PathToBytes(folder).c_str()), ::closedir);
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(Qel::Ng::PathFromBytes(name));
    }
    // Name order, so that which of two equally new copies wins does not depend on the disk.
    std::sort(names.begin(), names.end());
    return true;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    // "/" and "x" give "/x"; "a" and "x" give "a/x".
    if (folder.empty() || folder.back() == L'/')
        return folder + name;
    return folder + L'/' + name;
}

// Every existing path that matches components[index..] below folder.
void Resolve(const std::wstring& folder, const std::vector<std::wstring>& components, size_t index,
             std::vector<std::wstring>& found)
{
    if (index == components.size()) {
        found.push_back(folder);
        return;
    }
    const bool last = index + 1 == components.size();
    std::vector<std::wstring> names;
    // An empty folder means the current one, listed as ".", but the names found are used without a
    // "./" prefix.
    if (!ListFolder(folder.empty() ? L"." : folder, names)) {
        // A folder that may be entered but not listed (a home folder of mode 711): a component
        // without wildcards can still be taken as it is spelled.
        if (components[index].find_first_of(L"*?") == std::wstring::npos)
            names.push_back(components[index]);
    }
    for (const std::wstring& name : names) {
        if (!CMovedFileFinder::Matches(components[index], name))
            continue;
        const std::wstring path = folder.empty() ? name : Join(folder, name);
        struct stat st {};
        // stat follows links, so a link counts as its target; an entry that vanished since the
        // listing is skipped.
        if (::stat(Qel::Ng::PathToBytes(path).c_str(), &st) != 0)
            continue;
        if (last ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))
            Resolve(path, components, index + 1, found);
    }
}

}  // namespace

std::wstring CMovedFileFinder::Pattern(const std::wstring& path)
{
    const size_t nameStart = path.rfind(L'/') == std::wstring::npos ? 0 : path.rfind(L'/') + 1;
    const size_t dot = path.rfind(L'.');
    // An extension counts only when the last dot lies in the last component: "/x/name.trc" gives
    // 4, and "/a.b/c" gives 0.
    const size_t extensionLength = dot == std::wstring::npos || dot < nameStart ? 0 : path.size() - dot;

    std::wstring pattern = path;
    std::transform(pattern.begin(), pattern.end(), pattern.begin(), FoldAscii);
    const std::wstring from = L"/trace/";
    const std::wstring to = L"/backup/trace/";
    // The search resumes after the inserted text, so the "/trace/" inside "/backup/trace/" is
    // never replaced again.
    for (size_t at = pattern.find(from); at != std::wstring::npos; at = pattern.find(from, at + to.size()))
        pattern.replace(at, from.size(), to);
    // ".*" goes before the extension, or at the end when there is none: "/x/trace/log" gives
    // "/x/backup/trace/log.*".
    pattern.insert(pattern.size() - extensionLength, L".*");
    return pattern;
}

bool CMovedFileFinder::Matches(const std::wstring& pattern, const std::wstring& name)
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

bool CMovedFileFinder::FindNewest(const std::wstring& pattern, std::wstring& path)
{
    // An absolute pattern is resolved from "/", any other from the current folder.
    const bool absolute = !pattern.empty() && pattern.front() == L'/';
    std::vector<std::wstring> matches;
    Resolve(absolute ? L"/" : L"", SplitComponents(pattern), 0, matches);

    time_t newest = 0;
    bool kept = false;
    for (const std::wstring& match : matches) {
        struct stat st {};
        if (::stat(Qel::Ng::PathToBytes(match).c_str(), &st) != 0)
            continue;
        // The strict comparison from a start of 0 makes the earlier match win a tie; within one
        // folder, matches come in name order.
        if (st.st_mtime > newest) {
            newest = st.st_mtime;
            path = match;
            kept = true;
        }
    }
    return kept;
}
