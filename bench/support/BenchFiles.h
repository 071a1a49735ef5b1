#pragma once
// The benchmark files: one folder for all runs ($ULKA_BENCH_DIR, else /tmp/ulka-bench) where
// generated trace files are kept and reused, so a 4 GiB file is written once, not every run;
// the checks that decide whether a size can run at all (disk space, memory for the page cache);
// and bringing a file into the page cache before it is timed.

#include "TraceFileGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

// Created when missing.
std::string BenchFolder();

// The sizes a benchmark runs: ULKA_BENCH_SIZES ("64M,4G", "64MiB 1GiB") or the defaults.
std::vector<uint64_t> BenchSizes(const std::vector<uint64_t>& defaults);
// "64M", "64 MiB", "4G", "4GiB", "1000" (bytes); false for anything else.
bool ParseSize(const std::string& text, uint64_t& size);
// "64 MiB", "4 GiB", "1.5 GiB", "1000 B".
std::string FormatSize(uint64_t size);

struct TTraceFile {
    std::string path;
    uint64_t size = 0;
    std::vector<TNeedlePlace> needles;  // one per needle asked for, in that order
};

// Finds the generated file for size, seed and needles in the bench folder, or writes it (with a
// note on stderr, as it can take a while); the needles' places are kept in a file beside it
// (".places"). False with whyNot set when it cannot be made: too little disk, or too little
// memory to hold it in the page cache.
bool EnsureTraceFile(uint64_t size, uint64_t seed, const std::vector<TTraceNeedle>& needles,
                     TTraceFile& file, std::string& whyNot);

// EnsureTraceFile, then the file brought into the page cache; a note under name says why a size
// cannot run, or that the page cache could not hold all of it.
bool PrepareTraceFile(const std::string& name, uint64_t size, uint64_t seed,
                      const std::vector<TTraceNeedle>& needles, TTraceFile& file);

// Reads the whole file once, so that the timed runs find it in the page cache.
bool WarmPageCache(const std::string& path);
// The share of the file's pages in the page cache (0..1), as fincore counts it.
double CachedFraction(const std::string& path);

}  // namespace Bench
