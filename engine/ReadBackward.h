#pragma once
// Reads the lines before a byte position, nearest first, on a pool worker ("File::ReadBackward"):
// blocks of 8000 bytes from the position backwards, each split with the forward line rules, so a
// line has the same text and extent either way. A block in which no line starts lies in one long
// line, whose start a backward scan of the bytes finds however far it is; as forwards, only the
// head of such a line is decoded, so memory stays bounded whatever the file holds. A task that
// runs out of memory ends its reading as at the start of the file.
// Same protocol as the forward reader: callbacks under the framework lock, the client cancels under
// it and drops its handle, the task frees its own request. Start does not take the lock: its
// callers hold it.

#include "LineFile.h"
#include "LineScreen.h"

#include <memory>
#include <string>

namespace File::ReadBackward {

class IReadBackward {
public:
    // One line, in decreasing file order; end equals the previous call's start (without a
    // screen). The first line is the one that contains the position or ends at it.
    virtual void OnLine(void* context, const std::wstring& text, TPosition start, TPosition end) = 0;
    // The start of the file was reached (or the task could not open it).
    virtual void OnEnd(void* context) = 0;

protected:
    ~IReadBackward() = default;
};

struct TRequest {
    std::wstring path;
    IReadBackward* client = nullptr;  // not owned
    void* context = nullptr;          // passed back unchanged
    TPosition position = 0;
    int origin = 0;                   // 0 start, 1 current (same as 0), 2 end
    bool cancelled = false;           // written and read under the framework lock only
    std::shared_ptr<const ILineScreen> screen;  // null: every line is handed out
};

// False, with no callback ever after, when origin 0 and position 0, when the file cannot be
// opened, or when origin 0 or 2 and position > size. With a screen, only the lines it lets through
// are handed out, for as long as it stays current; the cancel flag is still looked at for every
// block.
bool Start(const std::wstring& path, IReadBackward* client, void* context, TPosition position,
           int origin, TRequest** requestHandle, std::shared_ptr<const ILineScreen> screen = nullptr);

inline void Cancel(TRequest*& requestHandle)
{
    if (requestHandle) {
        requestHandle->cancelled = true;
        requestHandle = nullptr;
    }
}

}  // namespace File::ReadBackward
