#include "Find.h"

#include "FindFile.h"
#include "FindLineBlock.h"
#include "FindPattern.h"
#include "FindReadAhead.h"
#include "HostSearch.h"
#include "FrameworkLock.h"
#include "PathLookup.h"
#include "RegexPattern.h"
#include "RegexSearch.h"
#include "SeriesNeighbour.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace File {

namespace {

constexpr std::size_t kBlockSize = 512000;
constexpr TPosition kNoStop = -1;

// The blocks overlap by L bytes, so a block must be much longer than L or the search would crawl
// (or, for L beyond a block, never end): a text longer than half a block gets blocks of twice its
// length. Where a match is found does not depend on the block size.
std::size_t BlockSizeFor(std::size_t length)
{
    return length <= kBlockSize / 2 ? kBlockSize : 2 * length;
}

// One running search. Reading and comparing run without the framework lock; every callback is
// decided under it, after a look at `stop`.
class CFindTask {
public:
    CFindTask(TFind* find, CFindPattern::EDirection direction, const wchar_t* taskName)
        : find_(find), forward_(direction == CFindPattern::EDirection::eForward),
          unitsOnly_(IsUtf16(find->encoding)),
          pattern_(find->regex ? std::wstring() : find->text, direction, find->encoding),
          length_(static_cast<TPosition>(pattern_.Length())),
          blockSize_(BlockSizeFor(pattern_.Length())), reader_(blockSize_, CFindPattern::kPadding, taskName)
    {
        if (find->regex)
            regex_.emplace(find->regex);
    }

    void RunForward();
    void RunBackward();

private:
    bool Stopped() const { return find_->stop.load(); }
    // Looked at under the framework lock, like every decision to call back: the client sets the
    // flag under it.
    bool StopSeen() const
    {
        CFrameworkLockGuard lock;
        return Stopped();
    }
    void ReportNotFound(const TEnd& end = {});
    void ReportFound(TPosition matchStart, TPosition matchLength);
    // bytesRead: the file's bytes searched so far, each counted once. Reported only when the
    // percentage rises.
    void ReportProgress(TPosition bytesRead, TPosition fileSize);
    // Opens path for the blocks (and for the regular expression's whole lines); false with
    // OnNotFound when it cannot be opened.
    bool Open(const std::wstring& path);
    bool OpenFirst();
    // Steps into the series neighbour; false (with OnNotFound) when there is none or it cannot be
    // opened.
    bool OpenNeighbour(const TSeriesStep& step);
    // The file's size before each block. A file that vanished or shrank ends the search: its bytes
    // are no longer what the client asked to search.
    bool RefreshSize(TPosition& sizeNow);
    // Reads [filePos, filePos + count) whole; otherwise the file changed under us and the search
    // ends (nullptr).
    const unsigned char* ReadBlock(TPosition filePos, std::size_t count);
    // The pattern's first (forward) or last (backward) hit in the block at blockStart; in UTF-16
    // only a hit at a unit boundary counts, not one made of the halves of two units.
    std::size_t SearchBlock(const unsigned char* block, std::size_t count, TPosition blockStart) const;
    // The match that starts in the block, found by the text or by the regular expression: false
    // (with OnNotFound) when the lines around the block could not be read.
    bool Search(const unsigned char* block, std::size_t count, TPosition blockStart, std::size_t& at,
                TPosition& matchLength);
    bool SearchRegex(const unsigned char* block, std::size_t count, TPosition blockStart, std::size_t& at,
                     TPosition& matchLength);
    // Where the host says the blocks may go on from: forward to the first match in [pos, to) (or
    // to where none can start any more), backward down to just above the last one in [from, pos).
    // The blocks then find the match themselves. False when the search ended here (stopped, or
    // the connection lost, with OnNotFound); a host that cannot search leaves pos as it was and
    // is not asked again.
    bool AskHostForward(TPosition& pos, TPosition to);
    // Whether to ask the host now, once per part of the file searched (before and after the
    // wrap): starting a command on the host costs as much as reading megabytes, so the bytes
    // nearest the start are read here first, where the next match usually is.
    bool AskHostNow(bool& asked, TPosition searchedHere, TPosition left) const;
    bool AskHostBackward(TPosition& pos, TPosition from);
    // False, with OnNotFound, when the answer ends the search; eCannot drops the host search.
    bool TakeHostAnswer(const THostAnswer& answer);

