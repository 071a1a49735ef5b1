#pragma once
// A search block widened to whole lines, for the regular-expression search: the block as read,
// after the part of its first line that lies before it and before the part of its last line that
// lies after it, both read from the file. Matches that start in the block then see their whole
// line (^, $ and \b decide by it), and the blocks themselves need not overlap. A line is a
// longest run of bytes without CR or LF. A line longer than kLongestLinePart on one side of the
// block is cut there, which keeps the memory bounded: a match on such a line is found only when
// it starts within that distance of the block, with the line seen from there.

#include "LineFile.h"

#include <cstddef>
#include <vector>

namespace File {

class CFindFile;

class CFindLineBlock {
public:
    static constexpr std::size_t kLongestLinePart = 8 * 1024 * 1024;

    // The lines around file[blockStart, blockStart + count), whose bytes `block` holds. False when
    // the file could not give the bytes around it: LastReadError() holds the errno, 0 when the file
    // shrank.
    bool Assemble(const CFindFile& file, TPosition blockStart, const unsigned char* block, std::size_t count);
    int LastReadError() const { return lastReadError_; }

    // Readable for FindKernel::kFindBlockPadding bytes past Size(), as the plain kernels need.
    const unsigned char* Data() const { return bytes_.data(); }
    std::size_t Size() const { return size_; }
    // Where the block itself lies in Data().
    std::size_t BlockOffset() const { return blockOffset_; }

private:
    // The file position where the first line of the block starts, at most kLongestLinePart before.
    bool FindHeadStart(const CFindFile& file, TPosition blockStart, TPosition& headStart);
    // Appends the rest of the last line after `end`, up to kLongestLinePart bytes.
    bool AppendTail(const CFindFile& file, TPosition end);
    bool ReadInto(const CFindFile& file, TPosition filePos, std::size_t count, std::size_t at, std::size_t& got);

    std::vector<unsigned char> bytes_;
    std::vector<unsigned char> chunk_;  // the head's search, backward
    std::size_t size_ = 0;
    std::size_t blockOffset_ = 0;
    int lastReadError_ = 0;
};

}  // namespace File
