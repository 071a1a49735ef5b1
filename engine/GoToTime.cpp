#include "GoToTime.h"

#include "EndOfLineScan.h"
#include "FrameworkLock.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace File {

namespace {

// Below this distance the bisection gives way to reading the lines in between.
constexpr TPosition kLinearSpan = 16 * 1024;
// A probe's first read: a few lines. Reads that go on where the last one ended, forwards or
// backwards, double up to kLargestRead, for the passes over unstamped stretches.
constexpr std::size_t kFirstRead = 4096;
constexpr std::size_t kLargestRead = 256 * 1024;

struct TLineStamp {
    TPosition start = 0;
    TStampTime stamp;
};

// A window on the bytes [0, size) of the file: what has been read stays until a read elsewhere.
// Bytes at and after `size` are never read, so a file that grows is looked at as it was.
class CFileWindow {
public:
    // stampSpan: the bytes a line's stamp may take, read past the end in Before.
    CFileWindow(IByteSource& source, TPosition size, const std::atomic<bool>* stop, TPosition stampSpan)
        : source_(source), size_(size), stop_(stop), stampSpan_(stampSpan) {}

    TPosition Size() const { return size_; }
    bool Failed() const { return failed_; }
    // Why a read failed: its errno, or 0 when the file had fewer bytes than it had (or a stop).
    int ReadError() const { return readError_; }
    TPosition BytesRead() const { return bytesRead_; }

    // The bytes from filePos on that the window holds after making at least min(want, the rest of
    // the file) of them available; 0 at the end, after a failed read or a stop. A read goes no
    // further than the wanted bytes and `upTo`, where the caller stops looking.
    std::size_t At(TPosition filePos, std::size_t want, const char*& bytes, TPosition upTo = -1)
    {
        if (failed_ || filePos < 0 || filePos >= size_)
            return 0;
        const std::size_t needed = static_cast<std::size_t>(std::min<TPosition>(want, size_ - filePos));
        if (filePos < bufPos_ || filePos + static_cast<TPosition>(needed) > BufferEnd()) {
            const bool onward = bufLen_ > 0 && filePos >= bufPos_ && filePos <= BufferEnd();
            readSize_ = onward ? std::min(readSize_ * 2, kLargestRead) : kFirstRead;
            TPosition count = std::min<TPosition>(static_cast<TPosition>(std::max(needed, readSize_)), size_ - filePos);
            if (upTo >= 0)
                count = std::max(static_cast<TPosition>(needed), std::min(count, upTo - filePos));
            if (!Load(filePos, count))
                return 0;
        }
        const std::size_t offset = static_cast<std::size_t>(filePos - bufPos_);
        bytes = buffer_.data() + offset;
        return bufLen_ - offset;
    }

    // The bytes before end that the window holds after making at least min(want, end) of them
    // available; bytes points at the first of them. 0 at the file's start, after a failed read
    // or a stop. A read goes back no further than the wanted bytes and `floor`.
    std::size_t Before(TPosition end, std::size_t want, const char*& bytes, TPosition floor = 0)
    {
        end = std::min(end, size_);
        if (failed_ || end <= 0)
            return 0;
        const TPosition needed = std::min<TPosition>(static_cast<TPosition>(want), end);
        if (bufLen_ == 0 || end > BufferEnd() || end - needed < bufPos_) {
            const bool onward = bufLen_ > 0 && end >= bufPos_ && end <= BufferEnd();
            readSize_ = onward ? std::min(readSize_ * 2, kLargestRead) : kFirstRead;
            const TPosition from = std::max<TPosition>(
                {0, end - std::max(needed, static_cast<TPosition>(readSize_)), std::min(floor, end - needed)});
            // A little past end too: the stamp of the line that starts just before it is read there.
            const TPosition to = std::min<TPosition>(size_, end + stampSpan_ + 2);
            if (!Load(from, to - from))
                return 0;
        }
        bytes = buffer_.data();
        return static_cast<std::size_t>(end - bufPos_);
    }

    // The byte at pos, -1 outside [0, size) or when it cannot be read.
    int ByteAt(TPosition pos)
    {
        const char* bytes = nullptr;
        return At(pos, 1, bytes) > 0 ? static_cast<unsigned char>(bytes[0]) : -1;
    }

private:
    TPosition BufferEnd() const { return bufPos_ + static_cast<TPosition>(bufLen_); }

