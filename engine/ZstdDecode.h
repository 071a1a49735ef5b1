#pragma once
// The text of a .zst file, decoded start to end with libzstd (TStreamDecoder, StreamDecoder.h);
// several frames one after another (`zstd -c b >> a.zst`) make one text, and skippable frames
// (as pzstd writes) are passed over.

#include "StreamDecoder.h"

namespace File {

// The first bytes of every zstd frame (0xFD2FB528, little-endian).
inline constexpr unsigned char kZstdMagic[] = {0x28, 0xB5, 0x2F, 0xFD};

TDecodeEnd DecodeZstd(IByteSource& compressed, const TTextSink& sink, const TPassProgress& progress,
                      const std::atomic<bool>* stop);

}  // namespace File
