#pragma once
// Which decoding a file asks for by its first bytes: a UTF-16 byte-order mark (FF FE little
// endian, FE FF big endian) makes the automatic decoding (eUtf8) UTF-16 of that order. Any other
// decoding, and a file without a mark (UTF-16 without one included), stay as asked. Reads two
// bytes through the byte source and nothing more.

#include "ByteSource.h"
#include "LineText.h"

#include <string>

namespace File {

// The decoding of the file at path for the decoding asked for; as asked when it cannot be read.
ETextEncoding EncodingByMark(const std::wstring& path, ETextEncoding asked);
// The same for the file's first bytes (fewer than two: no mark).
ETextEncoding EncodingByMark(const unsigned char* first, std::size_t count, ETextEncoding asked);

}  // namespace File
