#pragma once
// The text of an .xz file, decoded start to end with liblzma (TStreamDecoder, StreamDecoder.h);
// several streams one after another (`xz -c b >> a.xz`) make one text.

#include "StreamDecoder.h"

namespace File {

// The first bytes of every .xz stream.
inline constexpr unsigned char kXzMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};

TDecodeEnd DecodeXz(IByteSource& compressed, const TTextSink& sink, const TPassProgress& progress,
                    const std::atomic<bool>* stop);

}  // namespace File
