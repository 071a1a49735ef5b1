#include "CopyToClipBoard.h"

#include "ByteOrderMark.h"
#include "FileTextUtf8.h"
#include "FrameworkLock.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <sys/mman.h>

namespace File {

// ------------------------------------------------------------------------------- CCopyText

namespace {

constexpr std::size_t kFirstBlock = 64 * 1024;
constexpr std::size_t kLargestBlock = 4 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// A block of capacity bytes; a large one in huge pages where the system allows them, since
// faulting in a large text page by page costs more than building it.
char* AllocateBlock(std::size_t capacity)
{
    if (capacity % kHugePage == 0) {
        if (void* bytes = std::aligned_alloc(kHugePage, capacity)) {
            ::madvise(bytes, capacity, MADV_HUGEPAGE);
            return static_cast<char*>(bytes);
        }
    } else if (void* bytes = std::malloc(capacity)) {
        return static_cast<char*>(bytes);
    }
    throw std::bad_alloc();
}

}  // namespace

void CCopyText::TFree::operator()(char* bytes) const
{
    std::free(bytes);
}

char* CCopyText::Reserve(std::size_t n)
{
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < n) {
        // Blocks grow with the text, so a small copy stays small and a large one has few blocks.
        const std::size_t grown = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        const std::size_t capacity = std::max(grown, n);
        blocks_.push_back(TBlock{std::unique_ptr<char[], TFree>(AllocateBlock(capacity)), 0, capacity});
    }
    TBlock& block = blocks_.back();
    return block.bytes.get() + block.size;
}

void CCopyText::Commit(std::size_t count)
{
    blocks_.back().size += count;
    size_ += count;
}

void CCopyText::Append(const char* bytes, std::size_t n)
{
    if (n == 0)
        return;
    std::memcpy(Reserve(n), bytes, n);
    Commit(n);
}

std::string CCopyText::ToString() const
{
    std::string text;
    text.reserve(size_);
    for (const TBlock& block : blocks_)
        text.append(block.bytes.get(), block.size);
    return text;
}

// ------------------------------------------------------------------------------- memory

namespace {

// A "Key: N kB" line of /proc/meminfo, in bytes; -1 when missing.
TPosition MemInfoValue(const char* key)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    long long kib = 0;
    std::string unit;
    while (in >> name >> kib) {
        std::getline(in, unit);
        if (name == std::string(key) + ":")
            return static_cast<TPosition>(kib) * 1024;
    }
    return -1;
}

// The room left below this process's control group limit (version 2); -1 without a limit.
TPosition ControlGroupRoom()
{
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line;
    std::string group;
    while (std::getline(cgroup, line))
        if (line.rfind("0::", 0) == 0)
            group = line.substr(3);
    if (group.empty())
        return -1;
    const std::string folder = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
    std::ifstream maxFile(folder + "/memory.max");
    std::ifstream currentFile(folder + "/memory.current");
    std::string limit;
    long long current = 0;
    if (!(maxFile >> limit) || limit == "max" || !(currentFile >> current))
        return -1;
    return std::max<TPosition>(0, std::stoll(limit) - current);
}

std::wstring SizeText(TPosition bytes)
{
    static const wchar_t* const units[] = {L"KiB", L"MiB", L"GiB", L"TiB", L"PiB", L"EiB"};
    if (bytes < 1024)
        return std::to_wstring(bytes) + L" bytes";
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    wchar_t text[64];
    std::swprintf(text, 64, L"%.1f %ls", value, units[unit]);
    return text;
}

std::wstring TooLargeText(TPosition rangeBytes, TPosition available)
{
    return L"The selection of " + SizeText(rangeBytes) + L" is too large to copy to the clipboard: it needs about " +
           SizeText(CopyMemoryNeeded(rangeBytes)) + L" of memory, and " + SizeText(std::max<TPosition>(0, available)) +
           L" is available";
}

}  // namespace

TPosition AvailableMemory()
{
    TPosition available = MemInfoValue("MemAvailable");
    const TPosition room = ControlGroupRoom();
    if (room >= 0 && (available < 0 || room < available))
        available = room;
    return available;
}

TPosition CopyMemoryNeeded(TPosition rangeBytes)
{
    // A trace's text takes about one byte per byte of the range; the clipboard holds one copy
    // more while the text is handed over to it.
    return rangeBytes > INT64_MAX / 2 ? INT64_MAX : rangeBytes * 2;
}

std::wstring CopyTooLargeMessage(TPosition rangeBytes, TPosition available)
{
    if (available < 0 || CopyMemoryNeeded(rangeBytes) <= available)
        return {};
    return TooLargeText(rangeBytes, available);
}

// ------------------------------------------------------------------------------- the task

