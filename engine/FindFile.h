#pragma once
// The search's read handle: whole blocks at absolute positions, and the file's size, through a
// byte source from OpenByteSource, so the writer may append, truncate, rename or delete at any
// time. Reads may come from the task and its read-ahead helper at once.

#include "LineFile.h"

#include <cstddef>
#include <memory>
#include <string>

namespace File {

class CFindFile {
public:
    CFindFile() = default;
    CFindFile(const CFindFile&) = delete;
    CFindFile& operator=(const CFindFile&) = delete;

    // False with Failure() saying why.
    bool Open(const std::wstring& path);
    void Close() { source_.reset(); }
    const TSourceError& Failure() const { return failure_; }

    // The size now; -1 once the file cannot be asked or has been deleted (a deleted file stays
    // readable through the handle, but its name no longer leads to it).
    TPosition Size() const;
    // Up to count bytes at filePos into buffer; fewer only at the end of the file or on an error.
    TReadResult ReadAt(TPosition filePos, unsigned char* buffer, std::size_t count) const;
    // A read's errno in the source's words (a remote file's names its host).
    std::wstring FailureText(int error) const;

private:
    std::unique_ptr<IByteSource> source_;
    TSourceError failure_;  // of the last Open
};

}  // namespace File
