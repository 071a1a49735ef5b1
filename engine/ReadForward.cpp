#include "ReadForward.h"

#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

namespace File::ReadForward {

namespace {

// Ends the task's side of the protocol: the request is freed under the framework lock, so a
// client that holds the lock never sees it vanish.
void FreeRequest(TRequest* request)
{
    delete request;
}

void ReadTask(void* argument)
{
    auto* request = static_cast<TRequest*>(argument);
    CLineFile file;
    if (file.Open(request->path)) {
        TPosition position = file.Seek(request->position, request->origin);
        // A position inside a line (the byte before it is not LF) continues at the next line.
        if (position != 0) {
            const bool afterLineFeed = file.ReadRange(position - 1, position) == L"\n";
            file.Seek(position, 0);
            if (!afterLineFeed)
                file.SkipLine();
        }
        TPosition start = file.Tell();
        std::wstring text;
        while (file.ReadLine(text)) {
            CFrameworkLockGuard lock;
            const TPosition end = file.Tell();
            if (!request->cancelled)
                request->client->OnLine(text, start, end);
            start = end;
            if (request->cancelled) {
                FreeRequest(request);
                return;
            }
        }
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
