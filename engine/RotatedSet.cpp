#include "RotatedSet.h"

#include "ByteSource.h"
#include "FileStatus.h"
#include "PathString.h"
#include "RotatedName.h"
#include "RotationFolders.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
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

bool IsRegularEntry(const std::wstring& path, unsigned char type)
{
    if (type == DT_REG)
        return true;
    if (type != DT_LNK && type != DT_UNKNOWN)
        return false;
    return StatusOf(path).kind == EFileKind::eRegular;  // follows a link
}

// The members of the set of `live` in folder: copies always, the live file only where it lives.
// Why the folder could not be listed goes into `unlisted`; a folder that is not there has none.
void AddMembers(const std::wstring& folder, const std::wstring& live, bool liveFolder,
                std::vector<TMember>& members, std::wstring& unlisted)
{
    const std::string bytes = folder.empty() ? "." : Qel::Ng::PathToBytes(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(bytes.c_str()), ::closedir);
    if (!dir) {
        if (errno != ENOENT && unlisted.empty())
            unlisted = L"The folder " + (folder.empty() ? L"." : folder) + L" of " + live +
                       L"'s rotated copies could not be listed: " + ErrorText(errno);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::wstring fileName = Qel::Ng::PathFromBytes(entry->d_name);
        TRotatedName name = ParseRotatedName(fileName);
        if (name.live != live || (name.kind == ERotatedKind::eLive && !liveFolder))
            continue;
        const std::wstring path = folder + fileName;
        if (IsRegularEntry(path, entry->d_type))
            members.push_back({path, std::move(name)});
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
    set.self = {path, ParseRotatedName(NameOf(path))};
    const TRotationFolders folders =
        RotationFoldersOf(FolderOf(path), set.self.name, ReadLogrotateConfig(logrotateConfig));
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
