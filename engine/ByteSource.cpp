/*
 * Opens files as byte sources. The path picks SFTP or the plain file, and a gzip, xz or zstd file,
 * told by its magic bytes, is then wrapped in a source of its decompressed text. Also words error
 * numbers, and checks whether a path still names the file a source was opened on.
 */
#include "ByteSource.h"

#include "DecodedCopySource.h"
#include "GzipSource.h"
#include "PathString.h"
#include "PlainFileSource.h"
#include "FileStatus.h"
#include "RemotePath.h"
#include "SftpSource.h"
#include "XzDecode.h"
#include "ZstdDecode.h"

#include <algorithm>
#include <span>

#include <sys/stat.h>
#include <system_error>

namespace File {

namespace {

// The copies' variants in the pass share (gzip's is its checkpoint spacing, always positive).
constexpr TPosition kXzCopy = -1;
// The two negative variants keep xz and zstd copies apart from each other and from gzip in the
// keys SharePass compares.
constexpr TPosition kZstdCopy = -2;

// The source of the text a compressed file holds, told by its first bytes; else the file itself.
std::unique_ptr<IByteSource> SourceOfItsText(std::unique_ptr<IByteSource> file)
{
    unsigned char head[8] = {};
    // A file shorter than a magic fails that comparison, because read.bytes is checked before the
    // bytes are compared.
    const TReadResult read = file->ReadAt(0, head, sizeof head);
    auto startsWith = [&](std::span<const unsigned char> magic) {
        return read.bytes >= magic.size() && std::equal(magic.begin(), magic.end(), head);
    };
    if (startsWith(kGzipMagic))
        return std::make_unique<CGzipSource>(std::move(file));
    if (startsWith(kXzMagic))
        return std::make_unique<CDecodedCopySource>(std::move(file), DecodeXz, kXzCopy);
    if (startsWith(kZstdMagic))
        return std::make_unique<CDecodedCopySource>(std::move(file), DecodeZstd, kZstdCopy);
    return file;
}

}  // namespace

std::wstring ErrorText(int error)
{
    return Qel::Ng::PathFromBytes(std::generic_category().message(error));
}

TOpenedSource OpenByteSource(const std::wstring& path)
{
    // A failed open returns with a null source and its failure filled, and is never wrapped.
    TOpenedSource opened = IsSshUrl(path) ? CSftpSource::Open(path) : CPlainFileSource::Open(path);
    if (opened.source)
        opened.source = SourceOfItsText(std::move(opened.source));
    return opened;
}

bool SourceIsAt(const IByteSource& source, const std::wstring& path)
{
    const TSourceIdentity open = source.Identity();
    // A source that cannot be asked, or whose file has lost every name, never matches.
    if (!open.known || open.removed)
        return false;
    if (IsSshUrl(path)) {
        const TFileStatus named = StatusOf(path);
        return named.Exists() && open.device == named.identity.device && open.inode == named.identity.inode;
    }
    // A local path is compared by device and inode, so a new file put in place at the path no
    // longer matches, while another hard link to the same file does.
    struct stat named {};
    if (::stat(Qel::Ng::PathToBytes(path).c_str(), &named) != 0)
        return false;
    return open.device == static_cast<uint64_t>(named.st_dev) && open.inode == static_cast<uint64_t>(named.st_ino);
}

}  // namespace File
