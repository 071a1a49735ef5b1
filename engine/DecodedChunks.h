#pragma once
// The few most recently used chunks of a decompressed text, each `chunkBytes` long and starting
// at a multiple of it, so that reading forward in small pieces, or backward in 8000-byte steps
// as the backward reader does, decompresses each chunk once rather than once per read. The
// least recently used chunk makes room. Not thread-safe: its owner locks.

#include "ByteSource.h"

#include <cstdint>
#include <vector>

namespace File {

class CDecodedChunks {
public:
    CDecodedChunks(std::size_t chunkBytes, std::size_t chunkCount);

    std::size_t ChunkBytes() const { return chunkBytes_; }
    // The chunk with that number, or null when it is not kept.
    const std::vector<unsigned char>* Find(TPosition chunk);
    // Room for the chunk with that number (its old slot, or the least recently used one); the caller fills
    // it (resize then write) or calls Forget when it could not.
    std::vector<unsigned char>& Make(TPosition chunk);
    void Forget(TPosition chunk);

private:
    struct TSlot {
        TPosition chunk = -1;
        uint64_t used = 0;
        std::vector<unsigned char> bytes;
    };
    const std::size_t chunkBytes_;
    std::vector<TSlot> slots_;
    uint64_t clock_ = 0;
};

}  // namespace File
