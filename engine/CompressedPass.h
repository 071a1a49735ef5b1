#pragma once
// The pass over a compressed file (CompressedSource.h) run as a task of its own before the view
// reads the file: the readers, the monitor and the search would otherwise each run it on their
// own thread the first time they ask for the size, with no word to the user and no way to stop
// it. Sources of one unchanged file share the pass, so once this task has run, every source
// opened on the file finds it done. Progress and the end are told with the framework lock held,
// on the task's thread; a cancelled task tells nothing more.

#include "TaskEnd.h"
#include "TaskHandle.h"

#include <atomic>
#include <string>

namespace File {

class ICompressedPass;

struct TCompressedPass {
    std::atomic<bool> stop{false};  // set by Cancel under the framework lock
    std::wstring path;
    ICompressedPass* client = nullptr;  // not owned

    void Cancel() { stop = true; }
};

using CCompressedPassHandle = CTaskHandle<TCompressedPass>;

class ICompressedPass {
public:
    // percent: of the compressed bytes, 0 to 100, told when it changes.
    virtual void OnPassProgress(const TCompressedPass* pass, int percent) = 0;
    // end: eEndReached when the text can be read now (damage() of the source says where it stops
    // early), or why not (the file could not be opened, no thread).
    virtual void OnPassEnd(const TCompressedPass* pass, const TEnd& end) = 0;

protected:
    ~ICompressedPass() = default;
};

// Whether path is a compressed file whose pass has not yet run: a look at its first bytes and at
// the passes already made, without decompressing.
bool NeedsCompressedPass(const std::wstring& path);
// Whether path is a compressed file, read as its text: its positions are the text's.
bool IsCompressedFile(const std::wstring& path);

// When no worker thread can be had, OnPassEnd comes at once, inside the call, with eNoThread, and
// the handle is empty.
[[nodiscard]] CCompressedPassHandle StartCompressedPass(const std::wstring& path, ICompressedPass& client);

}  // namespace File
