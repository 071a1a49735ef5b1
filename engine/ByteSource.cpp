#include "ByteSource.h"

#include "GzipSource.h"
#include "PathString.h"
#include "PlainFileSource.h"

#include <sys/stat.h>
#include <system_error>

namespace File {

std::wstring ErrorText(int error)
{
    return Qel::Ng::PathFromBytes(std::generic_category().message(error));
}

TOpenedSource OpenByteSource(const std::wstring& path)
{
    TOpenedSource opened = CPlainFileSource::Open(path);
    if (opened.source && CGzipSource::IsGzip(*opened.source))
        opened.source = std::make_unique<CGzipSource>(std::move(opened.source));
    return opened;
}

bool SourceIsAt(const IByteSource& source, const std::wstring& path)
{
    const TSourceIdentity open = source.Identity();
    if (!open.known || open.removed)
        return false;
    struct stat named {};
    if (::stat(Qel::Ng::PathToBytes(path).c_str(), &named) != 0)
        return false;
    return open.device == static_cast<uint64_t>(named.st_dev) && open.inode == static_cast<uint64_t>(named.st_ino);
}

}  // namespace File