    bool Load(TPosition from, TPosition count)
    {
        if (stop_ && stop_->load()) {
            failed_ = true;
            return false;
        }
        if (buffer_.size() < static_cast<std::size_t>(count)) {
            TestHooks::BeforeBufferAllocation();
            buffer_.resize(static_cast<std::size_t>(count));
        }
        const TReadResult got = source_.ReadAt(from, buffer_.data(), static_cast<std::size_t>(count));
        if (!got.Ok() || static_cast<TPosition>(got.bytes) != count) {
            failed_ = true;  // the file shrank under us, or a read error
            readError_ = got.error;
            return false;
        }
        bytesRead_ += count;
        bufPos_ = from;
        bufLen_ = static_cast<std::size_t>(count);
        return true;
    }

    IByteSource& source_;
    const TPosition size_;
    const std::atomic<bool>* stop_;
    const TPosition stampSpan_;
    std::vector<char> buffer_;
    TPosition bufPos_ = 0;     // file position of buffer_[0]
    std::size_t bufLen_ = 0;   // bytes of buffer_ that hold the file from bufPos_ on
    std::size_t readSize_ = kFirstRead;
    TPosition bytesRead_ = 0;
    bool failed_ = false;
    int readError_ = 0;
};

class CTimeSearch {
public:
    // lastChange: the file's last modification, the end of the time line of stamps without year.
    CTimeSearch(IByteSource& source, TPosition size, time_t lastChange, const std::atomic<bool>* stop,
                ETextEncoding encoding);

    TGoToTimeResult Run(const TTimeQuery& query, TPosition reference);
    // Why an eUnreadable answer came: a read error, or a file that shrank under the search.
    TEnd WhyUnreadable() const
    {
        return window_.ReadError() != 0 ? TEnd::CannotRead(window_.ReadError()) : TEnd::Of(EEndReason::eFileChanged);
    }

private:
    // The first line start in [from, upTo), or -1; the line rule of every reader.
    TPosition NextLineStart(TPosition from, TPosition upTo);
    // The last line start in [lowest, before), or -1.
    TPosition PreviousLineStart(TPosition before, TPosition lowest);
    // The same two in UTF-16: starts at even positions, after CR and LF units.
    TPosition NextUnitLineStart(TPosition from, TPosition upTo);
    TPosition PreviousUnitLineStart(TPosition before, TPosition lowest);
    // The UTF-16 unit at pos (pos even), -1 where the bytes end.
    int UnitAt(TPosition pos);
    bool IsUnitLineStart(TPosition pos)
    {
        return IsLineStartAt(pos, [this](TPosition at) { return UnitAt(at); }, 2);
    }
    // The ASCII a line's first units stand for, up to its end of line: a unit above 0x7F becomes
    // a byte no stamp holds, so the stamp reader sees what it sees in a byte file.
    std::size_t UnitsAsAscii(TPosition start, char (&ascii)[kMaxStampBytes]);
    // The first line starting in [from, limit) and no further than `bound` bytes after from (-1:
    // no bound) that carries a stamp.
    std::optional<TLineStamp> FirstStampAfter(TPosition from, TPosition limit, TPosition bound);
    // The last such line starting in [max(floor, before - bound), before) (bound -1: no bound),
    // the lines read from the back.
    std::optional<TLineStamp> LastStampBefore(TPosition before, TPosition floor, TPosition bound);
    // A stamped line starting in [floor, limit), the nearest to `middle` that steps of kProbeBound
    // bytes find going out from it by turns forwards and backwards; none when there is none.
    std::optional<TLineStamp> StampNear(TPosition middle, TPosition floor, TPosition limit);
    // Notes that no line starting in [from, to) carries a stamp.
    void NoStampsIn(TPosition from, TPosition to);
    // The line starting at start, when it carries a stamp.
    std::optional<TLineStamp> StampAt(TPosition start);
    // The byte after the line's end of line, the size for a last line without one, -1 when it
    // lies beyond kProbeBound.
    TPosition LineEnd(TPosition start);
    // The start of the file's last line, when it lies within kProbeBound of the end.
    std::optional<TPosition> LastLineStart();
    // Where the file's stamps without year end: the year and month of the last one.
    void SetEndOfYearlessTimeLine(const TStampTime& last);
    // The stamp on the file's one time line: a stamp without year takes the year of its end, or
    // the one before when its month comes after the end's month.
    TStampTime OnTimeLine(const TStampTime& stamp) const;
    int64_t Key(const TStampTime& stamp) const { return StampMilliseconds(OnTimeLine(stamp), 0); }
    TGoToTimeResult Result(EGoToTime outcome, TPosition start, const TStampTime& stamp);
    // The file's last line, with the last stamp.
    TGoToTimeResult EndsBefore(const TLineStamp& last);

