#pragma once
// Finds the first line at or after a time in a file of any size by bisection over byte positions,
// on a pool worker ("File::GoToTime"), with a few dozen small reads. A probe looks for the line
// nearest a position that starts with a time stamp (TimeStamp.h), passing over lines without one,
// such as stack-trace continuations, in steps of kProbeBound bytes by turns forwards and
// backwards, so a stretch without stamps costs a reading of it but never a wrong answer; the
// unstamped tail after the last stamp is read back once. Lines are split by the line rule of
// every reader (EndOfLineScan.h). A file with no stamp within kProbeBound of either end counts
// as one without stamps. In UTF-16 lines start at unit boundaries after CR and LF units, and a
// stamp is read from the units as the ASCII it stands for (the byte-order mark passed over).
//
// Stamps without year (syslog) lie on one time line that ends at the file's last modification:
// the last stamp takes the year of that change (the year before when its month comes later in
// the year than the change's), each earlier stamp the last stamp's year (the year before when its
// month comes later than the last stamp's). A bisection sees only a few stamps, so such a file is
// taken to span less than a year, and to hold the last stamp's month only once.
//
// Out-of-order stamps (a clock step back, several writers): the line found is a stamped line at
// or after the time whose previous stamped line is before the time, or the file's first stamped
// line; whether the file ends before the time is told by its last stamp, not its greatest. In a
// file written in time order that is the first line at or after the time.
//
// Only the bytes that existed when the task started are looked at: lines appended meanwhile are
// not, and a file that shrinks under the task (a rotation that truncates it) ends it as
// eUnreadable, like a vanished file. The framework lock is held only around the one callback.
// The caller of GoToTime holds the framework lock and stores the handle under it; once the handle
// is reset nothing comes.

#include "LineFile.h"
#include "LineText.h"
#include "TaskEnd.h"
#include "TaskHandle.h"
#include "TimeQuery.h"
#include "TimeStamp.h"

#include <atomic>
#include <string>

namespace File {

enum class EGoToTime {
    eFound,          // the line at or after the time
    eNoStamps,       // no line with a stamp was found; the position fields are -1
    eEndsBefore,     // the last stamp is before the time: the file's last line
    eStartsAfter,    // the first stamp is after the time: the file's first line
    eUnreadable,     // the file could not be opened or read, or it shrank under the task
    eBeforeYearOne,  // a step goes back before the year 1; `why` says so; the position fields are -1
};

struct TGoToTimeResult {
    EGoToTime outcome = EGoToTime::eUnreadable;
    // -1 for eEndsBefore when the last line is too long to find its start here; lineEnd is then
    // the file's size.
    TPosition lineStart = -1;
    // The byte after the line's end of line; -1 when that lies more than kProbeBound bytes on
    // (a line too long to measure here; the view's readers find its end).
    TPosition lineEnd = -1;
    TStampTime lineStamp;  // eFound: the found line's stamp; eEndsBefore/eStartsAfter: the last/first stamp
    // The time looked for, with the date or step resolved against the file; a time of day or a
    // step from a stamp without year has none either.
    TStampTime target;
    TPosition bytesRead = 0;
    std::wstring why;      // eBeforeYearOne: the sentence for the user
    // eUnreadable: why (the file could not be opened or read, it shrank, memory ran out, no
    // thread, a failure); eEndReached for every other outcome, and for a stopped search.
    TEnd end;
};

// How far one step of a probe looks for a stamped line, and how far a line's ends are looked for.
constexpr TPosition kProbeBound = 256 * 1024;

class IGoToTime;

struct TGoToTime {
    std::atomic<bool> stop{false};  // set by Cancel under the framework lock
    std::wstring path;
    TTimeQuery query;
    // For a time of day and for a step: the position of the line at the screen's top. The stamp
    // of the last stamped line starting at or before it gives the date or the start of the step;
    // without one, the file's first stamp does.
    TPosition reference = 0;
    ETextEncoding encoding = ETextEncoding::eBytes;  // the decoding the file is read with
    IGoToTime* client = nullptr;  // not owned

    void Cancel() { stop = true; }
};

using CGoToTimeHandle = CTaskHandle<TGoToTime>;

class IGoToTime {
public:
    // The only callback; on the task's thread with the framework lock held.
    virtual void OnGoToTimeEnd(const TGoToTime* request, const TGoToTimeResult& result) = 0;

protected:
    ~IGoToTime() = default;
};

// No checks; a file that cannot be opened answers eUnreadable. When no worker thread can be had,
// OnGoToTimeEnd comes at once, inside the call, with eUnreadable and eNoThread, and the handle is
// empty.
[[nodiscard]] CGoToTimeHandle GoToTime(const std::wstring& path, const TTimeQuery& query, TPosition reference,
                                       ETextEncoding encoding, IGoToTime& client);

// The search itself, on the caller's thread: the bytes [0, size) of the source, whose last
// change dates the stamps without year, read with the given decoding. stop, when given, is looked
// at between reads; a stopped search answers eUnreadable.
TGoToTimeResult FindTimeInFile(IByteSource& source, TPosition size, const TTimeQuery& query, TPosition reference,
                               const std::atomic<bool>* stop = nullptr,
                               ETextEncoding encoding = ETextEncoding::eBytes);

}  // namespace File