    TFind* find_;
    const bool forward_;
    const bool unitsOnly_;  // hits start at even distances from the file's start
    CFindPattern pattern_;     // empty for a regular expression
    const TPosition length_;  // the overlap of the blocks: 0 for a regular expression
    const std::size_t blockSize_;
    // Not for a text so long that its blocks are larger than usual: the ring of buffers would
    // cost several times the text's length.
    const bool readAhead_ = blockSize_ == kBlockSize;
    CFindReadAhead reader_;     // blocks come with padding for the kernels
    std::optional<CRegexSearch> regex_;  // set for a regular expression
    CFindFile lineFile_;                 // the regular expression's reads around a block
    CFindLineBlock lines_;               // the whole lines around the current block
    // The search by the host of the first file, when it is remote and the text fits (HostSearch.h).
    std::unique_ptr<CHostSearch> host_;
    std::wstring currentPath_;  // the file being searched: the first one or a series file
    TPosition lastSize_ = 0;    // the current file's size at the previous look
    int lastPercent_ = 0;  // of the current file
};

void CFindTask::ReportNotFound(const TEnd& end)
{
    CFrameworkLockGuard lock;
    if (!Stopped())
        find_->client->OnNotFound(find_, end);
}

void CFindTask::ReportFound(TPosition matchStart, TPosition matchLength)
{
    CFrameworkLockGuard lock;
    if (!Stopped())
        find_->client->OnFound(find_, currentPath_, matchStart, matchStart + matchLength);
}

void CFindTask::ReportProgress(TPosition bytesRead, TPosition fileSize)
{
    if (fileSize <= 0)
        return;  // an empty file has no percentage
    // Never back: a file that grows under the search makes the share of it already searched
    // smaller.
    const int percent = static_cast<int>(std::min<TPosition>(bytesRead * 100 / fileSize, 100));
    if (percent <= lastPercent_)
        return;
    lastPercent_ = percent;
    CFrameworkLockGuard lock;
    if (!Stopped())
        find_->client->OnProgress(find_, currentPath_, percent);
}

bool CFindTask::Open(const std::wstring& path)
{
    if (!reader_.Open(path)) {
        ReportNotFound(TEnd::CannotOpen(reader_.OpenFailure()));
        return false;
    }
    if (regex_ && !lineFile_.Open(path)) {
        ReportNotFound(TEnd::CannotOpen(lineFile_.Failure()));
        return false;
    }
    return true;
}

bool CFindTask::OpenFirst()
{
    currentPath_ = find_->path;
    if (!Open(currentPath_))
        return false;
    if (!regex_)
        host_ = CHostSearch::For(currentPath_, find_->text, find_->encoding);
    if ((lastSize_ = reader_.Size()) < 0) {
        ReportNotFound(TEnd::Of(EEndReason::eFileChanged));
        return false;
    }
    return true;
}

bool CFindTask::OpenNeighbour(const TSeriesStep& step)
{
    // A neighbour that is not there ends the series: all there was has been searched, unless a
    // part of the series could not be looked at.
    const std::optional<std::wstring> onDisk = step.path ? FindPathIgnoringCase(*step.path) : std::nullopt;
    if (!onDisk) {
        ReportNotFound(step.problem.empty() ? TEnd{} : TEnd{EEndReason::eFailed, 0, step.problem});
        return false;
    }
    host_.reset();  // only the first file is searched by its host
    if (!Open(*onDisk))
        return false;
    if ((lastSize_ = reader_.Size()) < 0) {
        ReportNotFound(TEnd::Of(EEndReason::eFileChanged));
        return false;
    }
    currentPath_ = *onDisk;
    lastPercent_ = -1;  // the neighbour's own percentages start over, from its 0 %
    return true;
}

bool CFindTask::RefreshSize(TPosition& sizeNow)
{
    sizeNow = reader_.Size();
    if (sizeNow < 0) {
        // A file that can no longer be asked may still be readable (deleted, but open); one that
        // cannot be read either (its host unreachable) says why.
        if (!reader_.Read(0, lastSize_ > 0 ? 1 : 0) && reader_.LastReadError() != 0) {
            const int error = reader_.LastReadError();
            ReportNotFound(TEnd{EEndReason::eCannotRead, error, reader_.FailureText(error)});
        } else {
            ReportNotFound(TEnd::Of(EEndReason::eFileChanged));
        }
        return false;
    }
    if (sizeNow < lastSize_) {
        ReportNotFound(TEnd::Of(EEndReason::eFileChanged));
        return false;
    }
    lastSize_ = sizeNow;
    return true;
}

bool CFindTask::TakeHostAnswer(const THostAnswer& answer)
{
    switch (answer.kind) {
    case THostAnswer::EKind::eStopped:
        return false;
    case THostAnswer::EKind::eLost:
        ReportNotFound(TEnd{EEndReason::eCannotRead, ENOTCONN, answer.text});
        return false;
    case THostAnswer::EKind::eCannot:
        host_.reset();
        return true;
    default:
        return true;
    }
}

bool CFindTask::AskHostNow(bool& asked, TPosition searchedHere, TPosition left) const
{
    const TPosition near = TestHooks::g_nearBytesSearchedHere.load(std::memory_order_relaxed);
    if (!host_ || asked || searchedHere < near || left <= near)
        return false;
    asked = true;
    return true;
}

bool CFindTask::AskHostForward(TPosition& pos, TPosition to)
{
    const THostAnswer answer = host_->First(pos, to, find_->stop);
    if (!TakeHostAnswer(answer))
        return false;
    if (answer.kind == THostAnswer::EKind::eFound)
        pos = std::max(pos, answer.at);
    else if (answer.kind == THostAnswer::EKind::eNone)
        pos = std::max(pos, to - length_ + 1);
    return true;
}

bool CFindTask::AskHostBackward(TPosition& pos, TPosition from)
{
    const THostAnswer answer = host_->Last(from, pos, length_, find_->stop);
    if (!TakeHostAnswer(answer))
        return false;
    if (answer.kind == THostAnswer::EKind::eFound)
        pos = std::min(pos, std::max(from, answer.at) + 2 * length_ - 1);
    else if (answer.kind == THostAnswer::EKind::eNone)
        pos = std::min(pos, from + length_ - 1);
    return true;
}

const unsigned char* CFindTask::ReadBlock(TPosition filePos, std::size_t count)
{
    const unsigned char* block = reader_.Read(filePos, count);
    if (!block) {
        const int error = reader_.LastReadError();
        ReportNotFound(error != 0 ? TEnd{EEndReason::eCannotRead, error, reader_.FailureText(error)}
                                  : TEnd::Of(EEndReason::eFileChanged));
    }
    return block;
}

void CFindTask::RunForward()
{
    if (!OpenFirst())
        return;
    TPosition stopPos = std::max<TPosition>(find_->position, 0);
    if (stopPos > lastSize_) {
        ReportNotFound(TEnd::Of(EEndReason::eFileChanged));  // no longer what the client saw
        return;
    }
    TPosition fileSize = lastSize_;
    TPosition pos = stopPos;
    // Before the wrap the search goes up to the end of the file, after it up to where it started.
    // A start at the very end wraps at once, like a start anywhere else.
    bool wrapped = false;
    TPosition searched = 0;  // bytes of this file behind us, each counted once
    TPosition searchedTo = pos;
    TPosition passStart = pos;  // where the search of this part of the file began
    bool hostAsked = false;     // in this part
    for (;;) {
        TPosition sizeNow = 0;
        if (!RefreshSize(sizeNow))
            return;
        if (!wrapped)
            fileSize = sizeNow;  // the file may have grown
        ReportProgress(searched, fileSize);
        if (StopSeen())
            return;

        const TPosition limit = wrapped ? stopPos : sizeNow;
        if (AskHostNow(hostAsked, pos - passStart, limit - pos)) {
            const TPosition from = pos;
            if (!AskHostForward(pos, limit))
                return;
            searched += pos - from;
            searchedTo = pos;
        }
        const std::size_t count = static_cast<std::size_t>(
            std::clamp<TPosition>(limit - pos, 0, static_cast<TPosition>(blockSize_)));
        const TPosition blockStart = pos;
        const unsigned char* block = ReadBlock(blockStart, count);
        if (!block)
            return;
        pos += static_cast<TPosition>(count);
        // The blocks overlap by L bytes, which the first of them has searched already.
        searched += std::max<TPosition>(pos - std::max(blockStart, searchedTo), 0);
        searchedTo = std::max(searchedTo, pos);
        // Unless this block ends the file or the search, the next ones start L bytes before the end
        // of the one before them, as long as whole blocks fit below the limit.
        if (count == blockSize_ && pos != limit && readAhead_) {
            const TPosition next = pos - length_;
            const TPosition step = static_cast<TPosition>(blockSize_) - length_;
            const TPosition room = limit - next - static_cast<TPosition>(blockSize_);
            reader_.Plan(next, step, blockSize_, room < 0 ? 0 : static_cast<std::size_t>(room / step + 1));
        }

        std::size_t at = CFindPattern::npos;
        TPosition matchLength = length_;
        if (!Search(block, count, blockStart, at, matchLength))
            return;
        if (at != CFindPattern::npos) {
            ReportFound(blockStart + static_cast<TPosition>(at), matchLength);
            return;
        }
        if (wrapped && pos == stopPos) {
            ReportNotFound();
            return;
        }
        if (count < blockSize_) {  // the end of the file
            const TSeriesStep next = find_->acrossFiles ? NextFileOfSeries(currentPath_) : TSeriesStep{};
            if (next.inSeries) {
                if (!OpenNeighbour(next))
                    return;
                fileSize = lastSize_;
                searched = 0;
                stopPos = kNoStop;  // from here on only a match, a missing file or stop ends it
            } else if (stopPos == 0 || stopPos == kNoStop) {
                // Searched from its first byte: the whole file is behind us. (A file of a series
                // that has no next one ends here too.)
                ReportNotFound();
                return;
            } else {
                wrapped = true;
            }
            pos = searchedTo = passStart = 0;
            hostAsked = false;
            if (StopSeen())
                return;
            continue;
        }
        // The next block repeats the last L bytes, so a match across the boundary is found.
        pos = pos > length_ ? pos - length_ : 0;
    }
}

std::size_t CFindTask::SearchBlock(const unsigned char* block, std::size_t count, TPosition blockStart) const
{
    const auto length = static_cast<std::size_t>(length_);
    std::size_t from = 0;
    std::size_t to = count;
    for (;;) {
        std::size_t at = pattern_.Search(block + from, to - from);
        if (at == CFindPattern::npos || !unitsOnly_ || length == 0)
            return at == CFindPattern::npos ? at : from + at;
        at += from;
        if (((blockStart + static_cast<TPosition>(at)) & 1) == 0)
            return at;
        // Look on past this hit: after its start, or before it.
        if (forward_) {
            from = at + 1;
        } else {
            to = at + length - 1;
        }
        if (to < from + length)
            return CFindPattern::npos;
    }
}

bool CFindTask::Search(const unsigned char* block, std::size_t count, TPosition blockStart, std::size_t& at,
                       TPosition& matchLength)
{
    if (regex_)
        return SearchRegex(block, count, blockStart, at, matchLength);
    at = SearchBlock(block, count, blockStart);
    return true;
}

bool CFindTask::SearchRegex(const unsigned char* block, std::size_t count, TPosition blockStart, std::size_t& at,
                            TPosition& matchLength)
{
    // Most blocks lack the expression's plain start: the lines around them are not read.
    if (!regex_->MayStartIn(block, count)) {
        at = CFindPattern::npos;
        return true;
    }
    if (!lines_.Assemble(lineFile_, blockStart, block, count)) {
        const int error = lines_.LastReadError();
        ReportNotFound(error != 0 ? TEnd::CannotRead(error) : TEnd::Of(EEndReason::eFileChanged));
        return false;
    }
    const std::size_t from = lines_.BlockOffset();
    const TRegexMatch match = forward_ ? regex_->First(lines_.Data(), lines_.Size(), from, from + count)
                                       : regex_->Last(lines_.Data(), lines_.Size(), from, from + count);
    at = match.Found() ? match.start - from : CFindPattern::npos;
    matchLength = static_cast<TPosition>(match.length);
    return true;
}

void CFindTask::RunBackward()
{
    if (!OpenFirst())
        return;
    TPosition fileSize = lastSize_;
    TPosition stopPos = std::max<TPosition>(find_->position, 0);
    if (stopPos > fileSize) {
        ReportNotFound(TEnd::Of(EEndReason::eFileChanged));  // no longer what the client saw
        return;
    }
    TPosition pos = stopPos;
    // Before the wrap the search goes down to the start of the file, after it down to where it
    // started. A start at 0 (which the client also passes for "from the end") wraps at once.
    bool wrapped = false;
    TPosition searched = 0;  // bytes of this file behind us, each counted once
    TPosition searchedFrom = pos;
    TPosition passStart = pos;  // where the search of this part of the file began
    bool hostAsked = false;     // in this part
    for (;;) {
        TPosition sizeNow = 0;
        if (!RefreshSize(sizeNow))
            return;
        if (wrapped || stopPos == kNoStop)
            fileSize = sizeNow;
        ReportProgress(searched, fileSize);
        if (StopSeen())
            return;

        const TPosition floor = wrapped ? stopPos : 0;
        if (AskHostNow(hostAsked, passStart - pos, pos - floor)) {
            const TPosition from = pos;
            if (!AskHostBackward(pos, floor))
                return;
            searched += from - pos;
            searchedFrom = pos;
        }
        const std::size_t count = static_cast<std::size_t>(
            std::clamp<TPosition>(pos - floor, 0, static_cast<TPosition>(blockSize_)));
        const TPosition blockStart = pos - static_cast<TPosition>(count);
        const unsigned char* block = ReadBlock(blockStart, count);
        if (!block)
            return;
        searched += std::max<TPosition>(std::min(pos, searchedFrom) - blockStart, 0);
        searchedFrom = std::min(searchedFrom, blockStart);
        // Unless this block reaches the start or ends the search, the next ones end L bytes above
        // the start of the one before them, as long as whole blocks fit above the floor.
        if (count == blockSize_ && blockStart != floor && blockStart + length_ <= sizeNow && readAhead_) {
            const TPosition next = blockStart + length_ - static_cast<TPosition>(blockSize_);
            const TPosition step = static_cast<TPosition>(blockSize_) - length_;
            const TPosition room = next - floor;
            reader_.Plan(next, -step, blockSize_, room < 0 ? 0 : static_cast<std::size_t>(room / step + 1));
        }

        std::size_t at = CFindPattern::npos;
        TPosition matchLength = length_;
        if (!Search(block, count, blockStart, at, matchLength))
            return;
        if (at != CFindPattern::npos) {
            ReportFound(blockStart + static_cast<TPosition>(at), matchLength);
            return;
        }
        pos = blockStart;
        if (wrapped && pos == stopPos) {
            ReportNotFound();
            return;
        }
        if (count < blockSize_) {  // the start of the file
            const TSeriesStep previous = find_->acrossFiles ? PreviousFileOfSeries(currentPath_) : TSeriesStep{};
            if (previous.inSeries) {
                if (!OpenNeighbour(previous))
                    return;
                fileSize = lastSize_;
                searched = 0;
                stopPos = kNoStop;
            } else if (stopPos == kNoStop) {
                ReportNotFound();
                return;
            } else {
                wrapped = true;
            }
            pos = searchedFrom = lastSize_;  // the end of this file, or of the previous one
            if (pos == stopPos) {
                ReportNotFound();  // the whole file lay below the start
                return;
            }
            passStart = pos;
            hostAsked = false;
            if (StopSeen())
                return;
            continue;
        }
        // The next block reaches L bytes above this one, so a match across the boundary is found.
        pos = std::min(pos + length_, lastSize_);
    }
}

template <CFindPattern::EDirection Direction>
void FindTask(std::shared_ptr<TFind> find)
{
    // The task reports its own ends; what it throws ends the search here.
    const std::optional<TEnd> failure = RunToEnd([&]() -> std::optional<TEnd> {
        CFindTask task(find.get(), Direction,
                       Direction == CFindPattern::EDirection::eForward ? L"WorkerThreadForward" : L"WorkerThreadBackward");
        if constexpr (Direction == CFindPattern::EDirection::eForward)
            task.RunForward();
        else
            task.RunBackward();
        return std::nullopt;
    });
    if (!failure)
        return;
    CFrameworkLockGuard lock;
    if (!find->stop.load())
        find->client->OnNotFound(find.get(), *failure);
}

template <CFindPattern::EDirection Direction>
CFindHandle StartFind(std::shared_ptr<TFind> find, const wchar_t* name)
{
    if (!StartTask<TFind, &FindTask<Direction>>(find, name)) {
        find->client->OnNotFound(find.get(), TEnd::Of(EEndReason::eNoThread));
        return {};
    }
    return CFindHandle(std::move(find));
}

std::shared_ptr<TFind> NewFind(const std::wstring& path, const std::wstring& text, TPosition position,
                               bool acrossFiles, ETextEncoding encoding, IFind& client,
                               std::shared_ptr<const CRegexPattern> regex = nullptr)
{
    auto find = std::make_shared<TFind>();
    find->path = path;
    find->text = text;
    find->regex = std::move(regex);
    find->encoding = encoding;
    find->position = position;
    find->acrossFiles = acrossFiles;
    find->client = &client;
    return find;
}

}  // namespace

