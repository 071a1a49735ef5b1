#include "Find.h"

#include "FindPattern.h"
#include "FindReadAhead.h"
#include "FrameworkLock.h"
#include "SeriesFile.h"
#include "WorkerThreadPool.h"

#include <algorithm>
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
        : find_(find), pattern_(find->text, direction), length_(static_cast<TPosition>(pattern_.Length())),
          blockSize_(BlockSizeFor(pattern_.Length())), reader_(blockSize_, CFindPattern::kPadding, taskName)
    {
    }

    void RunForward();
    void RunBackward();

private:
    bool Stopped() const { return find_->stop.load(); }
    // Looked at under the framework lock, like every decision to call back: the client sets the
    // flag and signals the event under it, and once the task has seen the flag it frees the
    // record, which must not happen while the client is still signalling.
    bool StopSeen() const
    {
        CFrameworkLockGuard lock;
        return Stopped();
    }
    void ReportNotFound();
    void ReportFound(TPosition matchStart);
    void ReportProgress(TPosition bytesRead, TPosition fileSize);
    bool OpenFirst();
    // Steps into the series neighbour; false (with OnNotFound) when it cannot be opened.
    bool OpenNeighbour(const std::optional<std::wstring>& lowerCasedPath);
    // The file's size before each block. A file that vanished or shrank ends the search: its bytes
    // are no longer what the client asked to search.
    bool RefreshSize(TPosition& sizeNow);
    // Reads [filePos, filePos + count) whole; otherwise the file changed under us and the search
    // ends (nullptr).
    const unsigned char* ReadBlock(TPosition filePos, std::size_t count);

    TFind* find_;
    CFindPattern pattern_;
    const TPosition length_;
    const std::size_t blockSize_;
    // Not for a text so long that its blocks are larger than usual: the ring of buffers would
    // cost several times the text's length.
    const bool readAhead_ = blockSize_ == kBlockSize;
    CFindReadAhead reader_;     // blocks come with padding for the kernels
    std::wstring currentPath_;  // the file being searched: the first one or a series file
    TPosition lastSize_ = 0;    // the current file's size at the previous look
    int lastPercent_ = 0;
};

void CFindTask::ReportNotFound()
{
    CFrameworkLockGuard lock;
    if (!Stopped())
        find_->client->OnNotFound(find_, find_->context);
}

void CFindTask::ReportFound(TPosition matchStart)
{
    CFrameworkLockGuard lock;
    if (!Stopped())
        find_->client->OnFound(find_, find_->context, currentPath_, matchStart, matchStart + length_);
}

void CFindTask::ReportProgress(TPosition bytesRead, TPosition fileSize)
{
    if (fileSize <= 0)
        return;  // an empty file has no percentage
    const int percent = static_cast<int>(bytesRead * 100 / fileSize);
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    CFrameworkLockGuard lock;
    if (!Stopped())
        find_->client->OnProgress(find_, find_->context, currentPath_, percent);
}

bool CFindTask::OpenFirst()
{
    currentPath_ = find_->path;
    if (!reader_.Open(currentPath_) || (lastSize_ = reader_.Size()) < 0) {
        ReportNotFound();
        return false;
    }
    return true;
}

bool CFindTask::OpenNeighbour(const std::optional<std::wstring>& lowerCasedPath)
{
    const std::optional<std::wstring> onDisk = FindPathIgnoringCase(*lowerCasedPath);
    if (!onDisk || !reader_.Open(*onDisk) || (lastSize_ = reader_.Size()) < 0) {
        ReportNotFound();
        return false;
    }
    currentPath_ = *onDisk;
    return true;
}

bool CFindTask::RefreshSize(TPosition& sizeNow)
{
    sizeNow = reader_.Size();
    if (sizeNow < 0 || sizeNow < lastSize_) {
        ReportNotFound();
        return false;
    }
    lastSize_ = sizeNow;
    return true;
}

