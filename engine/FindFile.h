#pragma once
// The search's read handle: whole blocks at absolute positions, and the file's size by handle.
// Opened like every reader of the engine (read-only, regular files only, never blocking, never
// locking), so the writer may append, truncate, rename or delete at any time. One thread.

#include "LineFile.h"

#include <cstddef>
#include <string>

namespace File {

class CFindFile {
public:
    CFindFile() = default;
    ~CFindFile() { Close(); }
    CFindFile(const CFindFile&) = delete;
    CFindFile& operator=(const CFindFile&) = delete;

    bool Open(const std::wstring& path);
    void Close();

    // The size now; -1 once the file cannot be asked or has been deleted (a deleted file stays
    // readable through the handle, but its name no longer leads to it).
    TPosition Size() const;
    // Reads up to count bytes at filePos into buffer; fewer only at the end of the file. -1 on a
    // read error.
    long long ReadAt(TPosition filePos, unsigned char* buffer, std::size_t count) const;

private:
    int fd_ = -1;
};

}  // namespace File
