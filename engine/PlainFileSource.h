#pragma once
// A regular file on disk as a byte source: one descriptor, owned and closed here, read with
// pread (so reads from two threads do not disturb each other); holes of sparse files are told
// through SEEK_DATA. Nothing outside this class sees the descriptor.

#include "ByteSource.h"

#include <memory>

namespace File {

class CPlainFileSource final : public IByteSource {
public:
    // A regular file at path, or the reason it cannot be read as one.
    static TOpenedSource Open(const std::wstring& path);
    // A source that takes over fd, open for reading on a regular file (a file without a name,
    // which only the descriptor reaches).
    static std::unique_ptr<CPlainFileSource> Adopt(int fd);

    ~CPlainFileSource() override;
    CPlainFileSource(const CPlainFileSource&) = delete;
    CPlainFileSource& operator=(const CPlainFileSource&) = delete;

    TReadResult ReadAt(TPosition pos, void* buffer, std::size_t count) override;
    TPosition Size() const override;
    TSourceIdentity Identity() const override;
    std::time_t LastChange() const override;
    TPosition DataAtOrAfter(TPosition pos) const override;

private:
    explicit CPlainFileSource(int fd) : fd_(fd) {}

    const int fd_;  // open for reading for the object's whole life
};

}  // namespace File
