#pragma once
// A log and the copies logrotate made of it, browsed as one series: the set's members ordered
// from the newest (the order and the names are those of RotatedName.h), found by one listing of
// the live file's folder and one of its olddir (RotationFolders.h), nothing else: no file is
// opened, and only a listed name that could be a member is asked whether it is a regular file.
// "Next" is the older neighbour and "Previous" the newer one, so going on with "next" from the
// live file walks back in time through its copies. A path need not exist: its neighbours are
// those its name would have, so a copy renamed away under the viewer still has them. A remote
// log's set is listed on its host (FolderListing.h), its members named by their canonical texts;
// the host's logrotate configuration is not read, so its copies are looked for beside it only.

#include "LogrotateConfig.h"

#include <optional>
#include <string>
#include <vector>

namespace File {

struct TRotatedNeighbours {
    // The set holds another file than this one, or may (a folder of it could not be listed): at
    // its ends a walk through it stops.
    bool inSet = false;
    std::optional<std::wstring> older;  // "next"
    std::optional<std::wstring> newer;  // "previous"
    // Why a folder of the set could not be listed, which leaves its copies out; empty when every
    // folder was listed or does not exist (an olddir not made yet holds no copies).
    std::wstring unlisted;
};

// The existing members, newest first, each as the folder spells it. A member's compressed and
// uncompressed twin (while logrotate compresses) are both members, the uncompressed one first.
// A folder that cannot be listed adds none (RotatedNeighboursOf says why).
std::vector<std::wstring> RotatedSetOf(const std::wstring& path,
                                       const std::wstring& logrotateConfig = kSystemLogrotateConfig);

TRotatedNeighbours RotatedNeighboursOf(const std::wstring& path,
                                       const std::wstring& logrotateConfig = kSystemLogrotateConfig);

std::optional<std::wstring> NextRotatedFile(const std::wstring& path,
                                            const std::wstring& logrotateConfig = kSystemLogrotateConfig);
std::optional<std::wstring> PreviousRotatedFile(const std::wstring& path,
                                                const std::wstring& logrotateConfig = kSystemLogrotateConfig);

}  // namespace File
