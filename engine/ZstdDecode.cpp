/*
 * Decodes a zstd stream chunk by chunk: CCompressedInput hands over compressed bytes, one
 * ZSTD_DStream turns them into text, and each output buffer goes to the sink while end.length
 * counts the text bytes passed on. When a frame ends, the bytes after it decide whether decoding
 * goes on (another frame, or a skippable one that libzstd passes over) or stops with
 * AfterPartText. A library error, a sink that refuses, or input that ends inside a frame each end
 * the loop with their own TDecodeEnd.
 */
#include "ZstdDecode.h"

#include "CompressedEnd.h"

#include <memory>
#include <vector>
#include <zstd.h>
#include <zstd_errors.h>

namespace File {

namespace {

// A skippable frame starts with 0x184D2A50 to 0x184D2A5F, little-endian.
bool SkippableFrameAt(IByteSource& compressed, TPosition pos)
{
    unsigned char magic[4] = {};
    const TReadResult read = compressed.ReadAt(pos, magic, 4);
    // The mask on magic[0] accepts all sixteen first bytes 0x50 to 0x5F; a read of fewer than 4
    // bytes (near the file's end) counts as no skippable frame.
    return read.bytes == 4 && (magic[0] & 0xF0) == 0x50 && magic[1] == 0x2A && magic[2] == 0x4D && magic[3] == 0x18;
}

// Deleter that lets the unique_ptr free the stream on every one of the function's returns.
struct TFreeDStream {
    void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};

}  // namespace

TDecodeEnd DecodeZstd(IByteSource& compressed, const TTextSink& sink, const TPassProgress& progress,
                      const std::atomic<bool>* stop)
{
    TDecodeEnd end;
    CCompressedInput input(compressed, progress, stop);
    const std::unique_ptr<ZSTD_DStream, TFreeDStream> stream(ZSTD_createDStream());
    if (!stream || ZSTD_isError(ZSTD_initDStream(stream.get()))) {
        end.damage = NoMemoryText();
        return end;
    }
    // One buffer of the size libzstd suggests for output, reused for every call.
    std::vector<unsigned char> output(ZSTD_DStreamOutSize());
    ZSTD_inBuffer in{nullptr, 0, 0};
    bool inputEnded = false;
    for (;;) {
        // New input is fetched only once the previous chunk is fully consumed; after the input
        // ends, the loop keeps calling with an empty chunk so the decoder can flush what it still
        // holds.
        if (in.pos == in.size && !inputEnded) {
            const unsigned char* bytes = nullptr;
            std::size_t count = 0;
            if (!input.Next(bytes, count))
                return input.Failure(end.length);
            in = {bytes, count, 0};
            // A chunk of zero bytes marks the end of the compressed input.
            inputEnded = count == 0;
        }
        ZSTD_outBuffer out{output.data(), output.size(), 0};
        const std::size_t status = ZSTD_decompressStream(stream.get(), &out, &in);
        // Text is handed on before the error check, so text decoded ahead of damage still reaches
        // the sink and is counted in end.length.
        if (out.pos > 0) {
            if (!sink(output.data(), out.pos)) {
                end.stopped = true;
                return end;
            }
            end.length += static_cast<TPosition>(out.pos);
        }
        if (ZSTD_isError(status)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(status);
            end.damage = code == ZSTD_error_checksum_wrong   ? CheckFailedText(end.length)
                         : code == ZSTD_error_memory_allocation ? NoMemoryText()
                                                                : DamagedText(end.length);
            return end;
        }
        if (status == 0) {  // a frame ended and all its text is out
            // The bytes of the current chunk not yet consumed are subtracted from the input's
            // position to find the byte after the ended frame: position 1000 with 30 of 100 bytes
            // unread gives 970.
            const TPosition next = input.Position() - static_cast<TPosition>(in.size - in.pos);
            const TAfterPart after = WhatFollows(compressed, next, kZstdMagic);
            if (after.kind == EAfterPart::eAnotherPart ||
                (after.kind == EAfterPart::eOtherData && SkippableFrameAt(compressed, next)))
                continue;
            end.damage = AfterPartText(after, end.length);
            return end;
        }
        // Input used up and no text produced means the decoder waits for bytes that will never
        // come.
        if (inputEnded && in.pos == in.size && out.pos == 0) {  // the file ended inside a frame
            end.damage = CutText(end.length);
            return end;
        }
    }
}

}  // namespace File