const unsigned char* CFindTask::ReadBlock(TPosition filePos, std::size_t count)
{
    const unsigned char* block = reader_.Read(filePos, count);
    if (!block)
        ReportNotFound();
    return block;
}

void CFindTask::RunForward()
{
    if (!OpenFirst())
        return;
    TPosition stopPos = std::max<TPosition>(find_->position, 0);
    TPosition fileSize = lastSize_;
    TPosition bytesRead = 0;
    TPosition pos = stopPos;
    // After the wrap the search goes up to where it started, before it up to the end.
    const auto blockLimit = [&](TPosition from, TPosition sizeNow) {
        return stopPos != kNoStop && from < stopPos ? stopPos : sizeNow;
    };
    for (;;) {
        TPosition sizeNow = 0;
        if (!RefreshSize(sizeNow))
            return;
        if (stopPos == kNoStop || pos > stopPos)
            fileSize = sizeNow;  // the file may have grown
        ReportProgress(bytesRead, fileSize);
        if (StopSeen())
            return;

        const std::size_t count = static_cast<std::size_t>(
            std::clamp<TPosition>(blockLimit(pos, sizeNow) - pos, 0, static_cast<TPosition>(blockSize_)));
        const TPosition blockStart = pos;
        const unsigned char* block = ReadBlock(blockStart, count);
        if (!block)
            return;
        bytesRead += static_cast<TPosition>(count);
        pos += static_cast<TPosition>(count);
        // Unless this block ends the file or the search, the next ones start L bytes before the end
        // of the one before them, as long as whole blocks fit below the limit.
        if (count == blockSize_ && pos != stopPos && readAhead_) {
            const TPosition next = pos - length_;
            const TPosition step = static_cast<TPosition>(blockSize_) - length_;
            const TPosition room = blockLimit(next, sizeNow) - next - static_cast<TPosition>(blockSize_);
            reader_.Plan(next, step, blockSize_, room < 0 ? 0 : static_cast<std::size_t>(room / step + 1));
        }

        const std::size_t at = pattern_.Search(block, count);
        if (at != CFindPattern::npos) {
            ReportFound(blockStart + static_cast<TPosition>(at));
            return;
        }
        if (pos == stopPos) {
            ReportNotFound();
            return;
        }
        if (count < blockSize_) {  // the end of the file
            const std::optional<std::wstring> next =
                find_->acrossFiles ? NextSeriesFile(currentPath_) : std::nullopt;
            if (next) {
                if (!OpenNeighbour(next))
                    return;
                fileSize = lastSize_;
                bytesRead = 0;
                stopPos = kNoStop;  // from here on only a match, a missing file or stop ends it
                pos = 0;
            } else {
                // Only a file outside a series wraps; a series file is never one.
                if (stopPos == 0 || stopPos == kNoStop) {
                    ReportNotFound();
                    return;
                }
                pos = 0;
            }
            if (StopSeen())
                return;
        }
        // The next block repeats the last L bytes, so a match across the boundary is found.
        pos = pos > length_ ? pos - length_ : 0;
    }
}

