#pragma once
// The folders a log's rotated set lives in: the live file's folder, and the one logrotate's
// configuration moves the copies into ("olddir"), relative to the live file's folder unless
// absolute. The olddir in effect is that of the first block whose pattern matches the live file's
// absolute path; when no block names the log, the global olddir at the end of the configuration.
// A copy that lies in an olddir finds its live folder back through the block whose olddir leads to
// that folder and whose pattern then matches the live file, or, named by no block, through a
// relative global olddir that the folder ends in. Folders are prefixes of paths: empty
// (the current folder) or ending in '/'. Only names are compared; nothing is opened here.

#include "LogrotateConfig.h"
#include "RotatedName.h"

#include <string>

namespace File {

struct TRotationFolders {
    std::wstring live;
    std::wstring old;  // empty: the copies stay beside the live file
};

// folder: the prefix of the path of a file whose name is `name`.
TRotationFolders RotationFoldersOf(const std::wstring& folder, const TRotatedName& name,
                                   const TLogrotateConfig& config);

// The folder part of path, up to its last '/' ("" without one); and the name after it.
std::wstring FolderOf(const std::wstring& path);
std::wstring NameOf(const std::wstring& path);

}  // namespace File
