#pragma once
// The gzip indexes of the files open now, shared by every source opened on the same unchanged
// file. Each reader, the monitor (every 50 ms), find and go to time open a source of their own;
// without this each would run the whole pass again. A file is the same while its device, inode,
// size, last change and last 8 bytes (a gzip file's CRC-32 and length) are: a file that grows or
// is replaced gets a new entry and a new pass. The most recently used entries are kept even with
// no source open on them (the monitor's sources live for one look), about 1 MiB per GiB of text
// each. Thread-safe.

#include "ByteSource.h"
#include "GzipIndex.h"

#include <memory>
#include <mutex>

namespace File {

// One file's index, made once by whichever source locks it first while it is missing.
struct TGzipIndexShare {
    std::mutex mutex;                         // held during the pass
    std::shared_ptr<const TGzipIndex> index;  // null until the pass has run to its end
};

// The entry of the file compressed is open on, for indexes with that checkpoint spacing; a
// private one when the file cannot be told apart from others (its identity is unknown).
std::shared_ptr<TGzipIndexShare> ShareGzipIndex(IByteSource& compressed, TPosition spacing);

}  // namespace File
