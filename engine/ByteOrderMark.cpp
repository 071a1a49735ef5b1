/*
 * Lets a UTF-16 byte-order mark override the automatic decoding. The path overload opens the file
 * through OpenByteSource, reads its first two bytes and hands them to the byte overload.
 */
#include "ByteOrderMark.h"

namespace File {

ETextEncoding EncodingByMark(const unsigned char* first, std::size_t count, ETextEncoding asked)
{
    // Only eUtf8 can change; an empty or one-byte file keeps it.
    if (asked != ETextEncoding::eUtf8 || count < 2)
        return asked;
    if (first[0] == 0xFF && first[1] == 0xFE)
        return ETextEncoding::eUtf16Le;
    if (first[0] == 0xFE && first[1] == 0xFF)
        return ETextEncoding::eUtf16Be;
    return asked;
}

ETextEncoding EncodingByMark(const std::wstring& path, ETextEncoding asked)
{
    if (asked != ETextEncoding::eUtf8)
        return asked;
    const TOpenedSource opened = OpenByteSource(path);
    if (!opened.source)
        return asked;
    unsigned char first[2] = {};
    // read.bytes is passed on rather than 2, so a failed or short read counts as no mark.
    const TReadResult read = opened.source->ReadAt(0, first, sizeof first);
    return EncodingByMark(first, read.bytes, asked);
}

}  // namespace File
