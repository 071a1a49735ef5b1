#pragma once
// Writes deterministic, realistic trace files of an exact size for the benchmarks: time-stamped
// lines of 40 to 300 characters, a few lines of 20000 characters, lines that are only a time
// stamp, TABs, non-ASCII bytes, LF and CR LF mixed. The same size and seed give the same bytes.
// Needles are texts planted near chosen fractions of the file for the search benchmarks.

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

// The generated text never holds '#' or '~': a needle with one of them occurs only where it was
// planted, also when searched ignoring case. A needle must not hold CR or LF.
struct TTraceNeedle {
    std::string text;
    double fraction = 0.5;  // 0..1 of the file size
};

// Where a needle landed: the line holding byte fraction x size, or an earlier line of the same
// 1 MiB block when that byte lies in the block's last few hundred bytes.
struct TNeedlePlace {
    uint64_t lineStart = 0;  // file position of the first byte of the needle's line
    uint64_t lineEnd = 0;    // file position just after the line's end of line
    uint64_t textPos = 0;    // file position of the needle's first byte
};

// Writes the file (through a ".part" file, renamed when complete). False on a write error or a
// needle with CR or LF; places, when given, receives one entry per needle in the given order.
bool GenerateTraceFile(const std::string& path, uint64_t size, uint64_t seed);
bool GenerateTraceFile(const std::string& path, uint64_t size, uint64_t seed,
                       const std::vector<TTraceNeedle>& needles, std::vector<TNeedlePlace>* places);

// Where GenerateTraceFile puts the needles, without writing anything (it generates only the
// blocks that hold them).
std::vector<TNeedlePlace> LocateNeedles(uint64_t size, uint64_t seed, const std::vector<TTraceNeedle>& needles);

// Generates the bytes [blockIndex x kTraceBlockSize, ...) of such a file into out, for tests of
// the generator and for callers that want bytes without a file.
void GenerateTraceBlock(uint64_t size, uint64_t seed, uint64_t blockIndex,
                        const std::vector<TTraceNeedle>& needles, std::string& out,
                        std::vector<TNeedlePlace>* places = nullptr);

// Blocks are generated independently, each from the seed and its index, and end with an end of
// line, so any block can be made again on its own.
constexpr uint64_t kTraceBlockSize = 1 << 20;

}  // namespace Bench
