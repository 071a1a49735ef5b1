#include "ReadForward.h"

#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <new>
#include <vector>

namespace File::ReadForward {

namespace {

constexpr std::size_t kFirstBatch = 4;
constexpr std::size_t kLargestBatch = 64;
constexpr TPosition kBatchBytes = 64 * 1024;

struct TBatchLine {
    std::wstring text;
    TPosition start = 0;
    TPosition end = 0;
};

// A batch record keeps its text buffer for the next line; one that held a very long line gives
// it back, so that memory stays bounded by what is handed out, not by the longest line seen.
void ReleaseLargeTexts(std::vector<TBatchLine>& batch)
{
    for (TBatchLine& line : batch)
        if (line.text.capacity() > 16 * 1024)
            std::wstring().swap(line.text);
}

// Ends the task's side of the protocol: the request is freed under the framework lock, so a
// client that holds the lock never sees it vanish.
void FreeRequest(TRequest* request)
{
    delete request;
}

// Hands out every line from the request's position to the end of the file; false when the
// client cancelled and the request is gone.
bool HandOutLines(TRequest* request)
{
    CLineFile file;
    if (!file.Open(request->path))
        return true;
    const TPosition position = file.Seek(request->position, request->origin);
    // A position inside a line (or inside its end of line) continues at the next line.
    if (!file.IsLineStart(position))
        file.SkipLine();
    // Lines are read without the lock and handed over a few at a time under one hold of it,
    // still checking the cancel flag before and after every line. The first batches are small
    // so that a client that wants one screen is served at once.
    std::vector<TBatchLine> batch(kLargestBatch);
    std::size_t batchSize = kFirstBatch;
    for (bool atEnd = false; !atEnd;) {
        std::size_t count = 0;
        TPosition batchBytes = 0;
        while (count < batchSize && batchBytes < kBatchBytes) {
            TBatchLine& line = batch[count];
            line.start = file.Tell();
            if (!file.ReadLine(line.text)) {
                atEnd = true;
                break;
            }
            line.end = file.Tell();
            batchBytes += line.end - line.start;
            ++count;
        }
        {
            CFrameworkLockGuard lock;
            for (std::size_t i = 0; i < count; ++i) {
                if (!request->cancelled)
                    request->client->OnLine(batch[i].text, batch[i].start, batch[i].end);
                if (request->cancelled) {
                    FreeRequest(request);
                    return false;
                }
            }
        }
        // Outside the lock: giving back large buffers is no work for the client to wait on.
        batchSize = std::min(batchSize * 2, kLargestBatch);
        ReleaseLargeTexts(batch);
    }
    return true;
}

void ReadTask(void* argument)
{
    auto* request = static_cast<TRequest*>(argument);
    try {
        if (!HandOutLines(request))
            return;
    } catch (const std::bad_alloc&) {
        // Out of memory: the reading ends as at the end of the file, and the process lives on.
    }
    CFrameworkLockGuard lock;
    if (!request->cancelled)
        request->client->OnEnd();
    FreeRequest(request);
}

}  // namespace

bool Start(const std::wstring& path, IReadForward* client, TPosition position, int origin,
           TRequest** requestHandle)
{
    CFrameworkLockGuard lock;
    if (origin == 2 && position == 0)
        return false;
    {
        CLineFile file;
        if (!file.Open(path))
            return false;
        const TPosition size = file.Size();
        if (origin == 0 && position >= size)
            return false;
        if (origin == 2 && position > size)
            return false;
    }
    auto* request = new TRequest{path, client, position, origin, false};
    if (requestHandle)
        *requestHandle = request;
    CWorkerThreadPool::Instance().StartThread(&ReadTask, request, L"File::ReadForward");
    return true;
}

}  // namespace File::ReadForward
