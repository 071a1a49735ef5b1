#include "GoToTime.h"

#include "FrameworkLock.h"
#include "ReadOnlyFile.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace File {

namespace {

// Without year in the stamps nor in the time asked for, a leap year, so February 29th exists.
constexpr int kYearIfNone = 2000;
// Below this distance the bisection gives way to reading the lines in between.
constexpr TPosition kLinearSpan = 16 * 1024;
// A probe's first read: a few lines. Reads that go on where the last one ended double up to
// kLargestRead, for the passes over unstamped stretches.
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
    CFileWindow(int fd, TPosition size, const std::atomic<bool>* stop) : fd_(fd), size_(size), stop_(stop) {}

    TPosition Size() const { return size_; }
    bool Failed() const { return failed_; }
    TPosition BytesRead() const { return bytesRead_; }

    // The bytes from filePos on that the window holds after making at least min(want, the rest of
    // the file) of them available; 0 at the end, after a failed read or a stop.
    std::size_t At(TPosition filePos, std::size_t want, const char*& bytes)
    {
        if (failed_ || filePos < 0 || filePos >= size_)
            return 0;
        const std::size_t needed = static_cast<std::size_t>(std::min<TPosition>(want, size_ - filePos));
        if (filePos < bufPos_ || filePos + static_cast<TPosition>(needed) > bufPos_ + static_cast<TPosition>(bufLen_)) {
            if (stop_ && stop_->load()) {
                failed_ = true;
                return 0;
            }
            const bool onward = filePos >= bufPos_ && filePos <= bufPos_ + static_cast<TPosition>(bufLen_) && bufLen_ > 0;
            readSize_ = onward ? std::min(readSize_ * 2, kLargestRead) : kFirstRead;
            const std::size_t count = static_cast<std::size_t>(
                std::min<TPosition>(static_cast<TPosition>(std::max(needed, readSize_)), size_ - filePos));
            buffer_.resize(std::max(buffer_.size(), count));
            const long long got = ReadFullyAt(fd_, filePos, buffer_.data(), count);
            if (got != static_cast<long long>(count)) {
                failed_ = true;  // the file shrank under us, or a read error
                return 0;
            }
            bytesRead_ += got;
            bufPos_ = filePos;
            bufLen_ = count;
        }
        const std::size_t offset = static_cast<std::size_t>(filePos - bufPos_);
        bytes = buffer_.data() + offset;
        return bufLen_ - offset;
    }

private:
    const int fd_;
    const TPosition size_;
    const std::atomic<bool>* stop_;
    std::vector<char> buffer_;
    TPosition bufPos_ = 0;     // file position of buffer_[0]
    std::size_t bufLen_ = 0;   // bytes of buffer_ that hold the file from bufPos_ on
    std::size_t readSize_ = kFirstRead;
    TPosition bytesRead_ = 0;
    bool failed_ = false;
};

class CTimeSearch {
public:
    CTimeSearch(int fd, TPosition size, const std::atomic<bool>* stop) : window_(fd, size, stop) {}

    TGoToTimeResult Run(const TTimeQuery& query, TPosition reference);

private:
    // The position of the first LF in [from, upTo), or -1.
    TPosition FindLf(TPosition from, TPosition upTo);
    // The first line starting in [from, limit) and no further than `bound` bytes after from (-1:
    // no bound) that carries a stamp. A position after 0 counts as inside a line unless an LF
    // stands before it.
    std::optional<TLineStamp> FirstStampAfter(TPosition from, TPosition limit, TPosition bound);
    // The last such line starting in [max(floor, before - bound), before) (bound -1: no bound),
    // the lines read from the back.
    std::optional<TLineStamp> LastStampBefore(TPosition before, TPosition floor, TPosition bound);
    // The line starting at start, when it carries a stamp.
    std::optional<TLineStamp> StampAt(TPosition start);
    // The position of the last LF in [from, upTo), or -1.
    TPosition FindLastLf(TPosition from, TPosition upTo);
    // The byte after the line's end of line (CR CR LF, CR LF, lone CR, lone LF), the size for a
    // last line without one, -1 when it lies beyond kProbeBound.
    TPosition LineEnd(TPosition start);
    // The start of the file's last line, when it lies within kProbeBound of the end.
    std::optional<TPosition> LastLineStart();
    int64_t Key(const TStampTime& stamp) const { return StampMilliseconds(stamp, yearIfNone_); }
    TGoToTimeResult Result(EGoToTime outcome, TPosition start, const TStampTime& stamp);
    // The file's last line, with the last stamp seen.
    TGoToTimeResult EndsBefore(const TLineStamp& last);

    CFileWindow window_;
    TStampTime target_;
    int yearIfNone_ = kYearIfNone;
};

TPosition CTimeSearch::FindLf(TPosition from, TPosition upTo)
{
    upTo = std::min(upTo, window_.Size());
    while (from < upTo) {
        const char* bytes = nullptr;
        std::size_t count = window_.At(from, 1, bytes);
        if (count == 0)
            return -1;
        count = static_cast<std::size_t>(std::min<TPosition>(static_cast<TPosition>(count), upTo - from));
        if (const void* lf = std::memchr(bytes, '\n', count))
            return from + (static_cast<const char*>(lf) - bytes);
        from += static_cast<TPosition>(count);
    }
    return -1;
}

