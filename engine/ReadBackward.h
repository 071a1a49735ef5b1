#pragma once
// Reads the lines before a byte position, nearest first, on a pool worker ("File::ReadBackward"):
// blocks of 8000 bytes from the position backwards, each split with the forward line rules, so a
// line has the same text and extent either way. A block in which no line starts lies in one long
// line, whose start a backward scan of the bytes finds however far it is; as forwards, only the
// head of such a line is decoded, so memory stays bounded whatever the file holds. The end says
// why the reading stopped, as for the forward reader (ReadForward.h), eNoThread included.
// Same protocol as the forward reader: the caller of Start holds the framework lock and stores the
// handle under that hold; callbacks come under the lock; resetting the handle cancels.

#include "LineFile.h"
#include "LineScreen.h"
#include "TaskEnd.h"
#include "TaskHandle.h"

#include <memory>
#include <string>

namespace File::ReadBackward {

class IReadBackward {
public:
    // One line, in decreasing file order; end equals the previous call's start (without a
    // screen). The first line is the one that contains the position or ends at it.
    virtual void OnLineBefore(const std::wstring& text, TPosition start, TPosition end) = 0;
    // The reading ended: at the start of the file (eEndReached), or early for the reason given.
    // The client resets its handle here.
    virtual void OnStartReached(const TEnd& end) = 0;

protected:
    ~IReadBackward() = default;
};

struct TRequest {
    std::wstring path;
    IReadBackward* client = nullptr;  // not owned
    TPosition position = 0;
    ESeek origin = ESeek::eBegin;     // eCurrent counts as eBegin
    bool cancelled = false;           // written and read under the framework lock only
    std::shared_ptr<const ILineScreen> screen;  // null: every line is handed out
    ETextEncoding encoding = ETextEncoding::eBytes;  // how the lines' bytes become their text
    // Opens what is read instead of path; null: path.
    TSourceOpener openSource;

    void Cancel() { cancelled = true; }
};

using CReadHandle = CTaskHandle<TRequest>;

// An empty handle, with no callback ever after, when origin eBegin and position 0, when the file
// cannot be opened, or when origin eBegin or eEnd and position > size. The caller holds the
// framework lock. The lines' text is in the client's encoding, as forwards. With a screen, only
// the lines it lets through are handed out, for as long as it stays current; the cancel flag is
// still looked at for every block.
[[nodiscard]] CReadHandle Start(const std::wstring& path, IReadBackward& client, TPosition position,
                                ESeek origin, ETextEncoding encoding,
                                std::shared_ptr<const ILineScreen> screen = nullptr);
// The same on the source openSource makes (bytes kept in memory, say), opened once on the
// caller's thread to check the position and again on the reader's; the lines' positions are the
// source's.
[[nodiscard]] CReadHandle StartOnSource(TSourceOpener openSource, IReadBackward& client, TPosition position,
                                        ESeek origin, ETextEncoding encoding,
                                        std::shared_ptr<const ILineScreen> screen = nullptr);

}  // namespace File::ReadBackward
