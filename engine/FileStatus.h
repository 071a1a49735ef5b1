#pragma once
// What the file system says about a path or an open descriptor, asked without opening anything
// and without blocking. A path's status follows symbolic links: a link is what it points to, and
// a link to nothing is not there. A failed look is a result (its errno), never an exception.

#include "LineFile.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace File {

enum class EFileKind { eRegular, eFolder, eFifo, eDevice, eSocket, eOther };

// Which file a path led to: a file renamed keeps it, a file made anew under the old name has
// another (as long as the old one still exists, no two files share one).
struct TFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

struct TFileStatus {
    int error = 0;  // errno of a failed look; the fields below hold only when it is 0
    EFileKind kind = EFileKind::eOther;
    TPosition size = 0;
    std::time_t modified = 0;  // the last write, whole seconds since the epoch
    bool unlinked = false;     // an open file whose every name has been removed
    TFileIdentity identity;

    bool Exists() const { return error == 0; }
};

TFileStatus StatusOf(const std::wstring& path);
TFileStatus StatusOfOpenFile(int fd);

// Whether the last component of path is an entry of its folder, a link to nothing included.
bool EntryExists(const std::wstring& path);

}  // namespace File
