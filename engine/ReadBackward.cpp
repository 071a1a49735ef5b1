#include "ReadBackward.h"

#include "FrameworkLock.h"
#include "TestHooks.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <optional>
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

    static void Task(std::shared_ptr<TRequest> request);

private:
    explicit CReadBackward(std::shared_ptr<TRequest> request)
        : request_(std::move(request)), screen_(request_->screen.get()) {}
    void Run();
    // Hands out every line back to the start of the file, and says how the reading ended;
    // nothing when the client cancelled.
    std::optional<TEnd> HandOutLines();
    // How a reading that handed out its last block ended.
    TEnd EndOfReading() const;
    bool ReadPreviousBlock();
    // Reads the lines of [firstLineStart, blockEnd) that the screen lets through; false when
    // the file shrank before any line was read.
    bool ReadScreenedLines(TPosition firstLineStart, TPosition blockEnd);
    // Adds the lines from the position on until one reaches blockEnd; false when the first of
    // them could not be read.
    bool ReadLinesUpTo(TPosition blockEnd);

    static constexpr TPosition kBlockSize = 8000;
    static constexpr std::size_t kLinesPerLockHold = 64;

    const std::shared_ptr<TRequest> request_;
    // Set before the task started: read without the lock; dropped once stale.
    const ILineScreen* screen_;
    CLineFile file_;
    TPosition startPos_ = 0;  // where the reading began
    CLineArray lines_;
    std::vector<std::size_t> mayPass_;  // the screen's answer for the block being read
};

void CReadBackward::Task(std::shared_ptr<TRequest> request)
{
    CReadBackward reader(std::move(request));
    reader.Run();
}

void CReadBackward::Run()
{
    const std::optional<TEnd> end = RunToEnd([this] { return HandOutLines(); });
    if (!end)
        return;
    CFrameworkLockGuard lock;
    if (!request_->cancelled)
        request_->client->OnStartReached(*end);
}

TEnd CReadBackward::EndOfReading() const
{
    if (file_.Failure().error != 0)
        return TEnd::CannotRead(file_.Failure().error);
    // Short of the start, or a file now shorter than where the reading began: lines were
    // taken away under the reader.
    const TPosition size = file_.Size();
    if (file_.Tell() > 0 || size < 0 || size < startPos_)
        return TEnd::Of(EEndReason::eFileChanged);
    return {};
}

std::optional<TEnd> CReadBackward::HandOutLines()
{
    TRequest* request = request_.get();
    if (!(request->openSource ? file_.Open(request->openSource()) : file_.Open(request->path)))
        return TEnd::CannotOpen(file_.Failure());
    file_.SetEncoding(request->encoding);
    TestHooks::BeforeBufferAllocation();
    startPos_ = file_.Seek(request->position, request->origin);
    while (ReadPreviousBlock()) {
        if (screen_) {
            CFrameworkLockGuard lock;
            // Also a block whose lines were all ruled out looks at the flag.
            if (request->cancelled)
                return std::nullopt;
            if (!screen_->IsCurrent())
                screen_ = nullptr;
        }
        // Nearest line first; a few lines per hold of the lock, the cancel flag checked before
        // and after every line.
        for (std::size_t i = lines_.GetCount(); i > 0;) {
            CFrameworkLockGuard lock;
            for (std::size_t held = 0; held < kLinesPerLockHold && i > 0; ++held) {
                const TLine& line = lines_[--i];
                if (request->cancelled)
                    return std::nullopt;
                request->client->OnLineBefore(line.text, line.start, line.end);
                if (request->cancelled)
                    return std::nullopt;
            }
        }
    }
    return EndOfReading();
}

// Fills lines_ with the lines of the block that ends at the current position E, and leaves the
// position at the block's first line start, where the next block ends.
bool CReadBackward::ReadPreviousBlock()
{
    lines_.RemoveAll();
    const TPosition blockEnd = file_.Tell();
    if (blockEnd <= 0)
        return false;

    // A screen judges larger blocks: the lines it rules out are never handed out, so the block
    // size only sets how often the cancel flag is looked at.
    const TPosition blockSize = screen_ ? static_cast<TPosition>(kScreenBlockBytes) : kBlockSize;
    const TPosition blockStart = std::max<TPosition>(0, blockEnd - blockSize);
    if (screen_)
        file_.FillWindowBefore(blockEnd, static_cast<std::size_t>(blockEnd - blockStart));
    TPosition firstLineStart = 0;
    if (blockStart != 0) {
        // The first bytes of a block that does not start the file belong to a line that starts
        // before it.
        file_.Seek(blockStart, ESeek::eBegin);
        file_.SkipLine();
        firstLineStart = file_.Tell();
    }
    if (firstLineStart >= blockEnd) {
        // No line starts in the block: one line covers it, however long. Its start is found by
        // a backward scan of the bytes, and only its head is decoded.
        const TPosition lineEnd = firstLineStart;
        firstLineStart = file_.LineStartAtOrBefore(blockStart);
        file_.Seek(firstLineStart, ESeek::eBegin);
        TLine& line = lines_.AddLine();
        line.start = firstLineStart;
        if (file_.ReadLineHead(line.text, lineEnd)) {
            line.end = file_.Tell();
        } else {
            lines_.RemoveLast();  // the file shrank meanwhile
        }
        file_.Seek(firstLineStart, ESeek::eBegin);
        return lines_.GetCount() > 0;
    }

    file_.Seek(firstLineStart, ESeek::eBegin);
    const bool read = screen_ ? ReadScreenedLines(firstLineStart, blockEnd) : ReadLinesUpTo(blockEnd);
    file_.Seek(firstLineStart, ESeek::eBegin);
    return read;
}