    CFileWindow window_;
    const time_t lastChange_;
    const bool utf16_;
    const bool bigEndian_;
    TStampTime target_;
    int endYear_ = 0;
    int endMonth_ = 12;
    // The unstamped stretch last passed over, so that the probes that land in it again go on
    // from its ends instead of reading it once more.
    TPosition emptyFrom_ = 0;
    TPosition emptyTo_ = 0;
};

CTimeSearch::CTimeSearch(IByteSource& source, TPosition size, time_t lastChange, const std::atomic<bool>* stop,
                         ETextEncoding encoding)
    : window_(source, size, stop, static_cast<TPosition>(kMaxStampBytes) * (IsUtf16(encoding) ? 2 : 1)),
      lastChange_(lastChange),
      utf16_(IsUtf16(encoding)),
      bigEndian_(encoding == ETextEncoding::eUtf16Be)
{
}

int CTimeSearch::UnitAt(TPosition pos)
{
    const int first = window_.ByteAt(pos);
    const int second = first < 0 ? -1 : window_.ByteAt(pos + 1);
    if (second < 0)
        return -1;
    return bigEndian_ ? (first << 8) | second : first | (second << 8);
}

TPosition CTimeSearch::NextUnitLineStart(TPosition from, TPosition upTo)
{
    upTo = std::min(upTo, window_.Size());
    if (from <= 0)
        return upTo > 0 ? 0 : -1;
    // The end-of-line unit that ends the line before a start at or after from, and before upTo.
    const TPosition unitsEnd = upTo - 2;
    for (TPosition pos = ((from + 1) & ~TPosition{1}) - 2; pos < unitsEnd;) {
        const char* bytes = nullptr;
        std::size_t count = window_.At(pos, 2, bytes, upTo + 2 * static_cast<TPosition>(kMaxStampBytes));
        // Whole units only, the last one the unit that starts before unitsEnd.
        count = static_cast<std::size_t>(std::min<TPosition>(static_cast<TPosition>(count), unitsEnd - pos + 1)) & ~std::size_t{1};
        if (count == 0)
            return -1;
        const std::size_t eol = FindEndOfLineUnit(reinterpret_cast<const unsigned char*>(bytes), count, bigEndian_);
        if (eol == count) {
            pos += static_cast<TPosition>(count);
            continue;
        }
        const TPosition start = pos + static_cast<TPosition>(eol) + 2;
        if (IsUnitLineStart(start))
            return start;
        pos = start;
    }
    return -1;
}

TPosition CTimeSearch::PreviousUnitLineStart(TPosition before, TPosition lowest)
{
    before = std::min(before, window_.Size());
    lowest = std::max<TPosition>(lowest, 0);
    // The end-of-line units that may stand before an even line start in [lowest, before).
    const TPosition eolFloor = std::max<TPosition>(((lowest + 1) & ~TPosition{1}) - 2, 0);
    for (TPosition upTo = (before - 1) & ~TPosition{1}; upTo > eolFloor;) {
        const char* bytes = nullptr;
        const std::size_t held = window_.Before(upTo, 2, bytes, eolFloor);
        if (held == 0)
            return -1;
        const TPosition heldFrom = upTo - static_cast<TPosition>(held);
        const TPosition from = (std::max(eolFloor, heldFrom) + 1) & ~TPosition{1};
        const auto count = static_cast<std::size_t>(upTo - from);
        const auto* first = reinterpret_cast<const unsigned char*>(bytes) + (from - heldFrom);
        const std::size_t eol = count == 0 ? 0 : FindLastEndOfLineUnit(first, count, bigEndian_);
        if (eol == count) {
            upTo = from;
            continue;
        }
        const TPosition start = from + static_cast<TPosition>(eol) + 2;
        if (IsUnitLineStart(start))
            return start;
        upTo = start - 2;
    }
    return lowest == 0 && before > 0 && !window_.Failed() ? 0 : -1;
}

std::size_t CTimeSearch::UnitsAsAscii(TPosition start, char (&ascii)[kMaxStampBytes])
{
    // The byte-order mark is no part of the first line's text.
    if (start == 0 && UnitAt(0) == 0xFEFF)
        start = 2;
    const char* bytes = nullptr;
    const std::size_t count = std::min(window_.At(start, 2 * kMaxStampBytes, bytes), 2 * kMaxStampBytes);
    const auto* units = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t length = 0;
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        const unsigned high = bigEndian_ ? units[i] : units[i + 1];
        const unsigned low = bigEndian_ ? units[i + 1] : units[i];
        const unsigned unit = (high << 8) | low;
        if (unit == '\r' || unit == '\n')
            break;
        ascii[length++] = unit <= 0x7F ? static_cast<char>(unit) : '\xFF';
    }
    return length;
}

