#include "RotatedSet.h"

#include "ByteSource.h"
#include "FileStatus.h"
#include "FolderListing.h"
#include "RemotePath.h"
#include "RotatedName.h"
#include "RotationFolders.h"

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace File {

namespace {

struct TMember {
    std::wstring path;
    TRotatedName name;
};

// The set's order from the newest; twins by compression, then by path, so that it is total.
bool Before(const TMember& a, const TMember& b)
{
    if (NewerInSet(a.name, b.name))
        return true;
    if (NewerInSet(b.name, a.name))
        return false;
    return std::tie(a.name.compressed, a.path) < std::tie(b.name.compressed, b.path);
}

bool IsRegularEntry(const std::wstring& path, EListedKind kind)
{
    if (kind != EListedKind::eAskStatus)
        return kind == EListedKind::eRegular;
    return StatusOf(path).kind == EFileKind::eRegular;  // follows a link
}

// The members of the set of `live` in folder: copies always, the live file only where it lives.
// Why the folder could not be listed goes into `unlisted`; a folder that is not there has none.
void AddMembers(const std::wstring& folder, const std::wstring& live, bool liveFolder,
                std::vector<TMember>& members, std::wstring& unlisted)
{
    TFolderListing listing = ListFolder(folder);
    if (listing.error != 0) {
        if (listing.error != ENOENT && unlisted.empty())
            unlisted = L"The folder " + (folder.empty() ? L"." : folder) + L" of " + live +
                       L"'s rotated copies could not be listed: " + ErrorText(listing.error);
        return;
    }
    for (TListedEntry& entry : listing.entries) {
        TRotatedName name = ParseRotatedName(entry.name);
        if (name.live != live || (name.kind == ERotatedKind::eLive && !liveFolder))
            continue;
        std::wstring path = PathInFolder(folder, entry.name);
        if (IsRegularEntry(path, entry.kind))
            members.push_back({std::move(path), std::move(name)});
    }
}

struct TPlacedSet {
    TMember self;
    std::vector<TMember> members;  // in order, self among them when it exists
    std::wstring unlisted;
};

TPlacedSet PlaceInSet(const std::wstring& path, const std::wstring& logrotateConfig)
{
    TPlacedSet set;
    // A remote log is rotated by its host's logrotate, whose configuration is not read from here:
    // its copies are looked for beside it only.
    const bool remote = IsSshUrl(path);
    set.self = {path, ParseRotatedName(NameOf(remote ? ParseRemotePath(path).remote.path : path))};
    const TRotationFolders folders = RotationFoldersOf(
        FolderOf(path), set.self.name, remote ? TLogrotateConfig{} : ReadLogrotateConfig(logrotateConfig));
    AddMembers(folders.live, set.self.name.live, true, set.members, set.unlisted);
    if (!folders.old.empty())
        AddMembers(folders.old, set.self.name.live, false, set.members, set.unlisted);
    std::sort(set.members.begin(), set.members.end(), Before);
    return set;
}

}  // namespace

std::vector<std::wstring> RotatedSetOf(const std::wstring& path, const std::wstring& logrotateConfig)
{
    std::vector<std::wstring> paths;
    for (TMember& member : PlaceInSet(path, logrotateConfig).members)
        paths.push_back(std::move(member.path));
    return paths;
}

TRotatedNeighbours RotatedNeighboursOf(const std::wstring& path, const std::wstring& logrotateConfig)
{
    const TPlacedSet set = PlaceInSet(path, logrotateConfig);
    TRotatedNeighbours neighbours;
    neighbours.unlisted = set.unlisted;
    const bool others = std::any_of(set.members.begin(), set.members.end(),
                                    [&](const TMember& member) { return member.path != path; });
    neighbours.inSet = others || !set.unlisted.empty();
    const auto after = std::upper_bound(set.members.begin(), set.members.end(), set.self, Before);
    const auto at = std::lower_bound(set.members.begin(), set.members.end(), set.self, Before);
    if (after != set.members.end())
        neighbours.older = after->path;
    if (at != set.members.begin())
        neighbours.newer = std::prev(at)->path;
    return neighbours;
}

std::optional<std::wstring> NextRotatedFile(const std::wstring& path, const std::wstring& logrotateConfig)
{
    return RotatedNeighboursOf(path, logrotateConfig).older;
}

std::optional<std::wstring> PreviousRotatedFile(const std::wstring& path, const std::wstring& logrotateConfig)
{
    return RotatedNeighboursOf(path, logrotateConfig).newer;
}

}  // namespace File
