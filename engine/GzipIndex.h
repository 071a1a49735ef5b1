#pragma once
// The one pass over a gzip file that reading it at any position needs: it inflates the whole file
// once, learns the length of its text, and about every `spacing` bytes of text keeps a checkpoint
// from which inflating can start again (zlib's zran method: the input position down to the bit at
// a deflate block's start, and the 32 KiB of text before it that the next blocks may copy from).
// Several gzip members (files concatenated with `gzip -c a >> f.gz`) make one text.
//
// Where the text ends: after the last member, at the end of the file or where only zeros follow
// (a file its writer preallocated). A cut file, a broken block, a failed check, a read error or
// other bytes after a member end it too, as damage: the text is then what was inflated before
// the fault, and the index says so in a sentence for the user.
//
// Memory: 32 KiB per checkpoint, so 1.6 MiB per GiB of text at 20 MiB spacing, and one more near
// the end of the text.

#include "ByteSource.h"
#include "CompressedPassShare.h"
#include "CompressedSource.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace File {

// The first bytes of every gzip member.
inline constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};

// inflateInit2's window bits for deflate data in gzip framing (header and checked trailer).
constexpr int kGzipFramedWindowBits = 15 + 16;

struct TGzipCheckpoint {
    TPosition text = 0;   // position in the text
    TPosition input = 0;  // the first whole byte of compressed input not yet used
    int bits = 0;         // bits of the byte before `input` not yet used (0-7)
    // true: `input` is the start of a gzip member's header; false: a deflate block starts there
    // and `window` holds the text before it.
    bool memberStart = false;
    std::vector<unsigned char> window;  // at most 32 KiB
};

struct TGzipIndex : TPassResult {
    std::vector<TGzipCheckpoint> checkpoints;  // ascending by text; the first at the file's start
};

// The index of the gzip file `compressed` holds, or nullopt when *stop (may be null) became true
// first. Progress is told about every MiB of input.
std::optional<TGzipIndex> IndexGzip(IByteSource& compressed, TPosition spacing, const TPassProgress& progress,
                                    const std::atomic<bool>* stop);

}  // namespace File
