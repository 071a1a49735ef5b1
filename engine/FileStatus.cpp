/*
 * Reads the file system's status of a path or an open descriptor into a TFileStatus. Paths that
 * are ssh URLs go to the remote status instead. A failed call leaves only its errno set and every
 * other field at its default.
 */
#include "FileStatus.h"

#include "RemotePath.h"
#include "RemoteStatus.h"

#include "PathString.h"

#include <cerrno>
#include <sys/stat.h>

namespace File {

namespace {

EFileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return EFileKind::eRegular;
    if (S_ISDIR(mode))
        return EFileKind::eFolder;
    if (S_ISFIFO(mode))
        return EFileKind::eFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return EFileKind::eDevice;
    if (S_ISSOCK(mode))
        return EFileKind::eSocket;
    return EFileKind::eOther;
}

TFileStatus FromStat(int result, const struct stat& st)
{
    TFileStatus status;
    if (result != 0) {
        // errno is read at once, before any other call can change it.
        status.error = errno;
        return status;
    }
    status.kind = KindOf(st.st_mode);
    status.size = static_cast<TPosition>(st.st_size);
    status.modified = st.st_mtime;
    // A link count of zero is seen for an open file whose every name has been removed.
    status.unlinked = st.st_nlink == 0;
    status.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return status;
}

}  // namespace

TFileStatus StatusOf(const std::wstring& path)
{
    if (IsSshUrl(path))
        return RemoteStatusOf(path);
    // stat follows symbolic links, so a link to nothing fails here with an error.
    struct stat st {};
    const int result = ::stat(Qel::Ng::PathToBytes(path).c_str(), &st);
    return FromStat(result, st);
}

TFileStatus StatusOfOpenFile(int fd)
{
    struct stat st {};
    const int result = ::fstat(fd, &st);
    return FromStat(result, st);
}

bool EntryExists(const std::wstring& path)
{
    // Any error other than ENOENT, for example no permission, still counts as an entry that is
    // there.
    if (IsSshUrl(path))
        return RemoteStatusOf(path).error != ENOENT;
    struct stat st {};
    // lstat does not follow the last link, so a link to nothing counts as existing.
    return ::lstat(Qel::Ng::PathToBytes(path).c_str(), &st) == 0;
}

}  // namespace File
