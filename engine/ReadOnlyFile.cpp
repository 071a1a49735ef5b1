/*
 * Opens and reads files for the engine's readers without blocking or locking.
 * OpenRegularFileForReading opens first and judges the kind on the open descriptor, WhyUnreadable
 * looks at the path's kind before opening so that it can name the reason, and ReadFullyAt repeats
 * pread until it has the count or reaches the end of the file.
 */
#include "ReadOnlyFile.h"

#include "FileStatus.h"
#include "PathString.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace File {

int OpenRegularFileForReading(const std::wstring& path)
{
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO, and the kind is judged
    // afterwards on the descriptor, so it is the kind of the file actually opened.
    const int fd = ::open(Qel::Ng::PathToBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    const TFileStatus status = StatusOfOpenFile(fd);
    // Any kind other than regular, or a failed status, closes the descriptor before returning -1,
    // so none is left open.
    if (!status.Exists() || status.kind != EFileKind::eRegular) {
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
    // EACCES and EPERM both count as denied.
    case EPERM: return {EUnreadable::eDenied, error};
    default: return {EUnreadable::eError, error};
    }
}

TUnreadable FromStatus(const TFileStatus& status)
{
    if (!status.Exists())
        return FromError(status.error);
    switch (status.kind) {
    case EFileKind::eRegular: return {};
    case EFileKind::eFolder: return {EUnreadable::eFolder, 0};
    case EFileKind::eFifo: return {EUnreadable::eFifo, 0};
    case EFileKind::eDevice: return {EUnreadable::eDevice, 0};
    case EFileKind::eSocket: return {EUnreadable::eSocket, 0};
    // eOther leaves the switch and is reported as eOtherKind.
    case EFileKind::eOther: break;
    }
    return {EUnreadable::eOtherKind, 0};
}

}  // namespace

TUnreadable WhyUnreadable(const std::wstring& path)
{
    // The kind first: opening a FIFO or a device has effects of its own, even without blocking.
    const TUnreadable kind = FromStatus(StatusOf(path));
    if (kind.reason != EUnreadable::eNone)
        return kind;
    const int fd = ::open(Qel::Ng::PathToBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FromError(errno);
    // The path may have been replaced between the two looks.
    const TUnreadable opened = FromStatus(StatusOfOpenFile(fd));
    ::close(fd);
    return opened;
}

long long ReadFullyAt(int fd, int64_t filePos, void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // pread reads at filePos plus what is done, so the descriptor's own offset is neither used
        // nor moved.
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(filePos + static_cast<int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A read of zero is the end of the file: for 100 bytes asked at 950 of a 1000-byte file,
        // 50 come back.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

}  // namespace File
