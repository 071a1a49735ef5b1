#pragma once
// What a source that hands out the text of a compressed file adds to a byte source: before it
// knows its size or can read at an arbitrary position it must decompress the whole file once
// (the pass). Readers need not know: Size() and ReadAt() run the pass on the caller's thread
// when it has not run. A view that wants to show progress with Cancel runs the pass itself
// first, on a worker, through RunPass. After the pass the size stays what the pass found: a
// compressed file that grows or is replaced is not read again (open it again to see the change).

#include "ByteSource.h"

#include <atomic>
#include <functional>
#include <string>

namespace File {

// Compressed bytes used so far, and the size of the compressed file.
using TPassProgress = std::function<void(TPosition used, TPosition total)>;

class ICompressedSource {
public:
    virtual ~ICompressedSource() = default;

    // Runs the pass unless it has run: progress is told about every MiB of compressed input, and
    // the pass gives up when *stop becomes true (stop may be null). True when the pass has run to
    // its end (now or before); false when stopped, and then a later call starts it again.
    // Blocks readers of the source meanwhile.
    virtual bool RunPass(const TPassProgress& progress, const std::atomic<bool>* stop) = 0;
    virtual bool PassDone() const = 0;
    // Empty when the whole file decompressed; otherwise a sentence for the user that says where
    // the readable text ends and why, e.g. "The compressed data is damaged after 1.2 GB of
    // text; what follows cannot be read." Runs the pass if it has not run.
    virtual std::wstring Damage() const = 0;
};

}  // namespace File