void CFindTask::RunBackward()
{
    if (!OpenFirst())
        return;
    TPosition fileSize = lastSize_;
    TPosition stopPos = find_->position;
    TPosition pos = stopPos;
    if (stopPos <= 0) {
        stopPos = 0;  // from the end down to the first byte, without a wrap
        pos = fileSize;
    } else if (stopPos > fileSize) {
        ReportNotFound();  // the file is no longer what the client saw
        return;
    }
    TPosition bytesRead = 0;
    // After the wrap the search goes down to where it started, before it down to the start.
    const auto blockFloor = [&](TPosition from) { return stopPos != kNoStop && from > stopPos ? stopPos : 0; };
    for (;;) {
        TPosition sizeNow = 0;
        if (!RefreshSize(sizeNow))
            return;
        if (stopPos == kNoStop || pos > stopPos)
            fileSize = sizeNow;
        ReportProgress(bytesRead, fileSize);
        if (StopSeen())
            return;

        const std::size_t count = static_cast<std::size_t>(
            std::clamp<TPosition>(pos - blockFloor(pos), 0, static_cast<TPosition>(blockSize_)));
        const TPosition blockStart = pos - static_cast<TPosition>(count);
        const unsigned char* block = ReadBlock(blockStart, count);
        if (!block)
            return;
        bytesRead += static_cast<TPosition>(count);
        // Unless this block reaches the start or ends the search, the next ones end L bytes above
        // the start of the one before them, as long as whole blocks fit above the floor.
        if (count == blockSize_ && blockStart != stopPos && blockStart + length_ <= sizeNow && readAhead_) {
            const TPosition next = blockStart + length_ - static_cast<TPosition>(blockSize_);
            const TPosition step = static_cast<TPosition>(blockSize_) - length_;
            const TPosition room = next - blockFloor(blockStart + length_);
            reader_.Plan(next, -step, blockSize_, room < 0 ? 0 : static_cast<std::size_t>(room / step + 1));
        }

        const std::size_t at = pattern_.Search(block, count);
        if (at != CFindPattern::npos) {
            ReportFound(blockStart + static_cast<TPosition>(at));
            return;
        }
        pos = blockStart;
        if (pos == stopPos) {
            ReportNotFound();
            return;
        }
        if (count < blockSize_) {  // the start of the file
            const std::optional<std::wstring> previous =
                find_->acrossFiles ? PreviousSeriesFile(currentPath_) : std::nullopt;
            if (previous) {
                if (!OpenNeighbour(previous))
                    return;
                fileSize = lastSize_;
                bytesRead = 0;
                stopPos = kNoStop;
                pos = fileSize;
            } else {
                if (stopPos == kNoStop) {
                    ReportNotFound();
                    return;
                }
                pos = lastSize_;  // wrap around to the end
                if (pos == stopPos) {
                    ReportNotFound();
                    return;
                }
            }
            if (StopSeen())
                return;
        }
        // The next block reaches L bytes above this one, so a match across the boundary is found.
        pos = std::min(pos + length_, lastSize_);
    }
}

template <CFindPattern::EDirection Direction>
void FindTask(void* argument)
{
    std::unique_ptr<TFind> find(static_cast<TFind*>(argument));
    CFindTask task(find.get(), Direction,
                   Direction == CFindPattern::EDirection::eForward ? L"WorkerThreadForward" : L"WorkerThreadBackward");
    if constexpr (Direction == CFindPattern::EDirection::eForward)
        task.RunForward();
    else
        task.RunBackward();
}

TFind* NewFind(const std::wstring& path, const std::wstring& text, TPosition position, bool acrossFiles,
               IFind* client, void* context)
{
    auto* find = new TFind;
    find->path = path;
    find->text = text;
    find->position = position;
    find->acrossFiles = acrossFiles;
    find->client = client;
    find->context = context;
    return find;
}

}  // namespace

void FindForward(const std::wstring& path, const std::wstring& text, TPosition position, bool acrossFiles,
                 IFind* client, void* context, TFind** findHandle)
{
    TFind* find = NewFind(path, text, position, acrossFiles, client, context);
    *findHandle = find;
    CWorkerThreadPool::Instance().StartThread(FindTask<CFindPattern::EDirection::eForward>, find,
                                              L"WorkerThreadForward");
}

void FindBackward(const std::wstring& path, const std::wstring& text, TPosition position, bool acrossFiles,
                  IFind* client, void* context, TFind** findHandle)
{
    TFind* find = NewFind(path, text, position, acrossFiles, client, context);
    *findHandle = find;
    CWorkerThreadPool::Instance().StartThread(FindTask<CFindPattern::EDirection::eBackward>, find,
                                              L"WorkerThreadBackward");
}

}  // namespace File
