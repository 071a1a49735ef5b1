#pragma once
// The two loops that every line read spends its time in: finding the line's end of line, and
// turning its ASCII bytes into slots (LineText.h). One implementation per instruction set (SSE2,
// AVX2), chosen once at run time; each gives exactly the answers of the plain loops in
// TextKernel.cpp, which the tests compare them with.

#include <cstddef>

namespace File::TextKernel {

// Index of the first CR or LF in [p, p + n), or n.
std::size_t FindEndOfLine(const unsigned char* p, std::size_t n);

// How ASCII bytes become slots:
//   eEveryByte    printable ASCII as itself, every other byte (TAB and 0x80 up too) a middle dot;
//                 all n bytes are done.
//   eAsciiRun     printable ASCII and TAB as themselves, other bytes below 0x80 a middle dot; the
//                 run ends at the first byte from 0x80 up, which the caller decodes.
enum class ERule { eEveryByte, eAsciiRun };

// Writes the slots of p[0, k) to out[0, k) and returns k: n for eEveryByte, for eAsciiRun the
// index of the first byte from 0x80 up (n when there is none). Slots out[k, n) may be written
// too, with values of no meaning.
std::size_t AsciiSlots(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule);

// UTF-8 text of the scripts below U+10000 (Latin, Greek, Cyrillic, CJK and most others), a block
// of 16 bytes at a time: decodes blocks from p on while each holds only ASCII and whole valid two-
// and three-byte sequences (a sequence that a block's end cuts is left for the next block; the
// three-byte leads E0 and ED, whose second bytes have ranges of their own, end the blocks), and
// returns the bytes decoded, a whole number of characters. Their slots are those of LineText.h (an
// ASCII byte as eAsciiRun makes it); slots up to out[n - 2] may be written. Blocks end before the
// last byte (the last two when they hold a three-byte lead), which is only looked at. 0 when the first block holds anything else, or where
// the processor lacks AVX2: the caller decodes byte by byte there.
std::size_t Utf8BlockSlots(const unsigned char* p, std::size_t n, wchar_t* out);

// Each implementation on its own, for the tests (and the AVX2 one takes the SSE2 one's for
// pieces shorter than its vectors). Avx2 only where the processor has it (HasAvx2).
std::size_t FindEndOfLineScalar(const unsigned char* p, std::size_t n);
std::size_t AsciiSlotsScalar(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule);
#if defined(__SSE2__)
std::size_t FindEndOfLineSse2(const unsigned char* p, std::size_t n);
std::size_t AsciiSlotsSse2(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule);
std::size_t FindEndOfLineAvx2(const unsigned char* p, std::size_t n);
std::size_t AsciiSlotsAvx2(const unsigned char* p, std::size_t n, wchar_t* out, ERule rule);
std::size_t Utf8BlockSlotsAvx2(const unsigned char* p, std::size_t n, wchar_t* out);
#endif
bool HasAvx2();

}  // namespace File::TextKernel