TPosition CTimeSearch::NextLineStart(TPosition from, TPosition upTo)
{
    if (utf16_)
        return NextUnitLineStart(from, upTo);
    upTo = std::min(upTo, window_.Size());
    if (from <= 0)
        return upTo > 0 ? 0 : -1;
    // A line starts just after an end-of-line byte, when that byte ends a whole end of line.
    for (TPosition pos = from - 1; pos < upTo - 1;) {
        const char* bytes = nullptr;
        std::size_t count = window_.At(pos, 1, bytes, upTo + static_cast<TPosition>(kMaxStampBytes));
        if (count == 0)
            return -1;
        count = static_cast<std::size_t>(std::min<TPosition>(static_cast<TPosition>(count), upTo - 1 - pos));
        const std::size_t eol = FindEndOfLineByte(reinterpret_cast<const unsigned char*>(bytes), count);
        if (eol == count) {
            pos += static_cast<TPosition>(count);
            continue;
        }
        const TPosition start = pos + static_cast<TPosition>(eol) + 1;
        if (IsLineStartAt(start, [this](TPosition at) { return window_.ByteAt(at); }))
            return start;
        pos = start;
    }
    return -1;
}

TPosition CTimeSearch::PreviousLineStart(TPosition before, TPosition lowest)
{
    if (utf16_)
        return PreviousUnitLineStart(before, lowest);
    before = std::min(before, window_.Size());
    lowest = std::max<TPosition>(lowest, 0);
    // The end-of-line bytes that may stand before a line start in [lowest, before).
    const TPosition eolFloor = std::max<TPosition>(lowest - 1, 0);
    for (TPosition upTo = before - 1; upTo > eolFloor;) {
        const char* bytes = nullptr;
        const std::size_t held = window_.Before(upTo, 1, bytes, eolFloor);
        if (held == 0)
            return -1;
        const TPosition heldFrom = upTo - static_cast<TPosition>(held);
        const TPosition from = std::max(eolFloor, heldFrom);
        const auto count = static_cast<std::size_t>(upTo - from);
        const auto* first = reinterpret_cast<const unsigned char*>(bytes) + (from - heldFrom);
        const std::size_t eol = FindLastEndOfLineByte(first, count);
        if (eol == count) {
            upTo = from;
            continue;
        }
        const TPosition start = from + static_cast<TPosition>(eol) + 1;
        if (IsLineStartAt(start, [this](TPosition at) { return window_.ByteAt(at); }))
            return start;
        upTo = start - 1;
    }
    return lowest == 0 && before > 0 && !window_.Failed() ? 0 : -1;
}

std::optional<TLineStamp> CTimeSearch::StampAt(TPosition start)
{
    if (utf16_) {
        char ascii[kMaxStampBytes];
        const std::size_t length = UnitsAsAscii(start, ascii);
        TLineStamp line{start, {}};
        if (length > 0 && ReadTimeStamp(ascii, length, line.stamp))
            return line;
        return std::nullopt;
    }
    const char* bytes = nullptr;
    std::size_t count = std::min(window_.At(start, kMaxStampBytes, bytes), kMaxStampBytes);
    if (count == 0)
        return std::nullopt;
    count = FindEndOfLineByte(reinterpret_cast<const unsigned char*>(bytes), count);
    TLineStamp line{start, {}};
    if (count > 0 && ReadTimeStamp(bytes, count, line.stamp))
        return line;
    return std::nullopt;
}

