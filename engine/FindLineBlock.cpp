/*
 * Widens a raw search block to whole lines in bytes_: Assemble looks back from the block's start
 * for the last line end (FindHeadStart), reads that head, copies the block after it, then reads on
 * to the end of its last line (AppendTail). Both looks go at most kLongestLinePart bytes, first
 * 4096 then 256 KiB at a time. The buffer keeps kFindBlockPadding spare bytes past its data for
 * the kernels; on false, lastReadError_ holds the failed read's errno, 0 when a read only came
 * back short.
 */
#include "FindLineBlock.h"

#include "EndOfLineScan.h"
#include "FindFile.h"
#include "FindKernel.h"
#include "TestHooks.h"

#include <algorithm>
#include <cstring>

namespace File {

namespace {

// Most lines are short: the first look around a block reads this much, later ones more.
constexpr std::size_t kFirstLook = 4096;
constexpr std::size_t kLaterLook = 256 * 1024;

}  // namespace

bool CFindLineBlock::ReadInto(const CFindFile& file, TPosition filePos, std::size_t count, std::size_t at,
                              std::size_t& got)
{
    // Grown only when too small, and then with the padding the kernels may read past the data.
    if (bytes_.size() < at + count) {
        TestHooks::BeforeBufferAllocation();
        bytes_.resize(at + count + FindKernel::kFindBlockPadding);
    }
    const TReadResult result = file.ReadAt(filePos, bytes_.data() + at, count);
    got = result.bytes;
    // A short read that is Ok (the end of the file) still returns true; the caller compares got
    // with count.
    if (!result.Ok()) {
        lastReadError_ = result.error;
        return false;
    }
    return true;
}

bool CFindLineBlock::FindHeadStart(const CFindFile& file, TPosition blockStart, TPosition& headStart)
{
    TPosition pos = blockStart;
    std::size_t look = kFirstLook;
    // Stops at the file's start or kLongestLinePart bytes back, so a longer line's head is cut
    // there.
    while (pos > 0 && static_cast<std::size_t>(blockStart - pos) < kLongestLinePart) {
        // E.g. blockStart 512000 on the first look: min(4096, 512000, kLongestLinePart) reads
        // [507904, 512000).
        const std::size_t count = static_cast<std::size_t>(std::min<TPosition>(
            {static_cast<TPosition>(look), pos,
             static_cast<TPosition>(kLongestLinePart - static_cast<std::size_t>(blockStart - pos))}));
        if (chunk_.size() < count)
            chunk_.resize(count);
        const TReadResult result = file.ReadAt(pos - static_cast<TPosition>(count), chunk_.data(), count);
        if (!result.Ok() || result.bytes != count) {
            lastReadError_ = result.error;
            return false;
        }
        // count means no line end in the chunk. E.g. one at index 4000 of the chunk read from
        // 507904 gives headStart 511905.
        const std::size_t last = FindLastEndOfLineByte(chunk_.data(), count);
        if (last != count) {
            headStart = pos - static_cast<TPosition>(count) + static_cast<TPosition>(last) + 1;
            return true;
        }
        pos -= static_cast<TPosition>(count);
        look = kLaterLook;
    }
    // No line end found: the head starts at the file's start or at the limit.
    headStart = pos;
    return true;
}

bool CFindLineBlock::AppendTail(const CFindFile& file, TPosition end)
{
    std::size_t look = kFirstLook;
    std::size_t tail = 0;
    while (tail < kLongestLinePart) {
        const std::size_t count = std::min(look, kLongestLinePart - tail);
        std::size_t got = 0;
        if (!ReadInto(file, end + static_cast<TPosition>(tail), count, size_, got))
            return false;
        const std::size_t lineEnd = FindEndOfLineByte(bytes_.data() + size_, got);
        // The line-end byte itself is left out of size_.
        size_ += std::min(lineEnd, got);
        tail += got;
        if (lineEnd < got || got < count)
            return true;  // the line ends, or the file does
        look = kLaterLook;
    }
    return true;
}

bool CFindLineBlock::Assemble(const CFindFile& file, TPosition blockStart, const unsigned char* block,
                              std::size_t count)
{
    // Cleared so that false reports only this call's error.
    lastReadError_ = 0;
    TPosition headStart = blockStart;
    if (!FindHeadStart(file, blockStart, headStart))
        return false;
    blockOffset_ = static_cast<std::size_t>(blockStart - headStart);
    size_ = 0;
    std::size_t got = 0;
    // A short head read means the file changed under the search.
    if (blockOffset_ > 0 && (!ReadInto(file, headStart, blockOffset_, 0, got) || got != blockOffset_))
        return false;
    if (bytes_.size() < blockOffset_ + count) {
        TestHooks::BeforeBufferAllocation();
        bytes_.resize(blockOffset_ + count + FindKernel::kFindBlockPadding);
    }
    if (count > 0)  // an empty file's block may have no bytes at all
        std::memcpy(bytes_.data() + blockOffset_, block, count);
    size_ = blockOffset_ + count;
    // The tail starts at the byte right after the raw block.
    return AppendTail(file, blockStart + static_cast<TPosition>(count));
}

}  // namespace File
