#pragma once
// The first bytes of a compressed file's text, decoded from its start without the pass (which
// takes the whole file): what the screen shows while the pass runs. It is bounded, so it costs
// a few milliseconds whatever the size of the file, and it is read as a file of its own through
// a source that holds it in memory.

#include "ByteSource.h"

#include <cstddef>
#include <memory>
#include <string>

namespace File {

// Up to maxBytes of the text of the gzip, xz or zstd file at path (told by its first bytes);
// empty when the path is no such file or its start cannot be decoded.
std::string ReadCompressedHead(const std::wstring& path, std::size_t maxBytes);

// A source of the given bytes, of their size, that never changes.
std::unique_ptr<IByteSource> MemorySource(std::shared_ptr<const std::string> bytes);

}  // namespace File
