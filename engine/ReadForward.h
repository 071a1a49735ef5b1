#pragma once
// Reads a file line by line from a byte position to its end on a pool worker ("File::ReadForward")
// and hands each line with its extent to a client. There is no line count: the client cancels when
// it has enough. Protocol: every callback comes on the worker with the framework lock held; the
// client cancels by setting `cancelled` under that lock and dropping its handle; the task frees
// the request itself, after OnEnd or at its next look at the flag. Clients never free requests.

#include "LineFile.h"
#include "LineScreen.h"

#include <memory>
#include <string>

namespace File::ReadForward {

class IReadForward {
public:
    // One line, in file order; start equals the previous line's end (without a screen).
    virtual void OnLine(const std::wstring& text, TPosition start, TPosition end) = 0;
    // The end of the file was reached (or the task could not open it). The client drops its
    // handle here.
    virtual void OnEnd() = 0;

protected:
    ~IReadForward() = default;
};

struct TRequest {
    std::wstring path;
    IReadForward* client = nullptr;  // not owned
    TPosition position = 0;          // distance from origin
    int origin = 0;                  // 0 start, 1 current (same as 0), 2 end
    bool cancelled = false;          // written and read under the framework lock only
    std::shared_ptr<const ILineScreen> screen;  // null: every line is handed out
};

// False, with no callback ever after, when origin 2 and position 0, when the file cannot be
// opened, when origin 0 and position >= size, or origin 2 and position > size. Takes the framework
// lock itself. A position inside a line, or inside its end of line, starts at the next line; a
// line starts wherever an end of line ends (see CLineFile::IsLineStart). Lines longer than
// kLineHeadChars come as their head and the mark, with exact extents. A task that runs out of
// memory ends its reading as at the end of the file (OnEnd). With a screen, only the lines it
// lets through are handed out (one line's end is then not always the next one's start), for as
// long as it stays current; the bytes passed over still count toward each look at the cancel flag.
bool Start(const std::wstring& path, IReadForward* client, TPosition position, int origin,
           TRequest** requestHandle, std::shared_ptr<const ILineScreen> screen = nullptr);

// Client side, framework lock held: stops the reading and clears the handle.
inline void Cancel(TRequest*& requestHandle)
{
    if (requestHandle) {
        requestHandle->cancelled = true;
        requestHandle = nullptr;
    }
}

}  // namespace File::ReadForward
