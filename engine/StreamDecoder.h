#pragma once
// A compressed format decoded start to end in one stream, for the formats whose text is kept as
// a decompressed copy (DecodedCopySource.h): the decoder hands the text to a sink in order, tells
// progress about every MiB of compressed input, passes from one part (stream, frame) to the next
// through WhatFollows (CompressedEnd.h), and says how the text ended.

#include "ByteSource.h"
#include "CompressedSource.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace File {

// Takes the next bytes of text; false stops the decoding (the sink notes why).
using TTextSink = std::function<bool(const unsigned char* bytes, std::size_t count)>;

struct TDecodeEnd {
    TPosition length = 0;  // bytes of text handed to the sink
    std::wstring damage;   // empty when the whole file decoded (or the sink stopped it)
    bool stopped = false;  // by *stop or by the sink
};

using TStreamDecoder = std::function<TDecodeEnd(IByteSource& compressed, const TTextSink& sink,
                                                const TPassProgress& progress, const std::atomic<bool>* stop)>;

// Reads the compressed file from its start in pieces, telling progress about every MiB and asking
// stop, for the decoders' loops.
class CCompressedInput {
public:
    CCompressedInput(IByteSource& compressed, const TPassProgress& progress, const std::atomic<bool>* stop);
    // The next piece; empty at the end of the file. False when stopped or on a read error: the
    // decoder then ends with Failure.
    bool Next(const unsigned char*& bytes, std::size_t& count);
    // The file position after the pieces handed out.
    TPosition Position() const { return pos_; }
    // How a decoding that has handed out text bytes ends after Next returned false.
    TDecodeEnd Failure(TPosition text) const;

private:
    IByteSource& compressed_;
    const TPassProgress& progress_;
    const std::atomic<bool>* stop_;
    std::vector<unsigned char> buffer_;
    TPosition total_ = 0;
    TPosition pos_ = 0;
    TPosition toldAt_ = -1;
    int error_ = 0;
    bool stopped_ = false;
};

}  // namespace File
