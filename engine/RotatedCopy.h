#pragma once
// Where a log's lines went when it was rotated under a viewer: into a member of its rotated set
// (RotatedSet.h, so also into an olddir). A rotation that moved the file (logrotate's create,
// dateext, olddir, delaycompress) left the very file there, known by its identity; one that copied
// it and truncated it (copytruncate) left a new file, one of the newest uncompressed copies, which
// only its content can tell. A copy compressed at once is a new file too, and is not looked into:
// that would mean decompressing it while the screen waits.

#include "FileStatus.h"
#include "LogrotateConfig.h"

#include <optional>
#include <string>
#include <vector>

namespace File {

// The member of path's set that is the file `identity` names, other than path itself.
std::optional<std::wstring> MovedMemberOf(const std::wstring& path, const TFileIdentity& identity,
                                          const std::wstring& logrotateConfig = kSystemLogrotateConfig);

// The uncompressed members of path's set other than path, newest first, at most `count`: the
// places a copy made at the latest rotation can be.
std::vector<std::wstring> NewestUncompressedCopiesOf(const std::wstring& path, std::size_t count,
                                                     const std::wstring& logrotateConfig = kSystemLogrotateConfig);

}  // namespace File
