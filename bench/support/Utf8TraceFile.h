#pragma once
// A trace file with text in other scripts, for the benchmarks of UTF-8 decoding: the generated
// trace file of that size and seed with every 20th line (5 %) written over in place, after its
// time stamp, with German, Russian and Japanese UTF-8 text, so that it keeps the trace file's
// size, lines and ends of line exactly. Kept in the bench folder like the trace files.

#include "BenchFiles.h"

#include <cstdint>
#include <string>

namespace Bench {

// Finds or writes the file and brings it into the page cache; a note under name says why a size
// cannot run.
bool PrepareUtf8TraceFile(const std::string& name, uint64_t size, uint64_t seed, TTraceFile& file);

// The share of the lines that hold such text.
constexpr uint64_t kUtf8LineEvery = 20;

}  // namespace Bench
