#pragma once
// Looks for the next ("WorkerThreadForward") or previous ("WorkerThreadBackward") occurrence of a
// text in a file on a pool worker, reading raw 512000-byte blocks; it wraps around to where it
// started, or walks on into the neighbouring files of its series (a trace series or a log's
// rotated set, SeriesNeighbour.h). Every callback comes on the
// task's thread under the framework lock, never after the client's handle was reset; after
// OnFound or OnNotFound nothing more comes. The caller of FindForward/FindBackward holds the
// framework lock and stores the handle under the same hold; it resets the handle at the end.
// The search is for a plain text, or for a compiled regular expression (RegexPattern.h): the
// same blocks, wrap-around, series, progress and ends, but the blocks are widened to whole lines
// (FindLineBlock.h) instead of overlapping, and the hit is the match itself, of its own length.
// A plain text never goes through the regular-expression code.

#include "Event.h"
#include "LineFile.h"
#include "LineText.h"
#include "TaskEnd.h"
#include "TaskHandle.h"

#include <atomic>
#include <memory>
#include <string>

namespace File {

class CRegexPattern;
class IFind;

struct TFind {
    std::atomic<bool> stop{false};          // set by Cancel under the framework lock
    CEvent stopEvent{CEvent::Reset::Auto};  // signalled with stop; the task never waits on it
    std::wstring path;                      // the file searched first
    std::wstring text;                      // as the user gave it (a regular expression's source)
    std::shared_ptr<const CRegexPattern> regex;  // when set, looked for instead of text
    ETextEncoding encoding = ETextEncoding::eBytes;  // the bytes the text stands for (FindPattern.h)
    IFind* client = nullptr;                // not owned
    // Forward: the byte after which to look (a match may start right here); from the file's size
    // the search wraps to its start at once. Backward: the byte before which to look (a match ends
    // at or before it); from 0 it wraps to the end at once, so 0 also serves as "from the end".
    TPosition position = 0;
    bool acrossFiles = false;  // continue in the next/previous series file instead of wrapping

    void Cancel()
    {
        stop = true;
        stopEvent.Set();
    }
};

using CFindHandle = CTaskHandle<TFind>;

class IFind {
public:
    // The search ended without a match: eEndReached when it searched all it was to search;
    // otherwise why it stopped short (the file could not be opened or read, it shrank, vanished
    // or was replaced under the search, memory ran out, no thread, a failure).
    virtual void OnNotFound(const TFind* find, const TEnd& end) = 0;
    // path: the file the match lies in (the first one or a file of its series).
    virtual void OnFound(const TFind* find, const std::wstring& path, TPosition matchStart, TPosition matchEnd) = 0;
    // Only when the integer percentage of `path` searched so far rises; 0 to 100, the overlaps of
    // the blocks counted once.
    virtual void OnProgress(const TFind* find, const std::wstring& path, int percent) = 0;

protected:
    ~IFind() = default;
};

// No checks: a search always starts, and resetting its handle stops it. When no worker thread
// can be had, OnNotFound comes at once, inside the call, with eNoThread, and the handle is empty.
// encoding: how the file's bytes are read, which decides the bytes the text is looked for as
// and how their case folds.
[[nodiscard]] CFindHandle FindForward(const std::wstring& path, const std::wstring& text, TPosition position,
                                      bool acrossFiles, ETextEncoding encoding, IFind& client);
[[nodiscard]] CFindHandle FindBackward(const std::wstring& path, const std::wstring& text, TPosition position,
                                       bool acrossFiles, ETextEncoding encoding, IFind& client);
// The same for a regular expression compiled for the file's encoding (not null): forward, the
// first match that starts at or after position; backward, the last one that starts before it.
// OnFound gives the match's start and end.
[[nodiscard]] CFindHandle FindForward(const std::wstring& path, std::shared_ptr<const CRegexPattern> regex,
                                      TPosition position, bool acrossFiles, IFind& client);
[[nodiscard]] CFindHandle FindBackward(const std::wstring& path, std::shared_ptr<const CRegexPattern> regex,
                                       TPosition position, bool acrossFiles, IFind& client);

}  // namespace File
