#include "ReadOnlyFile.h"

#include "PathString.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace File {

int OpenRegularFileForReading(const std::wstring& path)
{
    const int fd = ::open(Qel::Ng::PathToBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

TUnreadable FromError(int error)
{
    switch (error) {
    case ENOENT: return {EUnreadable::eMissing, error};
    case EACCES:
    case EPERM: return {EUnreadable::eDenied, error};
    default: return {EUnreadable::eError, error};
    }
}

TUnreadable FromKind(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return {EUnreadable::eFolder, 0};
    if (S_ISFIFO(mode))
        return {EUnreadable::eFifo, 0};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {EUnreadable::eDevice, 0};
    if (S_ISSOCK(mode))
        return {EUnreadable::eSocket, 0};
    return {EUnreadable::eOtherKind, 0};
}

}  // namespace

TUnreadable WhyUnreadable(const std::wstring& path)
{
    const std::string bytes = Qel::Ng::PathToBytes(path);
    // The kind first: opening a FIFO or a device has effects of its own, even without blocking.
    struct stat st {};
    if (::stat(bytes.c_str(), &st) != 0)
        return FromError(errno);
    const TUnreadable kind = FromKind(st.st_mode);
    if (kind.reason != EUnreadable::eNone)
        return kind;
    const int fd = ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FromError(errno);
    // The path may have been replaced between the two looks.
    const TUnreadable opened = ::fstat(fd, &st) == 0 ? FromKind(st.st_mode) : FromError(errno);
    ::close(fd);
    return opened;
}

long long ReadFullyAt(int fd, int64_t filePos, void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(filePos + static_cast<int64_t>(done)));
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
