#pragma once
// What the one pass over a compressed file found (a gzip index, a decompressed copy), shared by
// every source opened on the same unchanged file. Each reader, the monitor (every 50 ms), find and go to time open a source of their own;
// without this each would run the whole pass again. A file is the same while its device, inode,
// size, last change and last 8 bytes (a gzip file's CRC-32 and length) are: a file that grows or
// is replaced gets a new entry and a new pass. The most recently used entries are kept even with
// no source open on them (the monitor's sources live for one look). Thread-safe.

#include "ByteSource.h"

#include <memory>
#include <mutex>
#include <string>

namespace File {

// What every pass finds; each format adds what its reads need.
struct TPassResult {
    virtual ~TPassResult() = default;
    TPosition length = 0;  // bytes of readable text
    std::wstring damage;   // empty when the whole file decompressed; else why the text ends early
};

// One file's result, made once by whichever source locks it first while it is missing.
struct TPassShare {
    std::mutex mutex;                            // held during the pass
    std::shared_ptr<const TPassResult> result;  // null until a pass has run to its end
};

// The entry of the file compressed is open on, for passes of that variant (a format and its
// settings); a private one when the file cannot be told apart from others.
std::shared_ptr<TPassShare> SharePass(IByteSource& compressed, TPosition variant);

}  // namespace File