CFindHandle FindForward(const std::wstring& path, const std::wstring& text, TPosition position, bool acrossFiles,
                        ETextEncoding encoding, IFind& client)
{
    return StartFind<CFindPattern::EDirection::eForward>(NewFind(path, text, position, acrossFiles, encoding, client),
                                                         L"WorkerThreadForward");
}

CFindHandle FindBackward(const std::wstring& path, const std::wstring& text, TPosition position, bool acrossFiles,
                         ETextEncoding encoding, IFind& client)
{
    return StartFind<CFindPattern::EDirection::eBackward>(NewFind(path, text, position, acrossFiles, encoding, client),
                                                          L"WorkerThreadBackward");
}

CFindHandle FindForward(const std::wstring& path, std::shared_ptr<const CRegexPattern> regex, TPosition position,
                        bool acrossFiles, IFind& client)
{
    const std::wstring expression = regex->Expression();
    const ETextEncoding encoding = regex->Encoding();
    return StartFind<CFindPattern::EDirection::eForward>(
        NewFind(path, expression, position, acrossFiles, encoding, client, std::move(regex)), L"WorkerThreadForward");
}

CFindHandle FindBackward(const std::wstring& path, std::shared_ptr<const CRegexPattern> regex, TPosition position,
                         bool acrossFiles, IFind& client)
{
    const std::wstring expression = regex->Expression();
    const ETextEncoding encoding = regex->Encoding();
    return StartFind<CFindPattern::EDirection::eBackward>(
        NewFind(path, expression, position, acrossFiles, encoding, client, std::move(regex)), L"WorkerThreadBackward");
}

}  // namespace File
