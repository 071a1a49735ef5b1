/*
 * Holds a fixed set of slots, each with a chunk number, a tick of a shared counter and its bytes.
 * Find and Make stamp a slot with the next tick, so the slot with the smallest tick is the least
 * recently used, and Make takes it for a chunk that is not kept.
 */
#include "DecodedChunks.h"

#include <algorithm>

namespace File {

CDecodedChunks::CDecodedChunks(std::size_t chunkBytes, std::size_t chunkCount)
    : chunkBytes_(std::max<std::size_t>(chunkBytes, 1)), slots_(std::max<std::size_t>(chunkCount, 1))
{
}

const std::vector<unsigned char>* CDecodedChunks::Find(TPosition chunk)
{
    for (TSlot& slot : slots_) {
        if (slot.chunk == chunk) {
            slot.used = ++clock_;
            return &slot.bytes;
        }
    }
    return nullptr;
}

std::vector<unsigned char>& CDecodedChunks::Make(TPosition chunk)
{
    auto same = std::find_if(slots_.begin(), slots_.end(), [&](const TSlot& slot) { return slot.chunk == chunk; });
    // Unused or forgotten slots have tick 0 and are taken first.
    TSlot& slot = same != slots_.end() ? *same
                                       : *std::min_element(slots_.begin(), slots_.end(), [](const TSlot& a, const TSlot& b) {
                                             return a.used < b.used;
                                         });
    slot.chunk = chunk;
    slot.used = ++clock_;
    slot.bytes.clear();
    return slot.bytes;
}

void CDecodedChunks::Forget(TPosition chunk)
{
    for (TSlot& slot : slots_) {
        if (slot.chunk == chunk) {
            slot.chunk = -1;
            slot.used = 0;
        }
    }
}

}  // namespace File