std::optional<TLineStamp> CTimeSearch::FirstStampAfter(TPosition from, TPosition limit, TPosition bound)
{
    limit = std::min(limit, window_.Size());
    const TPosition giveUp = bound < 0 ? limit : std::min(limit, from + bound);
    TPosition pos = from;
    if (pos > 0) {
        const TPosition lf = FindLf(pos - 1, giveUp);
        if (lf < 0)
            return std::nullopt;
        pos = lf + 1;
    }
    while (pos < giveUp) {
        const char* bytes = nullptr;
        std::size_t count = window_.At(pos, kMaxStampBytes, bytes);
        if (count == 0)
            return std::nullopt;
        count = std::min(count, kMaxStampBytes);
        const std::size_t lineLength = std::find_if(bytes, bytes + count, [](char c) { return c == '\n' || c == '\r'; }) - bytes;
        TLineStamp line{pos, {}};
        if (ReadTimeStamp(bytes, lineLength, line.stamp))
            return line;
        const TPosition lf = FindLf(pos, giveUp);
        if (lf < 0)
            return std::nullopt;
        pos = lf + 1;
    }
    return std::nullopt;
}

std::optional<TLineStamp> CTimeSearch::StampAt(TPosition start)
{
    const char* bytes = nullptr;
    std::size_t count = std::min(window_.At(start, kMaxStampBytes, bytes), kMaxStampBytes);
    count = std::find_if(bytes, bytes + count, [](char c) { return c == '\n' || c == '\r'; }) - bytes;
    TLineStamp line{start, {}};
    if (count > 0 && ReadTimeStamp(bytes, count, line.stamp))
        return line;
    return std::nullopt;
}

TPosition CTimeSearch::FindLastLf(TPosition from, TPosition upTo)
{
    // Chunks that double as the search goes back: near a line start only a few lines are read.
    for (TPosition chunk = static_cast<TPosition>(kFirstRead); upTo > from; chunk = std::min<TPosition>(chunk * 2, kLargestRead)) {
        const TPosition chunkStart = std::max(from, upTo - chunk);
        const char* bytes = nullptr;
        std::size_t count = window_.At(chunkStart, static_cast<std::size_t>(upTo - chunkStart), bytes);
        if (count == 0)
            return -1;
        count = static_cast<std::size_t>(std::min<TPosition>(static_cast<TPosition>(count), upTo - chunkStart));
        if (const void* lf = ::memrchr(bytes, '\n', count))
            return chunkStart + (static_cast<const char*>(lf) - bytes);
        upTo = chunkStart;
    }
    return -1;
}

std::optional<TLineStamp> CTimeSearch::LastStampBefore(TPosition before, TPosition floor, TPosition bound)
{
    before = std::min(before, window_.Size());
    const TPosition lowest = std::max<TPosition>({floor, 0, bound < 0 ? 0 : before - bound});
    // A line starts at 0 and after every LF; an LF just before `before` starts a line at it.
    for (TPosition upTo = before - 1;;) {
        const TPosition lf = FindLastLf(std::max<TPosition>(lowest - 1, 0), upTo);
        if (lf < 0)
            break;
        if (std::optional<TLineStamp> line = StampAt(lf + 1))
            return line;
        upTo = lf;
    }
    if (lowest == 0 && before > 0)
        return StampAt(0);
    return std::nullopt;
}

TPosition CTimeSearch::LineEnd(TPosition start)
{
    const TPosition upTo = std::min(window_.Size(), start + kProbeBound);
    for (TPosition pos = start; pos < upTo;) {
        const char* bytes = nullptr;
        std::size_t count = window_.At(pos, 1, bytes);
        if (count == 0)
            return -1;
        count = static_cast<std::size_t>(std::min<TPosition>(static_cast<TPosition>(count), upTo - pos));
        const char* eol = std::find_if(bytes, bytes + count, [](char c) { return c == '\n' || c == '\r'; });
        if (eol == bytes + count) {
            pos += static_cast<TPosition>(count);
            continue;
        }
        const TPosition at = pos + (eol - bytes);
        if (*eol == '\n')
            return at + 1;
        // A CR: with LF after it, or CR LF after it, the end of line is longer.
        const char* next = nullptr;
        const std::size_t ahead = window_.At(at, 3, next);
        if (ahead >= 2 && next[1] == '\n')
            return at + 2;
        if (ahead >= 3 && next[1] == '\r' && next[2] == '\n')
            return at + 3;
        return at + 1;
    }
    return upTo == window_.Size() ? upTo : -1;
}

