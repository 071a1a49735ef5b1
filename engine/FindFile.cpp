#include "FindFile.h"

#include "ReadOnlyFile.h"

#include <sys/stat.h>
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
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_nlink == 0)
        return -1;
    return static_cast<TPosition>(st.st_size);
}

long long CFindFile::ReadAt(TPosition filePos, unsigned char* buffer, std::size_t count) const
{
    return ReadFullyAt(fd_, filePos, buffer, count);
}

}  // namespace File
