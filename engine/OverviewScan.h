#pragma once
// Counts where in a file a few texts occur, for the overview beside the scroll bar: one pass on a
// pool worker over [from, to) in large blocks. The plain texts are looked for together, one pass
// over a block for them all (FindPatternSet.h, caseless as Find is); the regular expressions are
// compiled there (caseless, for the file's byte decoding) into one set (RegexSet.h) and scanned
// together. The pass starts at the block that holds `start` and goes outwards in both directions
// in turns, so the region around the screen is known first. A hit is counted where the block
// scan names a match end (OverviewCounts.h: fixed memory whatever the size); a match longer than
// kOverlap that starts before its block may be missed. Every callback comes on the task's thread
// under the framework lock, briefly, never after the client's handle was reset; after
// OnOverviewEnd nothing more comes. The caller of ScanOverview holds the framework lock and
// stores the handle under the same hold.

#include "OverviewCounts.h"
#include "RegexSet.h"
#include "TaskEnd.h"
#include "TaskHandle.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace File {

class IOverviewScan;

struct TOverviewText {
    std::wstring text;
    bool regex = false;  // a regular expression; else a plain text
};

struct TOverviewScan {
    std::atomic<bool> stop{false};  // set by Cancel under the framework lock
    std::wstring path;
    std::vector<TOverviewText> texts;  // counted as texts 0, 1, ...
    ETextEncoding encoding = ETextEncoding::eUtf8;  // eUtf8 or eBytes
    TPosition to = 0;                      // the bytes below it are scanned
    TPosition start = 0;                   // where the scan begins
    IOverviewScan* client = nullptr;       // not owned
    // The hits so far: the base's, then [base.scannedPrefix, to) as far as it is done. Written by
    // the task under the framework lock; read under it.
    COverviewCounts counts;

    void Cancel() { stop = true; }
};

using COverviewScanHandle = CTaskHandle<TOverviewScan>;

class IOverviewScan {
public:
    // counts grew; comes often while the pass runs, at most every few tens of milliseconds.
    virtual void OnOverviewProgress(const TOverviewScan* scan) = 0;
    // eEndReached: [from, to) is all counted; otherwise why the pass stopped short (the file
    // could not be opened or read, it shrank or was replaced, memory, no thread, a failure).
    virtual void OnOverviewEnd(const TOverviewScan* scan, const TEnd& end) = 0;

protected:
    ~IOverviewScan() = default;
};

// The bytes read before a block, so that a match across the blocks' edge is counted.
constexpr std::size_t kOverviewOverlap = 4096;

// A text that cannot match or an expression the engine refuses counts nothing (its reason is the
// search's to tell); a UTF-16 encoding counts nothing. base: the counts of
// [0, base.scannedPrefix), kept (the bytes a growing file had before); the pass adds
// [base.scannedPrefix, to). When no worker thread can be had, OnOverviewEnd comes at
// once, inside the call, with eNoThread, and the handle is empty.
[[nodiscard]] COverviewScanHandle ScanOverview(const std::wstring& path, std::vector<TOverviewText> texts,
                                               ETextEncoding encoding, COverviewCounts base, TPosition to, TPosition start,
                                               IOverviewScan& client);

}  // namespace File
