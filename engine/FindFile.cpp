/*
 * Opens the search's byte source and passes size, reads and error text through to it; with no
 * source open these answer -1, EBADF or the plain errno text instead, and Failure() keeps why the
 * last Open failed.
 */
#include "FindFile.h"

namespace File {

bool CFindFile::Open(const std::wstring& path)
{
    TOpenedSource opened = OpenByteSource(path);
    source_ = std::move(opened.source);
    failure_ = std::move(opened.failure);
    return source_ != nullptr;
}

TPosition CFindFile::Size() const
{
    // A deleted file counts as gone (-1) even though the open source could still read it.
    if (!source_ || source_->Identity().removed)
        return -1;
    return source_->Size();
}

TReadResult CFindFile::ReadAt(TPosition filePos, unsigned char* buffer, std::size_t count) const
{
    if (!source_)
        return {0, EBADF};
    return source_->ReadAt(filePos, buffer, count);
}

std::wstring CFindFile::FailureText(int error) const
{
    return source_ ? source_->FailureText(error) : ErrorText(error);
}

}  // namespace File
