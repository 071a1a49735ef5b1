#pragma once
// Reads a file line by line from a byte position to its end on a pool worker ("File::ReadForward")
// and hands each line with its extent to a client. There is no line count: the client cancels when
// it has enough. Protocol, the same for both readers: the caller of Start holds the framework
// lock and stores the handle under that same hold; every callback comes on the worker with the
// lock held; the client cancels by resetting its handle (TaskHandle.h), and resets it at OnEnd.

#include "LineFile.h"
#include "LineScreen.h"
#include "TaskEnd.h"
#include "TaskHandle.h"

#include <memory>
#include <string>

namespace File::ReadForward {

class IReadForward {
public:
    // One line, in file order; start equals the previous line's end (without a screen).
    virtual void OnLine(const std::wstring& text, TPosition start, TPosition end) = 0;
    // The reading ended: at the end of the file (eEndReached), or early for the reason given
    // (the file could not be opened or read, shrank below the reading, memory ran out, no thread,
    // a failure). The client resets its handle here.
    virtual void OnEnd(const TEnd& end) = 0;

protected:
    ~IReadForward() = default;
};

struct TRequest {
    std::wstring path;
    IReadForward* client = nullptr;  // not owned
    TPosition position = 0;          // distance from origin
    ESeek origin = ESeek::eBegin;    // eCurrent counts as eBegin
    bool cancelled = false;          // written and read under the framework lock only
    std::shared_ptr<const ILineScreen> screen;  // null: every line is handed out
    ETextEncoding encoding = ETextEncoding::eBytes;  // how the lines' bytes become their text
    // Opens what is read instead of path; null: path.
    TSourceOpener openSource;

    void Cancel() { cancelled = true; }
};

using CReadHandle = CTaskHandle<TRequest>;

// An empty handle, with no callback ever after, when origin eEnd and position 0, when the file
// cannot be opened, when origin eBegin and position >= size, or eEnd and position > size. The
// caller holds the framework lock. A position inside a line, or inside its end of line, starts at the next line; a
// line starts wherever an end of line ends (see CLineFile::IsLineStart). The lines' text is in the
// client's encoding, decoded as CLineFile decodes it (LineText.h). Lines longer than
// kLineHeadChars come as their head and the mark, with exact extents. A task that runs out of
// memory ends with eOutOfMemory, one that throws with eFailed. When no worker thread can be had,
// OnEnd comes at once, inside Start, with eNoThread, and the handle is empty. With a screen, only the lines it
// lets through are handed out (one line's end is then not always the next one's start), for as
// long as it stays current; the bytes passed over still count toward each look at the cancel flag.
[[nodiscard]] CReadHandle Start(const std::wstring& path, IReadForward& client, TPosition position,
                                ESeek origin, ETextEncoding encoding,
                                std::shared_ptr<const ILineScreen> screen = nullptr);

// The same on the source openSource makes (bytes kept in memory, say), opened once on the
// caller's thread to check the position and again on the reader's; the lines' positions are the
// source's.
[[nodiscard]] CReadHandle StartOnSource(TSourceOpener openSource, IReadForward& client, TPosition position,
                                        ESeek origin, ETextEncoding encoding,
                                        std::shared_ptr<const ILineScreen> screen = nullptr);

}  // namespace File::ReadForward
