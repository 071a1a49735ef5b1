#pragma once
// The search's blocks, read while the previous block is compared: the task names the block it
// will probably want next (Prefetch) and a helper task on the pool reads it into the second
// buffer meanwhile. Read always returns exactly the bytes asked for, from the prefetch when it was
// for the same file and range, else read there and then; so a wrong guess costs time, never
// correctness. If the helper never runs, the task reads everything itself. One task thread.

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
    bool Open(const std::wstring& path);
    // See CFindFile::Size.
    TPosition Size() const;

    // The bytes [filePos, filePos + count), count at most blockSize; valid until the next Read.
    // nullptr when the file could not give them all (it shrank, or a read failed).
    const unsigned char* Read(TPosition filePos, std::size_t count);
    // A guess at the next Read.
    void Prefetch(TPosition filePos, std::size_t count);

    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
    std::shared_ptr<CFindFile> file_;
    const wchar_t* taskName_;
    int current_ = 0;  // the buffer last handed out by Read
    bool helperStarted_ = false;
};

}  // namespace File
