#pragma once
// How every reader of the engine opens and reads a file: read-only, regular files only, never
// blocking (a FIFO would wait for a writer), never locking, so the writer may append, truncate,
// rename or delete at any time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace File {

// A descriptor for the file, or -1 when it is missing, unreadable or not a regular file.
int OpenRegularFileForReading(const std::wstring& path);

// Why OpenRegularFileForReading would fail for a path, found the same way and never blocking:
// the kind of thing the path names, or the error of the look (errno). eNone when it opens.
enum class EUnreadable { eNone, eMissing, eFolder, eFifo, eDevice, eSocket, eOtherKind, eDenied, eError };
struct TUnreadable {
    EUnreadable reason = EUnreadable::eNone;
    int error = 0;  // errno of the failed look; 0 when the kind of file was the reason
};
TUnreadable WhyUnreadable(const std::wstring& path);

// Reads up to count bytes at filePos; fewer only at the end of the file. -1 on a read error.
long long ReadFullyAt(int fd, int64_t filePos, void* buffer, std::size_t count);

}  // namespace File
