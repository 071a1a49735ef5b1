#pragma once
// Copies a byte range of a file as text for the clipboard, on a pool worker ("CopyToClipBoard"):
// the selected part of the first line, every line whose end of line lies in the range joined by
// LF, and the raw bytes of a last line that the range's end cuts, leaving out the lines a given
// test rejects. The text is the file's own (FileTextUtf8.h), whatever the screen shows: a copy of
// a whole valid UTF-8 file is that file with every end of line made LF (a UTF-16 file, its text
// in UTF-8). The task
// builds the text and hands it over; putting it on the clipboard is the client's (GUI) work.
// Protocol: every callback comes on the worker with the framework lock held; after OnCopyDone or
// OnCopyFailed nothing more comes. The client holds the copy by its handle; resetting the handle
// stops the copy, after which no callback comes.

#include "LineFile.h"
#include "TaskEnd.h"
#include "TaskHandle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace File {

// The copied text as UTF-8, in blocks: it grows without ever moving what it holds (no copy of a
// large text while it grows, no doubled peak), and the receiver can free it block by block.
class CCopyText {
public:
    struct TFree {
        void operator()(char* bytes) const;
    };
    struct TBlock {
        std::unique_ptr<char[], TFree> bytes;
        std::size_t size = 0;      // bytes in use
        std::size_t capacity = 0;
    };

    // Room for at least n more bytes at the end; Commit keeps the first count of them.
    char* Reserve(std::size_t n);
    void Commit(std::size_t count);
    void Append(const char* bytes, std::size_t n);

    std::size_t Size() const { return size_; }
    std::vector<TBlock>& Blocks() { return blocks_; }
    std::string ToString() const;

private:
    std::vector<TBlock> blocks_;
    std::size_t size_ = 0;
};

class ICopyToClipBoard {
public:
    // The text is complete; the client puts it on the clipboard and reports the outcome itself.
    virtual void OnCopyDone(CCopyText text) = 0;
    // The copy failed: kCopyReadFailed, or the message of a range too large to copy; end says
    // why (eOutOfMemory for a range too large, the file's change or read error, no thread...).
    virtual void OnCopyFailed(std::wstring message, const TEnd& end) = 0;
    // Progress in thousandths of the range, each value once.
    virtual void OnCopyProgress(int perMille) = 0;

protected:
    ~ICopyToClipBoard() = default;
};

// Whether a line is copied, judged by the text the view holds of the whole line (its slots in the
// view's encoding, at most kLineHeadChars of them, then kLineGoesOnMark). Called on the worker
// with the framework lock held. An empty test copies every line.
using TLineAccept = std::function<bool(const std::wstring& line)>;

inline constexpr const wchar_t* kCopyReadFailed = L"Unable to read from file";
inline constexpr const wchar_t* kCopyClipboardFailed = L"Unable to copy the selected text to the clipboard";

struct TCopy {
    bool stop = false;                   // written and read under the framework lock only
    ICopyToClipBoard* client = nullptr;  // not owned
    std::wstring path;
    TPosition start = 0;                 // first byte of the range
    TPosition end = 0;                   // byte after the range; not below start
    int lastPerMille = 0;                // the task's own
    TLineAccept accept;
    ETextEncoding encoding = ETextEncoding::eBytes;  // of the held text that accept judges

    void Cancel() { stop = true; }
};

using CCopyHandle = CTaskHandle<TCopy>;

// Starts the copy of the range (in either order). The caller holds the framework lock and stores
// the handle under the same hold, so that no callback finds it unset. When no worker thread can be
// had, OnCopyFailed has come inside the call, with eNoThread, and the handle is empty. A range is
// refused before any reading, through OnCopyFailed with a message naming its size, when its text
// would not fit in the memory this process may still use. An empty range gives an empty text. A
// file that cannot be opened, ends before the range's end, or is removed or replaced before the
// text is complete gives kCopyReadFailed, never a part of the text. encoding is the view's, in
// which accept is given each line's held text; it changes nothing of the copied text but in
// UTF-16, whose text is converted to UTF-8 (the mark at the file's start left out).
[[nodiscard]] CCopyHandle StartCopyToClipBoard(const std::wstring& path, TPosition start, TPosition end,
                                               ICopyToClipBoard& client, TLineAccept accept = {},
                                               ETextEncoding encoding = ETextEncoding::eBytes);

// The memory a copy of rangeBytes needs (the text and the clipboard's copy of it), and the
// refusal's text when that exceeds available; empty when it fits.
TPosition CopyMemoryNeeded(TPosition rangeBytes);
std::wstring CopyTooLargeMessage(TPosition rangeBytes, TPosition available);
// What this process may still allocate: the system's available memory, within the limit of its
// control group when it has one.
TPosition AvailableMemory();

}  // namespace File