std::optional<TLineStamp> CTimeSearch::FirstStampAfter(TPosition from, TPosition limit, TPosition bound)
{
    limit = std::min(limit, window_.Size());
    const TPosition giveUp = bound < 0 ? limit : std::min(limit, from + bound);
    for (TPosition pos = NextLineStart(from, giveUp); pos >= 0; pos = NextLineStart(pos + 1, giveUp))
        if (std::optional<TLineStamp> line = StampAt(pos))
            return line;
    return std::nullopt;
}

std::optional<TLineStamp> CTimeSearch::LastStampBefore(TPosition before, TPosition floor, TPosition bound)
{
    before = std::min(before, window_.Size());
    const TPosition lowest = std::max<TPosition>({floor, 0, bound < 0 ? 0 : before - bound});
    for (TPosition pos = PreviousLineStart(before, lowest); pos >= 0; pos = PreviousLineStart(pos, lowest))
        if (std::optional<TLineStamp> line = StampAt(pos))
            return line;
    return std::nullopt;
}

std::optional<TLineStamp> CTimeSearch::StampNear(TPosition middle, TPosition floor, TPosition limit)
{
    // A bounded probe that finds nothing proves nothing about the bytes beyond it: the steps go on
    // to the ends of the range, so an unstamped stretch costs one reading of it, never a wrong turn.
    auto known = [this](TPosition pos) { return pos >= emptyFrom_ && pos < emptyTo_; };
    TPosition ahead = middle;
    TPosition behind = middle;
    if (known(middle)) {
        ahead = std::min(limit, emptyTo_);
        behind = std::max(floor, emptyFrom_);
    }
    while ((ahead < limit || behind > floor) && !window_.Failed()) {
        if (ahead < limit) {
            if (std::optional<TLineStamp> line = FirstStampAfter(ahead, limit, kProbeBound)) {
                NoStampsIn(behind, line->start);
                return line;
            }
            ahead = std::min(limit, ahead + kProbeBound);
            if (known(ahead))
                ahead = std::min(limit, emptyTo_);
        }
        if (behind > floor) {
            if (std::optional<TLineStamp> line = LastStampBefore(behind, floor, kProbeBound)) {
                NoStampsIn(line->start + 1, ahead);
                return line;
            }
            behind = std::max(floor, behind - kProbeBound);
            if (known(behind - 1))
                behind = std::max(floor, emptyFrom_);
        }
    }
    NoStampsIn(behind, ahead);
    return std::nullopt;
}

void CTimeSearch::NoStampsIn(TPosition from, TPosition to)
{
    if (from >= to)
        return;
    if (emptyFrom_ < emptyTo_ && from <= emptyTo_ && to >= emptyFrom_) {
        emptyFrom_ = std::min(emptyFrom_, from);
        emptyTo_ = std::max(emptyTo_, to);
    } else if (to - from > emptyTo_ - emptyFrom_) {
        // The longer one is worth remembering: the gaps between stamped lines are short.
        emptyFrom_ = from;
        emptyTo_ = to;
    }
}

TPosition CTimeSearch::LineEnd(TPosition start)
{
    const TPosition upTo = std::min(window_.Size(), start + kProbeBound);
    const TPosition unit = utf16_ ? 2 : 1;
    for (TPosition pos = start; pos < upTo;) {
        const char* bytes = nullptr;
        std::size_t count = window_.At(pos, static_cast<std::size_t>(unit), bytes, upTo + 2 * unit);
        count = static_cast<std::size_t>(std::min<TPosition>(static_cast<TPosition>(count), upTo - pos));
        if (utf16_)
            count &= ~std::size_t{1};  // a lone byte the file ends with ends no line
        if (count == 0)
            return -1;
        const auto* first = reinterpret_cast<const unsigned char*>(bytes);
        const std::size_t eol = utf16_ ? FindEndOfLineUnit(first, count, bigEndian_) : FindEndOfLineByte(first, count);
        if (eol == count) {
            pos += static_cast<TPosition>(count);
            continue;
        }
        const TPosition at = pos + static_cast<TPosition>(eol);
        if (utf16_)
            return at + EndOfLineLengthAt(at, [this](TPosition p) { return UnitAt(p); }, 2);
        return at + EndOfLineLengthAt(at, [this](TPosition p) { return window_.ByteAt(p); });
    }
    return upTo == window_.Size() ? upTo : -1;
}

