#include "FindFile.h"

#include "FileStatus.h"
#include "ReadOnlyFile.h"

#include <unistd.h>

namespace File {

bool CFindFile::Open(const std::wstring& path)
{
    Close();
    fd_ = OpenRegularFileForReading(path);
    return fd_ >= 0;
}

void CFindFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

TPosition CFindFile::Size() const
{
    if (fd_ < 0)
        return -1;
    const TFileStatus status = StatusOfOpenFile(fd_);
    return status.Exists() && !status.unlinked ? status.size : -1;
}

long long CFindFile::ReadAt(TPosition filePos, unsigned char* buffer, std::size_t count) const
{
    return ReadFullyAt(fd_, filePos, buffer, count);
}

}  // namespace File
