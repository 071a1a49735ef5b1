/*
 * Decompresses xz data with liblzma and hands the output to a sink in chunks of up to 256 KiB,
 * counting the bytes handed on. A file may hold several xz streams one after another. CXzStream
 * owns the decoder and restarts it on the input it has not yet used. After each stream end,
 * DecodeXz asks what follows before starting again. Failures end the pass with a sentence for the
 * user in end.damage.
 */
#include "XzDecode.h"

#include "CompressedEnd.h"

#include <lzma.h>
#include <vector>

namespace File {

namespace {

constexpr std::size_t kXzOutputBytes = 256 * 1024;

class CXzStream {
public:
    ~CXzStream() { lzma_end(&stream_); }
    // A decoder for the next stream; the input not yet used stays.
    bool Start()
    {
        // Resetting the stream clears its input pointers, so the bytes after a finished stream are
        // saved and given to the next decoder; with no flags, the decoder stops at the end of one
        // stream.
        const uint8_t* in = stream_.next_in;
        const std::size_t left = stream_.avail_in;
        lzma_end(&stream_);
        stream_ = LZMA_STREAM_INIT;
        stream_.next_in = in;
        stream_.avail_in = left;
        return lzma_stream_decoder(&stream_, UINT64_MAX, 0) == LZMA_OK;
    }
    lzma_stream& operator*() { return stream_; }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

TDecodeEnd DecodeXz(IByteSource& compressed, const TTextSink& sink, const TPassProgress& progress,
                    const std::atomic<bool>* stop)
{
    TDecodeEnd end;
    CCompressedInput input(compressed, progress, stop);
    CXzStream xz;
    lzma_stream& stream = *xz;
    if (!xz.Start()) {
        end.damage = NoMemoryText();
        return end;
    }
    std::vector<unsigned char> output(kXzOutputBytes);
    bool inputEnded = false;
    for (;;) {
        if (stream.avail_in == 0 && !inputEnded) {
            const unsigned char* bytes = nullptr;
            std::size_t count = 0;
            if (!input.Next(bytes, count))
                return input.Failure(end.length);
            stream.next_in = bytes;
            stream.avail_in = count;
            // An empty read means the input is exhausted, and from then on the decoder is told to
            // finish.
            inputEnded = count == 0;
        }
        stream.next_out = output.data();
        stream.avail_out = output.size();
        const lzma_ret status = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        const std::size_t produced = output.size() - stream.avail_out;
        if (produced > 0) {
            if (!sink(output.data(), produced)) {
                end.stopped = true;
                return end;
            }
            end.length += static_cast<TPosition>(produced);
        }
        if (status == LZMA_OK)
            continue;
        if (status == LZMA_STREAM_END) {
            // The offset just past the finished stream is the input position less the bytes not
            // yet consumed.
            const TAfterPart after = WhatFollows(compressed, input.Position() - static_cast<TPosition>(stream.avail_in), kXzMagic);
            if (after.kind != EAfterPart::eAnotherPart) {
                end.damage = AfterPartText(after, end.length);
                return end;
            }
            if (!xz.Start()) {
                end.damage = NoMemoryText();
                return end;
            }
            continue;
        }
        if (status == LZMA_BUF_ERROR)  // no progress possible: the file ended inside a stream
            end.damage = CutText(end.length);
        else if (status == LZMA_MEM_ERROR || status == LZMA_MEMLIMIT_ERROR)
            end.damage = NoMemoryText();
        else
            end.damage = DamagedText(end.length);
        return end;
    }
}

}  // namespace File
