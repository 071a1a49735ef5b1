#include "ReadBackward.h"

#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <new>
#include <vector>

namespace File::ReadBackward::_Private {

// The backward reading task: block by block towards the start of the file, each block split into
// lines with the forward rules and handed out nearest line first.
class CReadBackward {
public:
    struct TLine {
        std::wstring text;
        TPosition start = 0;
        TPosition end = 0;
    };

    // The lines of one block while they are handed out. Keeps its records between blocks so that
    // their text buffers are reused instead of allocated per line.
    class CLineArray {
    public:
        TLine& AddLine() {
            if (count_ == lines_.size())
                lines_.emplace_back();
            return lines_[count_++];
        }
        void RemoveLast() { --count_; }
        // Keeps the records for the next block, but gives back the buffer of a very long line, so
        // that memory stays bounded by one block, not by the longest line ever seen.
        void RemoveAll()
        {
            for (std::size_t i = 0; i < count_; ++i)
                if (lines_[i].text.capacity() > 16 * 1024)
                    std::wstring().swap(lines_[i].text);
            count_ = 0;
        }
        std::size_t GetCount() const { return count_; }
        const TLine& operator[](std::size_t index) const { return lines_[index]; }

    private:
        std::vector<TLine> lines_;
        std::size_t count_ = 0;  // lines_[0, count_) hold this block's lines
    };

    static void Task(void* argument);

private:
    explicit CReadBackward(TRequest* request) : request_(request) {}
    enum THandOut { kEnded, kRequestFreed };

    void Run();
    // Hands out every line back to the start of the file; kRequestFreed when the client
    // cancelled and the request is gone.
    THandOut HandOutLines();
    bool ReadPreviousBlock();

    static constexpr TPosition kBlockSize = 8000;
    static constexpr std::size_t kLinesPerLockHold = 64;

    TRequest* request_;
    CLineFile file_;
    CLineArray lines_;
};

void CReadBackward::Task(void* argument)
{
    CReadBackward reader(static_cast<TRequest*>(argument));
    reader.Run();
}

void CReadBackward::Run()
{
    TRequest* request = request_;
    try {
        if (HandOutLines() == kRequestFreed)
            return;
    } catch (const std::bad_alloc&) {
        // Out of memory: the reading ends as at the start of the file, and the process lives on.
    }
    CFrameworkLockGuard lock;
    if (!request->cancelled)
        request->client->OnEnd(request->context);
    delete request;
}

CReadBackward::THandOut CReadBackward::HandOutLines()
{
    TRequest* request = request_;
    if (!file_.Open(request->path))
        return kEnded;
    file_.Seek(request->position, request->origin);
    while (ReadPreviousBlock()) {
        // Nearest line first; a few lines per hold of the lock, the cancel flag checked before
        // and after every line.
        for (std::size_t i = lines_.GetCount(); i > 0;) {
            CFrameworkLockGuard lock;
            for (std::size_t held = 0; held < kLinesPerLockHold && i > 0; ++held) {
                const TLine& line = lines_[--i];
                if (request->cancelled) {
                    delete request;
                    return kRequestFreed;
                }
                request->client->OnLine(request->context, line.text, line.start, line.end);
                if (request->cancelled) {
                    delete request;
                    return kRequestFreed;
                }
            }
        }
    }
    return kEnded;
}

// Fills lines_ with the lines of the block that ends at the current position E, and leaves the
// position at the block's first line start, where the next block ends.
bool CReadBackward::ReadPreviousBlock()
{
    lines_.RemoveAll();
    const TPosition blockEnd = file_.Tell();
    if (blockEnd <= 0)
        return false;

    const TPosition blockStart = std::max<TPosition>(0, blockEnd - kBlockSize);
    TPosition firstLineStart = 0;
    if (blockStart != 0) {
        // The first bytes of a block that does not start the file belong to a line that starts
        // before it.
        file_.Seek(blockStart, 0);
        file_.SkipLine();
        firstLineStart = file_.Tell();
    }
    if (firstLineStart >= blockEnd) {
        // No line starts in the block: one line covers it, however long. Its start is found by
        // a backward scan of the bytes, and only its head is decoded.
        const TPosition lineEnd = firstLineStart;
        firstLineStart = file_.LineStartAtOrBefore(blockStart);
        file_.Seek(firstLineStart, 0);
        TLine& line = lines_.AddLine();
        line.start = firstLineStart;
        if (file_.ReadLineHead(line.text, lineEnd)) {
            line.end = file_.Tell();
        } else {
            lines_.RemoveLast();  // the file shrank meanwhile
        }
        file_.Seek(firstLineStart, 0);
        return lines_.GetCount() > 0;
    }

    file_.Seek(firstLineStart, 0);
    for (;;) {
        const TPosition start = file_.Tell();
        TLine& line = lines_.AddLine();
        if (!file_.ReadLine(line.text)) {
            lines_.RemoveLast();  // the file ended (or shrank) before the block's end
            break;
        }
        line.start = start;
        line.end = file_.Tell();
        if (line.end >= blockEnd)
            break;
    }
    file_.Seek(firstLineStart, 0);
    return lines_.GetCount() > 0;
}

}  // namespace File::ReadBackward::_Private

namespace File::ReadBackward {

bool Start(const std::wstring& path, IReadBackward* client, void* context, TPosition position,
           int origin, TRequest** requestHandle)
{
    if (origin == 0 && position == 0)
        return false;
    {
        CLineFile file;
        if (!file.Open(path))
            return false;
        const TPosition size = file.Size();
        if ((origin == 0 || origin == 2) && position > size)
            return false;
    }
    auto* request = new TRequest{path, client, context, position, origin, false};
    if (requestHandle)
        *requestHandle = request;
    CWorkerThreadPool::Instance().StartThread(&_Private::CReadBackward::Task, request,
                                              L"File::ReadBackward");
    return true;
}

}  // namespace File::ReadBackward
