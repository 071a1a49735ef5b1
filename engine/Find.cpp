#include "Find.h"

#include "FindFile.h"
#include "FindPattern.h"
#include "FrameworkLock.h"
#include "SeriesFile.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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
    CFindTask(TFind* find, CFindPattern::EDirection direction)
        : find_(find), pattern_(find->text, direction), length_(static_cast<TPosition>(pattern_.Length())),
          blockSize_(BlockSizeFor(pattern_.Length())), buffer_(blockSize_ + CFindPattern::kPadding)
    {
    }

    void RunForward();
    void RunBackward();

private:
    enum class EOutcome { eGoOn, eEnded };

    bool Stopped() const { return find_->stop.load(); }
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
    // ends.
    bool ReadBlock(TPosition filePos, std::size_t count);

    TFind* find_;
    CFindPattern pattern_;
    const TPosition length_;
    const std::size_t blockSize_;
    std::vector<unsigned char> buffer_;  // [0, n) the block in hand; then padding for the kernels
    CFindFile file_;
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
    if (!file_.Open(currentPath_) || (lastSize_ = file_.Size()) < 0) {
        ReportNotFound();
        return false;
    }
    return true;
}

bool CFindTask::OpenNeighbour(const std::optional<std::wstring>& lowerCasedPath)
{
    file_.Close();
    const std::optional<std::wstring> onDisk = FindPathIgnoringCase(*lowerCasedPath);
    if (!onDisk || !file_.Open(*onDisk) || (lastSize_ = file_.Size()) < 0) {
        ReportNotFound();
        return false;
    }
    currentPath_ = *onDisk;
    return true;
}

bool CFindTask::RefreshSize(TPosition& sizeNow)
{
    sizeNow = file_.Size();
    if (sizeNow < 0 || sizeNow < lastSize_) {
        ReportNotFound();
        return false;
    }
    lastSize_ = sizeNow;
    return true;
}

bool CFindTask::ReadBlock(TPosition filePos, std::size_t count)
{
    if (file_.ReadAt(filePos, buffer_.data(), count) != static_cast<long long>(count)) {
        ReportNotFound();
        return false;
    }
    return true;
}

void CFindTask::RunForward()
{
    if (!OpenFirst())
        return;
    TPosition stopPos = std::max<TPosition>(find_->position, 0);
    TPosition fileSize = lastSize_;
    TPosition bytesRead = 0;
    TPosition pos = stopPos;
    for (;;) {
        TPosition sizeNow = 0;
        if (!RefreshSize(sizeNow))
            return;
        if (stopPos == kNoStop || pos > stopPos)
            fileSize = sizeNow;  // the file may have grown
        ReportProgress(bytesRead, fileSize);
        if (Stopped())
            return;

        // After the wrap the search goes up to where it started, before it up to the end.
        const TPosition limit = stopPos != kNoStop && pos < stopPos ? stopPos : sizeNow;
        const std::size_t count =
            static_cast<std::size_t>(std::clamp<TPosition>(limit - pos, 0, static_cast<TPosition>(blockSize_)));
        const TPosition blockStart = pos;
        if (!ReadBlock(blockStart, count))
            return;
        bytesRead += static_cast<TPosition>(count);
        pos += static_cast<TPosition>(count);

        const std::size_t at = pattern_.Search(buffer_.data(), count);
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
            if (Stopped())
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
    for (;;) {
        TPosition sizeNow = 0;
        if (!RefreshSize(sizeNow))
            return;
        if (stopPos == kNoStop || pos > stopPos)
            fileSize = sizeNow;
        ReportProgress(bytesRead, fileSize);
        if (Stopped())
            return;

        // After the wrap the search goes down to where it started, before it down to the start.
        const TPosition floor = stopPos != kNoStop && pos > stopPos ? stopPos : 0;
        const std::size_t count =
            static_cast<std::size_t>(std::clamp<TPosition>(pos - floor, 0, static_cast<TPosition>(blockSize_)));
        const TPosition blockStart = pos - static_cast<TPosition>(count);
        if (!ReadBlock(blockStart, count))
            return;
        bytesRead += static_cast<TPosition>(count);

        const std::size_t at = pattern_.Search(buffer_.data(), count);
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
            if (Stopped())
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
    CFindTask task(find.get(), Direction);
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