bool CReadBackward::ReadLinesUpTo(TPosition blockEnd)
{
    for (bool first = true;; first = false) {
        const TPosition start = file_.Tell();
        TLine& line = lines_.AddLine();
        if (!file_.ReadLine(line.text)) {
            lines_.RemoveLast();  // the file ended (or shrank) before the block's end
            return !first;
        }
        line.start = start;
        line.end = file_.Tell();
        if (line.end >= blockEnd)
            return true;
    }
}

bool CReadBackward::ReadScreenedLines(TPosition firstLineStart, TPosition blockEnd)
{
    const auto span = static_cast<std::size_t>(std::min<TPosition>(blockEnd - firstLineStart, kScreenBlockBytes));
    const std::string_view bytes = file_.PeekBytes(firstLineStart, span);
    mayPass_.clear();
    screen_->MayPass(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), mayPass_);
    TPosition readTo = firstLineStart;  // the lines before it are dealt with
    for (std::size_t i = 0; i + 1 < mayPass_.size(); ++i) {
        const TPosition pos = firstLineStart + static_cast<TPosition>(mayPass_[i]);
        // An offset inside an end of line starts no line.
        if (pos < readTo || (pos != firstLineStart && !file_.IsLineStart(pos)))
            continue;
        file_.Seek(pos, ESeek::eBegin);
        TLine& line = lines_.AddLine();
        if (!file_.ReadLine(line.text)) {
            lines_.RemoveLast();  // the file shrank meanwhile
            return lines_.GetCount() > 0;
        }
        line.start = pos;
        line.end = readTo = file_.Tell();
        if (line.end >= blockEnd)
            return true;
    }
    // The bytes the screen did not judge: the line that reaches past the block's end, or the
    // rest of a block that the window could not show whole.
    const TPosition rest = std::max(readTo, firstLineStart + static_cast<TPosition>(mayPass_.back()));
    file_.Seek(rest, ESeek::eBegin);
    if (!file_.IsLineStart(rest))
        file_.SkipLine();
    if (file_.Tell() >= blockEnd)
        return true;
    return ReadLinesUpTo(blockEnd) || lines_.GetCount() > 0 || rest > firstLineStart;
}

}  // namespace File::ReadBackward::_Private

namespace File::ReadBackward {

namespace {

CReadHandle StartReading(const std::wstring& path, TSourceOpener openSource, IReadBackward& client, TPosition position,
                         ESeek origin, ETextEncoding encoding, std::shared_ptr<const ILineScreen> screen)
{
    if (origin == ESeek::eBegin && position == 0)
        return {};
    {
        CLineFile file;
        if (!(openSource ? file.Open(openSource()) : file.Open(path)))
            return {};
        const TPosition size = file.Size();
        if ((origin == ESeek::eBegin || origin == ESeek::eEnd) && position > size)
            return {};
    }
    auto request = std::make_shared<TRequest>(TRequest{path, &client, position, origin, false, std::move(screen), encoding,
                                                       std::move(openSource)});
    if (!StartTask<TRequest, &_Private::CReadBackward::Task>(request, L"File::ReadBackward")) {
        client.OnStartReached(TEnd::Of(EEndReason::eNoThread));
        return {};
    }
    return CReadHandle(std::move(request));
}

}  // namespace

CReadHandle Start(const std::wstring& path, IReadBackward& client, TPosition position, ESeek origin,
                  ETextEncoding encoding, std::shared_ptr<const ILineScreen> screen)
{
    return StartReading(path, nullptr, client, position, origin, encoding, std::move(screen));
}

CReadHandle StartOnSource(TSourceOpener openSource, IReadBackward& client, TPosition position, ESeek origin,
                          ETextEncoding encoding, std::shared_ptr<const ILineScreen> screen)
{
    return StartReading({}, std::move(openSource), client, position, origin, encoding, std::move(screen));
}

}  // namespace File::ReadBackward
