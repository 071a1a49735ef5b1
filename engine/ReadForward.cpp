#include "ReadForward.h"

#include "FrameworkLock.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <optional>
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

// The lines from the file's position on, read whole; with a screen, the lines it rules out are
// passed over without being decoded.
class CLineSource {
public:
    CLineSource(CLineFile& file, const ILineScreen* screen) : file_(file), screen_(screen) {}

    enum class ENext { eLine, ePassedOver, eEnd };

    // Reads the next line that is to be handed out into line, or passes over the rest of a
    // block of lines that the screen ruled out (ePassedOver, so that the caller still looks at
    // the cancel flag while no line comes). passedOver grows by the bytes passed over.
    ENext Next(TBatchLine& line, TPosition& passedOver)
    {
        while (screen_) {
            if (next_ == mayPass_.size() && !JudgeNextBlock())
                return ENext::eEnd;
            const std::size_t offset = mayPass_[next_++];
            const TPosition pos = blockStart_ + static_cast<TPosition>(offset);
            if (next_ == mayPass_.size() && offset != 0) {
                // Where the judged bytes end: the next block starts here.
                if (pos > file_.Tell()) {
                    passedOver += pos - file_.Tell();
                    file_.Seek(pos, ESeek::eBegin);
                }
                return ENext::ePassedOver;
            }
            // A line with no end in the block is read whatever it holds; an offset inside an
            // end of line (or one that a line already read covers) starts no line.
            if (pos < file_.Tell() || (offset != 0 && !file_.IsLineStart(pos)))
                continue;
            passedOver += pos - file_.Tell();
            file_.Seek(pos, ESeek::eBegin);
            break;
        }
        line.start = file_.Tell();
        if (!file_.ReadLine(line.text))
            return ENext::eEnd;
        line.end = file_.Tell();
        return ENext::eLine;
    }

    // The screen no longer matches the client's test: every line from here on is read.
    void DropScreen()
    {
        screen_ = nullptr;
        mayPass_.clear();
        next_ = 0;
        if (!file_.IsLineStart(file_.Tell()))
            file_.SkipLine();
    }
    const ILineScreen* Screen() const { return screen_; }

private:
    bool JudgeNextBlock()
    {
        if (!file_.IsLineStart(file_.Tell()))
            file_.SkipLine();
        blockStart_ = file_.Tell();
        const std::string_view bytes = file_.PeekBytes(blockStart_, kScreenBlockBytes);
        if (bytes.empty())
            return false;
        mayPass_.clear();
        next_ = 0;
        screen_->MayPass(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mayPass_);
        return true;
    }

    CLineFile& file_;
    const ILineScreen* screen_;
    // Offsets from blockStart_ of the lines the screen let through, then where its judging
    // ended; those before next_ are dealt with.
    std::vector<std::size_t> mayPass_;
    std::size_t next_ = 0;
    TPosition blockStart_ = 0;
};

// How a reading that ran to its last line ended: at the end of the file, or short of it because
// a read failed or the file shrank below the position reached.
TEnd EndOfReading(const CLineFile& file)
{
    if (file.Failure().error != 0)
        return TEnd::CannotRead(file.Failure().error);
    const TPosition size = file.Size();
    if (size < 0 || size < file.Tell())
        return TEnd::Of(EEndReason::eFileChanged);
    return {};
}

// Hands out every line from the request's position to the end of the file, and says how the
// reading ended; nothing when the client cancelled.
std::optional<TEnd> HandOutLines(TRequest* request)
{
    CLineFile file;
    if (!(request->openSource ? file.Open(request->openSource()) : file.Open(request->path)))
        return TEnd::CannotOpen(file.Failure());
    file.SetEncoding(request->encoding);
    const TPosition position = file.Seek(request->position, request->origin);
    // A position inside a line (or inside its end of line) continues at the next line.
    if (!file.IsLineStart(position))
        file.SkipLine();
    // Set before the task started and never changed: read without the lock.
    CLineSource source(file, request->screen.get());
    // Lines are read without the lock and handed over a few at a time under one hold of it,
    // still checking the cancel flag before and after every line. The first batches are small
    // so that a client that wants one screen is served at once.
    TestHooks::BeforeBufferAllocation();
    std::vector<TBatchLine> batch(kLargestBatch);
    std::size_t batchSize = kFirstBatch;
    for (bool atEnd = false; !atEnd;) {
        std::size_t count = 0;
        TPosition batchBytes = 0;
        while (count < batchSize && batchBytes < kBatchBytes) {
            TBatchLine& line = batch[count];
            const CLineSource::ENext next = source.Next(line, batchBytes);
            if (next == CLineSource::ENext::eEnd) {
                atEnd = true;
                break;
            }
            if (next == CLineSource::ENext::eLine) {
                batchBytes += line.end - line.start;
                ++count;
            }
        }
        bool screenStale = false;
        {
            CFrameworkLockGuard lock;
            for (std::size_t i = 0; i < count; ++i) {
                if (!request->cancelled)
                    request->client->OnLine(batch[i].text, batch[i].start, batch[i].end);
                if (request->cancelled)
                    return std::nullopt;
            }
            // A batch of lines that were all ruled out still looks at the flag.
            if (request->cancelled)
                return std::nullopt;
            screenStale = source.Screen() && !source.Screen()->IsCurrent();
        }
        if (screenStale)
            source.DropScreen();
        // Outside the lock: giving back large buffers is no work for the client to wait on.
        batchSize = std::min(batchSize * 2, kLargestBatch);
        ReleaseLargeTexts(batch);
    }
    return EndOfReading(file);
}

void ReadTask(std::shared_ptr<TRequest> request)
{
    const std::optional<TEnd> end = RunToEnd([&] { return HandOutLines(request.get()); });
    if (!end)
        return;
    CFrameworkLockGuard lock;
    if (!request->cancelled)
        request->client->OnEnd(*end);
}

}  // namespace

namespace {

CReadHandle StartReading(const std::wstring& path, TSourceOpener openSource, IReadForward& client, TPosition position,
                         ESeek origin, ETextEncoding encoding, std::shared_ptr<const ILineScreen> screen)
{
    if (origin == ESeek::eEnd && position == 0)
        return {};
    {
        CLineFile file;
        if (!(openSource ? file.Open(openSource()) : file.Open(path)))
            return {};
        const TPosition size = file.Size();
        if (origin == ESeek::eBegin && position >= size)
            return {};
        if (origin == ESeek::eEnd && position > size)
            return {};
    }
    auto request = std::make_shared<TRequest>(TRequest{path, &client, position, origin, false, std::move(screen), encoding,
                                                       std::move(openSource)});
    if (!StartTask<TRequest, &ReadTask>(request, L"File::ReadForward")) {
        client.OnEnd(TEnd::Of(EEndReason::eNoThread));
        return {};
    }
    return CReadHandle(std::move(request));
}

}  // namespace

CReadHandle Start(const std::wstring& path, IReadForward& client, TPosition position, ESeek origin,
                  ETextEncoding encoding, std::shared_ptr<const ILineScreen> screen)
{
    return StartReading(path, nullptr, client, position, origin, encoding, std::move(screen));
}

CReadHandle StartOnSource(TSourceOpener openSource, IReadForward& client, TPosition position, ESeek origin,
                          ETextEncoding encoding, std::shared_ptr<const ILineScreen> screen)
{
    return StartReading({}, std::move(openSource), client, position, origin, encoding, std::move(screen));
}

}  // namespace File::ReadForward
