#include "FindFile.h"

#include "PathString.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace File {

bool CFindFile::Open(const std::wstring& path)
{
    Close();
    // O_NONBLOCK: opening a FIFO must never wait for a writer. Only regular files are kept.
    const int fd = ::open(Qel::Ng::PathToBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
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
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, buffer + done, count - done, static_cast<off_t>(filePos) +
                                    static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

}  // namespace File