namespace {

// How much is read between two looks at the stop flag (and progress reports in between).
constexpr TPosition kCheckBytes = 64 * 1024;
// The most raw bytes encoded into the text in one step (an encoded byte takes up to 3 bytes).
constexpr std::size_t kEncodeStep = 64 * 1024;
// A line buffer that held a longer line is given back after it.
constexpr std::size_t kKeptLineCapacity = 1024 * 1024;

class CCopier {
public:
    explicit CCopier(TCopy& copy) : copy_(copy) {}

    // Stopped, failed with a message, or done with the text in Text().
    struct TResult {
        bool stopped = false;
        std::wstring failure;
        TEnd end;  // why, when failure is set
    };
    // The read failure: the file ended early or was replaced (it changed), or a read failed.
    TResult ReadFailed() const
    {
        const int error = file_.Failure().error;
        return {false, kCopyReadFailed, error != 0 ? TEnd::CannotRead(error) : TEnd::Of(EEndReason::eFileChanged)};
    }
    TResult Run();
    CCopyText& Text() { return text_; }

private:
    TResult Copy();
    // Every kCheckBytes and at every new progress value, under the framework lock: reports the
    // progress; false when the client stopped the copy.
    bool Checkpoint(TPosition pos);
    // The text the view holds of the line that starts at lineStart; leaves the position alone.
    std::wstring HeldTextAt(TPosition lineStart);
    enum class EJudgement { eCopied, eLeftOut, eStopped };
    // The line test, with the stop flag, under the framework lock.
    EJudgement Judge(TPosition lineStart);
    // The file's text of the bytes at filePos (FileTextUtf8.h), whatever the screen shows: UTF-8
    // bytes as they are, UTF-16 converted and without the mark at the file's start.
    void AppendFileText(const std::string& bytes, TPosition filePos);