std::optional<TPosition> CTimeSearch::LastLineStart()
{
    // The end of line of the last line starts no line of its own: only starts before the size.
    const TPosition size = window_.Size();
    const TPosition start = PreviousLineStart(size, std::max<TPosition>(0, size - kProbeBound));
    if (start < 0)
        return std::nullopt;
    return start;
}

void CTimeSearch::SetEndOfYearlessTimeLine(const TStampTime& last)
{
    struct tm local {};
    if (::localtime_r(&lastChange_, &local) == nullptr) {
        endYear_ = 2000;  // a leap year, so February 29th exists
        endMonth_ = 12;
        return;
    }
    endYear_ = local.tm_year + 1900;
    endMonth_ = local.tm_mon + 1;
    // The last stamp is no later than the file's last change: a later month is of the year before.
    if (!last.HasYear()) {
        if (last.month > endMonth_)
            --endYear_;
        endMonth_ = last.month;
    }
}

TStampTime CTimeSearch::OnTimeLine(const TStampTime& stamp) const
{
    if (stamp.HasYear())
        return stamp;
    TStampTime dated = stamp;
    dated.year = stamp.month > endMonth_ ? endYear_ - 1 : endYear_;
    return dated;
}

TGoToTimeResult CTimeSearch::Result(EGoToTime outcome, TPosition start, const TStampTime& stamp)
{
    TGoToTimeResult result;
    result.outcome = outcome;
    result.lineStart = start;
    result.lineEnd = LineEnd(start);
    result.lineStamp = stamp;
    result.target = target_;
    if (window_.Failed()) {
        result = TGoToTimeResult{};
        result.target = target_;
    }
    result.bytesRead = window_.BytesRead();
    return result;
}

TGoToTimeResult CTimeSearch::Run(const TTimeQuery& query, TPosition reference)
{
    const TPosition size = window_.Size();
    std::optional<TLineStamp> first = FirstStampAfter(0, size, kProbeBound);
    // The last stamp however long the unstamped tail after it (a stack trace, a dump): read back
    // in steps, down to the first stamp at worst. Without a stamp near the start, only a stamp
    // near the end tells that the file has any.
    std::optional<TLineStamp> last = first ? LastStampBefore(size, first->start, -1) : LastStampBefore(size, 0, kProbeBound);
    // A long unstamped header: the first stamp is read up to, at what the header costs, without
    // the framework lock and open to a stop.
    if (!first && last)
        first = FirstStampAfter(0, last->start + 1, -1);
    if (window_.Failed() || !first || !last) {
        TGoToTimeResult result;
        result.outcome = window_.Failed() ? EGoToTime::eUnreadable : EGoToTime::eNoStamps;
        result.bytesRead = window_.BytesRead();
        return result;
    }
    SetEndOfYearlessTimeLine(last->stamp);

    TStampTime referenceStamp = first->stamp;
    if (query.kind != ETimeQuery::eAbsolute && reference > 0) {
        const TPosition before = std::min(reference, size - 1) + 1;  // lines starting at or before it
        if (std::optional<TLineStamp> atTop = LastStampBefore(before, first->start, -1))
            referenceStamp = atTop->stamp;
    }
    std::wstring why;
    if (!ResolveTimeQuery(query, OnTimeLine(referenceStamp), target_, why)) {
        TGoToTimeResult result;
        result.outcome = window_.Failed() ? EGoToTime::eUnreadable : EGoToTime::eBeforeYearOne;
        result.why = window_.Failed() ? std::wstring() : why;
        result.bytesRead = window_.BytesRead();
        return result;
    }
    const int64_t wanted = Key(target_);
    // The time looked for is told in the file's own terms: without year where its stamps have none.
    if (query.kind != ETimeQuery::eAbsolute && !referenceStamp.HasYear())
        target_.year = 0;

    if (Key(first->stamp) >= wanted) {
        if (Key(first->stamp) == wanted)
            return Result(EGoToTime::eFound, first->start, first->stamp);
        return Result(EGoToTime::eStartsAfter, 0, first->stamp);
    }
    if (Key(last->stamp) < wanted)
        return EndsBefore(*last);

    // Invariant: `low` is a stamped line before the time, `high` one at or after it further on,
    // and the answer lies after low and no later than high.
    TLineStamp low = *first;
    TLineStamp high = *last;
    while (high.start - low.start > kLinearSpan && !window_.Failed()) {
        const std::optional<TLineStamp> probe = StampNear(low.start + (high.start - low.start) / 2, low.start + 1, high.start);
        if (!probe)  // no stamped line between them
            return Result(EGoToTime::eFound, high.start, high.stamp);
        if (Key(probe->stamp) < wanted)
            low = *probe;
        else
            high = *probe;
    }
    // Every stamped line between low and high is read, so the line found has its previous stamped
    // line before the time.
    for (TPosition pos = low.start + 1;;) {
        const std::optional<TLineStamp> line = FirstStampAfter(pos, high.start, -1);
        if (!line)
            break;
        if (Key(line->stamp) >= wanted)
            return Result(EGoToTime::eFound, line->start, line->stamp);
        pos = line->start + 1;
    }
    return Result(EGoToTime::eFound, high.start, high.stamp);
}

