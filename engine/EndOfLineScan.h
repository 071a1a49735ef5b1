#pragma once
// The raw scans for the bytes that end lines (CR and LF), shared by the line reading and by the
// screens that judge blocks of lines before they are decoded; and the two questions of the line
// rule that need the bytes around a position, for every reader of raw bytes, so that all of them
// split lines alike. Line ends: CR CR LF, CR LF, a lone CR, a lone LF; in UTF-16 the same forms
// of CR and LF units, found only at unit boundaries (a 0x0A byte inside another unit ends nothing).

#include <cstddef>
#include <cstdint>

namespace File {

// Index of the first CR or LF in [p, p + n), or n.
std::size_t FindEndOfLineByte(const unsigned char* p, std::size_t n);
// Index of the last CR or LF in [p, p + n), or n when there is none.
std::size_t FindLastEndOfLineByte(const unsigned char* p, std::size_t n);

// Index of the first CR or LF unit among the whole units of [p, p + n) (p at a unit boundary),
// or n; units in the given byte order.
std::size_t FindEndOfLineUnit(const unsigned char* p, std::size_t n, bool bigEndian);
// Index of the last CR or LF unit among the whole units of [p, p + n), or n when there is none.
std::size_t FindLastEndOfLineUnit(const unsigned char* p, std::size_t n, bool bigEndian);

// In both, byteAt(pos) gives the byte at pos (0 to 255), or -1 where the bytes end; it is asked
// only for the bytes the answer needs.

// The length (1, 2 or 3) of the end of line whose first byte, at pos, is a CR or an LF.
template <class TByteAt>
int EndOfLineLengthAt(int64_t pos, TByteAt&& byteAt, int step = 1)
{
    if (byteAt(pos) == '\n')
        return step;
    // A CR: the bytes after it decide.
    const int next = byteAt(pos + step);
    if (next == '\n')
        return 2 * step;
    if (next == '\r' && byteAt(pos + 2 * step) == '\n')
        return 3 * step;
    return step;
}

// Whether a line starts at pos: the start of the bytes, or just after a whole end of line (an end
// of line split by pos, like the LF of CR LF, does not count).
// An end of line always ends in its LF or in a lone CR, so a line starts after an LF, and after a
// CR unless that CR is joined to the bytes at pos: CR|LF, or CR|CR LF (the first CR then starts a
// CR CR LF, whatever comes before it, since a CR CR pair only ever ends in an LF).
template <class TByteAt>
bool IsLineStartAt(int64_t pos, TByteAt&& byteAt, int step = 1)
{
    if (pos <= 0)
        return true;
    const int before = byteAt(pos - step);
    if (before == '\n')
        return true;
    if (before != '\r')
        return false;
    const int at = byteAt(pos);
    if (at == '\n')
        return false;
    return !(at == '\r' && byteAt(pos + step) == '\n');
}

}  // namespace File
