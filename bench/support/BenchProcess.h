#pragma once
// Processes around a benchmark: peers (grep, tail, wc, rg) run as real processes with their output
// going into a pipe that we drain, as a user's shell pipeline would (some tools notice /dev/null
// and stop early), and re-runs of the benchmark program itself so that each run has its own peak
// memory. Safe to call with worker threads running (posix_spawn, close-on-exec pipes).

#include <cstdint>
#include <string>
#include <vector>

namespace Bench {

struct TPeerRun {
    bool ok = false;        // spawned, and (unless stopped early) exited with status 0
    double seconds = 0;     // spawn until the peer exited, or until the stop line arrived
    uint64_t bytes = 0;     // of output read
    uint64_t lines = 0;     // LF bytes in the output read
    std::string head;       // the first 4 KiB of the output, for counts the peer prints
    std::string error;      // why ok is false
};

// Runs argv[0] (looked up in PATH). With stopAfterLines, reading stops once that many lines came
// out; the peer is then killed, as `| head` would end it.
TPeerRun RunPeer(const std::vector<std::string>& argv, uint64_t stopAfterLines = 0);

// Runs this program again with the given arguments (sharing stdout and stderr) and waits for it.
// Returns its exit status, or -1 when it could not run or was killed.
int RunSelf(const std::vector<std::string>& args);

// The peak resident memory of this process so far (VmHWM), in bytes; 0 when unknown.
uint64_t PeakResidentBytes();
// A "Key: N kB" line of a /proc file such as /proc/meminfo, in bytes; 0 when missing.
uint64_t ProcKibValue(const char* path, const char* key);

}  // namespace Bench
