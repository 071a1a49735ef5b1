#pragma once
// The search's blocks, read ahead while the task compares: the task describes the run of
// whole blocks it expects next (Plan), and a helper task on the pool reads them in order into a
// small ring of buffers. Read always returns exactly the bytes asked for: from the ring when they
// are the next planned block of the same file, else read there and then (which drops the plan).
// A wrong plan costs time, never correctness; without the helper the task reads everything itself.

#include "LineFile.h"

#include <cstddef>
#include <memory>
#include <string>

namespace File {

class CFindFile;

class CFindReadAhead {
public:
    // Buffers hold blockSize bytes plus `padding` readable bytes after them. The helper task runs
    // under taskName.
    CFindReadAhead(std::size_t blockSize, std::size_t padding, const wchar_t* taskName);
    // Tells the helper to end; never waits for it (it owns its share of the buffers).
    ~CFindReadAhead();
    CFindReadAhead(const CFindReadAhead&) = delete;
    CFindReadAhead& operator=(const CFindReadAhead&) = delete;

    // Switches to another file; the previous one stays open only while a read on it is under way.
    // False with OpenFailure() saying why.
    bool Open(const std::wstring& path);
    const TSourceError& OpenFailure() const { return openFailure_; }
    // See CFindFile::Size.
    TPosition Size() const;

    // The bytes [filePos, filePos + count), count at most blockSize; valid until the next Read.
    // nullptr when the file could not give them all: it shrank, or a read failed (then
    // LastReadError() holds its errno; 0 for a file that just has fewer bytes now).
    const unsigned char* Read(TPosition filePos, std::size_t count);
    int LastReadError() const { return lastReadError_; }
    // The end of a search whose read failed with error, in the file's words.
    std::wstring FailureText(int error) const;
    // The blocks expected after the one just read: [firstPos + j * step, + count) for j < blocks
    // (step is negative backward). Nothing changes when that is already the plan.
    void Plan(TPosition firstPos, TPosition step, std::size_t count, std::size_t blocks);

    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
    std::shared_ptr<CFindFile> file_;
    const wchar_t* taskName_;
    bool helperStarted_ = false;
    TSourceError openFailure_;  // of the last failed Open
    int lastReadError_ = 0;     // of the last Read
};

}  // namespace File
