/*
 * Reads a regular file through a descriptor of its own. Open checks the opened descriptor's kind
 * before wrapping it, and Adopt wraps a descriptor it is given. Every read uses pread at an
 * explicit position, and the queries use fstat or lseek, so no result depends on the descriptor's
 * offset.
 */
#include "PlainFileSource.h"

#include "FileStatus.h"
#include "PathString.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace File {

TOpenedSource CPlainFileSource::Open(const std::wstring& path)
{
    TOpenedSource opened;
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; such a file is then refused
    // by the kind check below.
    const int fd = ::open(Qel::Ng::PathToBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        opened.failure = {error, ErrorText(error)};
        return opened;
    }
    const TFileStatus status = StatusOfOpenFile(fd);
    if (!status.Exists() || status.kind != EFileKind::eRegular) {
        ::close(fd);
        const int error = !status.Exists() ? status.error : status.kind == EFileKind::eFolder ? EISDIR : ENODEV;
        opened.failure = {error, ErrorText(error)};
        return opened;
    }
    opened.source.reset(new CPlainFileSource(fd));
    return opened;
}

std::unique_ptr<CPlainFileSource> CPlainFileSource::Adopt(int fd)
{
    return std::unique_ptr<CPlainFileSource>(new CPlainFileSource(fd));
}

CPlainFileSource::~CPlainFileSource()
{
    ::close(fd_);
}

TReadResult CPlainFileSource::ReadAt(TPosition pos, void* buffer, std::size_t count)
{
    auto* bytes = static_cast<char*>(buffer);
    TReadResult result;
    // Loops over short reads until count bytes, the end of the file or an error; bytes read before
    // an error stay counted.
    while (result.bytes < count) {
        const ssize_t got = ::pread(fd_, bytes + result.bytes, count - result.bytes,
                                    static_cast<off_t>(pos + static_cast<TPosition>(result.bytes)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            break;
        }
        if (got == 0)
            break;
        result.bytes += static_cast<std::size_t>(got);
    }
    return result;
}

TPosition CPlainFileSource::Size() const
{
    const TFileStatus status = StatusOfOpenFile(fd_);
    return status.Exists() ? status.size : -1;
}

TSourceIdentity CPlainFileSource::Identity() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return {};
    // The third field is true once no name links to the file any more; an fstat failure gives the
    // default identity.
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_nlink == 0, true};
}

std::time_t CPlainFileSource::LastChange() const
{
    const TFileStatus status = StatusOfOpenFile(fd_);
    return status.Exists() ? status.modified : 0;
}

TPosition CPlainFileSource::DataAtOrAfter(TPosition pos) const
{
    // SEEK_DATA moves the descriptor's offset, which no read here uses. For example, a 10 MiB file
    // with data only in its first 4 MiB, asked at 5 MiB, gets ENXIO and answers 10 MiB.
    const off_t data = ::lseek(fd_, static_cast<off_t>(pos), SEEK_DATA);
    if (data > pos)
        return data;
    if (data < 0 && errno == ENXIO)
        return std::max(pos, Size());  // only a hole from pos to the end of the file
    return pos;  // data at pos, or a file system that cannot tell
}

}  // namespace File
