#pragma once
// What the file system says about a path or an open descriptor, asked without opening anything
// and without blocking. A path's status follows symbolic links: a link is what it points to, and
// a link to nothing is not there. A failed look is a result (its errno), never an exception.

#include "LineFile.h"

#include <ctime>
#include <string>

namespace File {

enum class EFileKind { eRegular, eFolder, eFifo, eDevice, eSocket, eOther };

struct TFileStatus {
    int error = 0;  // errno of a failed look; the fields below hold only when it is 0
    EFileKind kind = EFileKind::eOther;
    TPosition size = 0;
    std::time_t modified = 0;  // the last write, whole seconds since the epoch
    bool unlinked = false;     // an open file whose every name has been removed

    bool Exists() const { return error == 0; }
};

TFileStatus StatusOf(const std::wstring& path);
TFileStatus StatusOfOpenFile(int fd);

// Whether the last component of path is an entry of its folder, a link to nothing included.
bool EntryExists(const std::wstring& path);

}  // namespace File