    TCopy& copy_;
    CLineFile file_;
    CCopyText text_;
    std::string line_;   // raw bytes of the line being read, from its start (or the range's start)
    TPosition lastCheck_ = 0;
};

CCopier::TResult CCopier::Run()
{
    if (copy_.end <= copy_.start)
        return {};
    const std::wstring tooLarge = CopyTooLargeMessage(copy_.end - copy_.start, AvailableMemory());
    if (!tooLarge.empty())
        return {false, tooLarge, TEnd::Of(EEndReason::eOutOfMemory)};
    if (!file_.Open(copy_.path))
        return {false, kCopyReadFailed, TEnd::CannotOpen(file_.Failure())};
    // For the line test alone: the copied text is the file's, whatever the view decodes.
    file_.SetEncoding(copy_.encoding);
    // A UTF-16 text starts at a unit.
    if (IsUtf16(copy_.encoding))
        copy_.start -= copy_.start & 1;
    if (file_.Size() < copy_.end || file_.Seek(copy_.start, ESeek::eBegin) != copy_.start)
        return ReadFailed();
    TResult result = Copy();
    // The text is only good when it came from the file that the path still names.
    if (!result.stopped && result.failure.empty() && (!file_.IsStillAt(copy_.path) || file_.Size() < copy_.end))
        result = ReadFailed();
    return result;
}

CCopier::TResult CCopier::Copy()
{
    const TPosition end = copy_.end;
    lastCheck_ = copy_.start;
    for (bool first = true;; first = false) {
        const TPosition lineStart = file_.Tell();
        line_.clear();
        bool ended = false;
        while (!ended && file_.Tell() < end) {
            const auto room = static_cast<std::size_t>(std::min<TPosition>(end - file_.Tell(), 1 << 30));
            if (!file_.ReadLinePiece(line_, room, ended))
                return ReadFailed();  // the file ended before the range did
            if (!Checkpoint(file_.Tell()))
                return {true, {}, {}};
        }
        // A line whose end of line lies whole in the range is joined by LF, the range's last
        // one too, so that a copy of a whole file is its text with every end of line an LF. A
        // line that reaches the range's end otherwise is its last, read raw up to that end.
        const TPosition contentEnd = lineStart + static_cast<TPosition>(line_.size());
        const bool whole = ended && contentEnd < file_.Tell() && file_.Tell() <= end;
        const bool last = !whole || file_.Tell() >= end;
        // The first line may start inside a line; it is judged by that whole line.
        const EJudgement judgement = Judge(first ? file_.LineStartAtOrBefore(lineStart) : lineStart);
        if (judgement == EJudgement::eStopped)
            return {true, {}, {}};
        if (whole) {
            if (judgement == EJudgement::eCopied) {
                AppendFileText(line_, lineStart);
                text_.Append("\n", 1);
            }
            if (last)
                return {};
        } else {
            if (judgement == EJudgement::eCopied) {
                // The raw bytes reach into the end of line when the range ends inside it.
                if (contentEnd < end) {
                    const std::string_view lineEndBytes =
                        file_.PeekBytes(contentEnd, static_cast<std::size_t>(end - contentEnd));
                    if (lineEndBytes.size() != static_cast<std::size_t>(end - contentEnd))
                        return ReadFailed();
                    line_.append(lineEndBytes);
                }
                AppendFileText(line_, lineStart);
            }
            return {};
        }
        if (line_.capacity() > kKeptLineCapacity)
            std::string().swap(line_);
    }
}

bool CCopier::Checkpoint(TPosition pos)
{
    const TPosition length = copy_.end - copy_.start;
    const int perMille = static_cast<int>(static_cast<__int128>(pos - copy_.start) * 1000 / length);
    if (perMille == copy_.lastPerMille && pos - lastCheck_ < kCheckBytes)
        return true;
    lastCheck_ = pos;
    CFrameworkLockGuard lock;
    if (copy_.stop)
        return false;
    if (perMille != copy_.lastPerMille) {
        copy_.client->OnCopyProgress(perMille);
        copy_.lastPerMille = perMille;
    }
    return !copy_.stop;
}

std::wstring CCopier::HeldTextAt(TPosition lineStart)
{
    const TPosition after = file_.Tell();
    file_.Seek(lineStart, ESeek::eBegin);
    std::wstring text;
    // A known end past the head stops the reading once the head is full, however long the line.
    file_.ReadLineHead(text, lineStart + static_cast<TPosition>(kLineHeadChars) + 1);
    file_.Seek(after, ESeek::eBegin);
    return text;
}

CCopier::EJudgement CCopier::Judge(TPosition lineStart)
{
    if (!copy_.accept)
        return EJudgement::eCopied;  // no lock per line: the checkpoints look at the stop flag
    const std::wstring held = HeldTextAt(lineStart);
    CFrameworkLockGuard lock;
    if (copy_.stop)
        return EJudgement::eStopped;
    const bool accepted = copy_.accept(held);
    if (copy_.stop)
        return EJudgement::eStopped;
    return accepted ? EJudgement::eCopied : EJudgement::eLeftOut;
}

void CCopier::AppendFileText(const std::string& bytes, TPosition filePos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool utf16 = IsUtf16(copy_.encoding);
    const bool bigEndian = copy_.encoding == ETextEncoding::eUtf16Be;
    std::size_t done = 0;
    if (utf16 && filePos == 0 && bytes.size() >= 2 && EncodingByMark(p, 2, ETextEncoding::eUtf8) == copy_.encoding)
        done = 2;  // the mark tells the byte order and is no text
    while (done < bytes.size()) {
        const std::size_t n = std::min(kEncodeStep, bytes.size() - done);
        const bool more = done + n < bytes.size();
        // A step ends where it must, not inside a sequence: the next one starts with it.
        const TFileTextStep step = utf16 ? EncodeUtf16FileTextUtf8(p + done, n, text_.Reserve(3 * n), more, bigEndian)
                                         : EncodeFileTextUtf8(p + done, n, text_.Reserve(3 * n), more);
        text_.Commit(step.written);
        done += step.taken;
    }
}

void CopyTask(std::shared_ptr<TCopy> record)
{
    TCopy& copy = *record;
    std::optional<CCopier> copier;
    CCopier::TResult result;
    try {
        copier.emplace(copy);
        result = copier->Run();
    } catch (const std::bad_alloc&) {
        // The memory ran out after all (other processes took it meanwhile): a result, not an end
        // of the process. What was built is given back before the client hears of it.
        copier.reset();
        result = {false, TooLargeText(copy.end - copy.start, AvailableMemory()), TEnd::Of(EEndReason::eOutOfMemory)};
    } catch (const std::exception& failure) {
        copier.reset();
        result = {false, kCopyReadFailed, TEnd::Failed(failure.what())};
    }
    {
        CFrameworkLockGuard lock;
        if (!copy.stop && !result.stopped) {
            if (result.failure.empty())
                copy.client->OnCopyDone(std::move(copier->Text()));
            else
                copy.client->OnCopyFailed(result.failure, result.end);
        }
    }
    // A text nobody took, the file and the task's hold of the record go here, outside the lock.
}

}  // namespace

CCopyHandle StartCopyToClipBoard(const std::wstring& path, TPosition start, TPosition end, ICopyToClipBoard& client,
                                 TLineAccept accept, ETextEncoding encoding)
{
    CFrameworkLockGuard lock;
    auto record = std::make_shared<TCopy>();
    record->client = &client;
    record->path = path;
    record->start = std::min(start, end);
    record->end = std::max(start, end);
    record->accept = std::move(accept);
    record->encoding = encoding;
    if (!StartTask<TCopy, &CopyTask>(record, L"CopyToClipBoard")) {
        client.OnCopyFailed(kCopyReadFailed, TEnd::Of(EEndReason::eNoThread));
        return {};
    }
    return CCopyHandle(std::move(record));
}

}  // namespace File