std::optional<TPosition> CTimeSearch::LastLineStart()
{
    const TPosition size = window_.Size();
    if (size == 0)
        return std::nullopt;
    // The end of line of the last line is not a line start of its own.
    TPosition end = size;
    const char* bytes = nullptr;
    if (window_.At(size - 1, 1, bytes) > 0 && bytes[0] == '\n')
        --end;
    const TPosition lowest = std::max<TPosition>(0, end - kProbeBound);
    const TPosition lf = FindLastLf(lowest, end);
    if (lf >= 0)
        return lf + 1;
    if (lowest == 0 && !window_.Failed())
        return TPosition{0};
    return std::nullopt;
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
    // Known only when a stamped line lies within the bound of the end: the bisection copes
    // without it, and a long unstamped tail then counts as no stamps.
    std::optional<TLineStamp> last = LastStampBefore(size, 0, kProbeBound);
    // A long unstamped header: the first stamp is read up to, at what the header costs, without
    // the framework lock and open to a stop.
    if (!first && last)
        first = FirstStampAfter(0, last->start + 1, -1);
    if (window_.Failed() || !first) {
        TGoToTimeResult result;
        result.outcome = window_.Failed() ? EGoToTime::eUnreadable : EGoToTime::eNoStamps;
        result.bytesRead = window_.BytesRead();
        return result;
    }

    TStampTime referenceStamp = first->stamp;
    if (query.kind != ETimeQuery::eAbsolute && reference > 0) {
        const TPosition before = std::min(reference, size - 1) + 1;  // lines starting at or before it
        if (std::optional<TLineStamp> atTop = LastStampBefore(before, 0, kProbeBound))
            referenceStamp = atTop->stamp;
    }
    std::wstring why;
    if (!ResolveTimeQuery(query, referenceStamp, target_, why)) {
        TGoToTimeResult result;
        result.outcome = window_.Failed() ? EGoToTime::eUnreadable : EGoToTime::eBeforeYearOne;
        result.why = window_.Failed() ? std::wstring() : why;
        result.bytesRead = window_.BytesRead();
        return result;
    }
    yearIfNone_ = target_.HasYear() ? target_.year : kYearIfNone;
    const int64_t wanted = Key(target_);

    if (Key(first->stamp) >= wanted) {
        if (Key(first->stamp) == wanted)
            return Result(EGoToTime::eFound, first->start, first->stamp);
        return Result(EGoToTime::eStartsAfter, 0, first->stamp);
    }
    if (last && Key(last->stamp) < wanted)
        return EndsBefore(*last);

    // Invariant: `low` is a stamped line before the time, `high` (when known) one at or after it,
    // and the answer lies after low and no later than high; probes look below `limit` only.
    TLineStamp low = *first;
    std::optional<TLineStamp> high = last;
    TPosition limit = high ? high->start : size;
    while (limit - low.start > kLinearSpan && !window_.Failed()) {
        const TPosition middle = low.start + (limit - low.start) / 2;
        std::optional<TLineStamp> probe = FirstStampAfter(middle, limit, kProbeBound);
        if (!probe)
            probe = LastStampBefore(middle, low.start + 1, kProbeBound);
        if (!probe) {
            limit = middle;  // no stamp here: narrow below
            continue;
        }
        if (Key(probe->stamp) < wanted) {
            low = *probe;
        } else {
            high = probe;
            limit = high->start;
        }
    }
    // Every stamped line between low and high is read, so the line found has its previous stamped
    // line before the time. Without high, no further than a probe would look.
    const TPosition scanEnd = high ? high->start : std::min(size, limit + kProbeBound);
    for (TPosition pos = low.start + 1;;) {
        const std::optional<TLineStamp> line = FirstStampAfter(pos, scanEnd, -1);
        if (!line)
            break;
        if (Key(line->stamp) >= wanted)
            return Result(EGoToTime::eFound, line->start, line->stamp);
        low = *line;
        pos = line->start + 1;
    }
    if (!high)
        return EndsBefore(low);
    return Result(EGoToTime::eFound, high->start, high->stamp);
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

void GoToTimeTask(void* argument)
{
    std::unique_ptr<TGoToTime> request(static_cast<TGoToTime*>(argument));
    TGoToTimeResult result;
    const int fd = OpenRegularFileForReading(request->path);
    if (fd >= 0) {
        struct stat status {};
        if (::fstat(fd, &status) == 0)
            result = FindTimeInFile(fd, status.st_size, request->query, request->reference, &request->stop);
        ::close(fd);
    }
    CFrameworkLockGuard lock;
    if (!request->stop.load())
        request->client->OnGoToTimeEnd(request.get(), request->context, result);
}

}  // namespace

TGoToTimeResult FindTimeInFile(int fd, TPosition size, const TTimeQuery& query, TPosition reference,
                               const std::atomic<bool>* stop)
{
    CTimeSearch search(fd, std::max<TPosition>(size, 0), stop);
    return search.Run(query, reference);
}

void GoToTime(const std::wstring& path, const TTimeQuery& query, TPosition reference, IGoToTime* client,
              void* context, TGoToTime** handle)
{
    auto* request = new TGoToTime;
    request->path = path;
    request->query = query;
    request->reference = reference;
    request->client = client;
    request->context = context;
    *handle = request;
    CWorkerThreadPool::Instance().StartThread(GoToTimeTask, request, L"File::GoToTime");
}

}  // namespace File