TGoToTimeResult CTimeSearch::EndsBefore(const TLineStamp& last)
{
    if (const std::optional<TPosition> lastLine = LastLineStart())
        return Result(EGoToTime::eEndsBefore, *lastLine, last.stamp);
    // A last line too long to find its start: the view's backward reader finds it from its end.
    TGoToTimeResult result = Result(EGoToTime::eEndsBefore, last.start, last.stamp);
    if (result.outcome == EGoToTime::eEndsBefore) {
        result.lineStart = -1;
        result.lineEnd = window_.Size();
    }
    return result;
}

TGoToTimeResult FindTime(const TGoToTime& request)
{
    TGoToTimeResult result;
    const TOpenedSource opened = OpenByteSource(request.path);
    if (!opened.source) {
        result.end = TEnd::CannotOpen(opened.failure);
        return result;
    }
    const TPosition size = opened.source->Size();
    if (size < 0) {
        result.end = TEnd::Of(EEndReason::eFileChanged);
        return result;
    }
    return FindTimeInFile(*opened.source, size, request.query, request.reference, &request.stop, request.encoding);
}

void GoToTimeTask(std::shared_ptr<TGoToTime> request)
{
    TGoToTimeResult result;
    result.end = RunToEnd([&] {
        result = FindTime(*request);
        return result.end;
    });
    CFrameworkLockGuard lock;
    if (!request->stop.load())
        request->client->OnGoToTimeEnd(request.get(), result);
}

}  // namespace

TGoToTimeResult FindTimeInFile(IByteSource& source, TPosition size, const TTimeQuery& query, TPosition reference,
                               const std::atomic<bool>* stop, ETextEncoding encoding)
{
    const time_t changed = source.LastChange();
    const time_t lastChange = changed != 0 ? changed : ::time(nullptr);
    CTimeSearch search(source, std::max<TPosition>(size, 0), lastChange, stop, encoding);
    TGoToTimeResult result = search.Run(query, reference);
    if (result.outcome == EGoToTime::eUnreadable)
        result.end = search.WhyUnreadable();
    return result;
}

CGoToTimeHandle GoToTime(const std::wstring& path, const TTimeQuery& query, TPosition reference,
                         ETextEncoding encoding, IGoToTime& client)
{
    auto request = std::make_shared<TGoToTime>();
    request->path = path;
    request->query = query;
    request->reference = reference;
    request->encoding = encoding;
    request->client = &client;
    if (!StartTask<TGoToTime, &GoToTimeTask>(request, L"File::GoToTime")) {
        TGoToTimeResult result;
        result.end = TEnd::Of(EEndReason::eNoThread);
        client.OnGoToTimeEnd(request.get(), result);
        return {};
    }
    return CGoToTimeHandle(std::move(request));
}

}  // namespace File
