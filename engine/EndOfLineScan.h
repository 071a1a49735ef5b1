#pragma once
// The raw scans for the bytes that end lines (CR and LF), shared by the line reading and by the
// screens that judge blocks of lines before they are decoded.

#include <cstddef>

namespace File {

// Index of the first CR or LF in [p, p + n), or n.
std::size_t FindEndOfLineByte(const unsigned char* p, std::size_t n);
// Index of the last CR or LF in [p, p + n), or n when there is none.
std::size_t FindLastEndOfLineByte(const unsigned char* p, std::size_t n);

}  // namespace File
