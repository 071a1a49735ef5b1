#include "OverviewScan.h"

#include "FindKernel.h"
#include "FindPatternSet.h"
#include "FindReadAhead.h"
#include "FrameworkLock.h"
#include "RegexForms.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace File {

namespace {

constexpr TPosition kScanBlock = 1 << 20;
// The blocks read on one side before turning to the other: the first turns are short, so the
// region around the start fills first; they double up to this, since every turn costs the
// read-ahead its plan.
constexpr TPosition kMostRunBlocks = 256;
constexpr auto kPublishEvery = std::chrono::milliseconds(30);

class COverviewScanTask {
public:
    explicit COverviewScanTask(TOverviewScan* scan)
        : scan_(scan), counts_(scan->counts),
          reader_(static_cast<std::size_t>(kScanBlock) + kOverviewOverlap, FindKernel::kFindBlockPadding,
                  L"WorkerThreadOverview")
    {
    }

    std::optional<TEnd> Run();
    const COverviewCounts& Counts() const { return counts_; }

private:
    bool Stopped() const { return scan_->stop.load(); }
    // Scans block k's bytes [s, e); false when the file could not give them.
    bool ScanBlock(TPosition s, TPosition e);
    // The plain texts' patterns and the set of the expressions the engine takes; false when no
    // text can match.
    bool Prepare();
    static void OnPlainHit(void* context, std::size_t text, std::size_t start);
    void Publish(bool force);
    static void OnEnd(void* context, unsigned index, std::size_t end);

    TOverviewScan* scan_;
    COverviewCounts counts_;  // the task's own, copied into the record when published
    CFindReadAhead reader_;
    std::vector<unsigned char> text_;
    std::shared_ptr<const CRegexSet> set_;
    std::vector<std::size_t> textOf_;  // the text each expression of set_ counts for
    // The plain texts, counted as their texts; an expression stands there as an empty text, which
    // is never found.
    std::unique_ptr<CFindPatternSet> plain_;
    TPosition readStart_ = 0;  // of the block being scanned
    TPosition countFrom_ = 0;  // match ends in (countFrom_, countTo_] are counted
    TPosition countTo_ = 0;
    std::chrono::steady_clock::time_point lastPublish_{};
};

void COverviewScanTask::OnEnd(void* context, unsigned index, std::size_t end)
{
    auto* task = static_cast<COverviewScanTask*>(context);
    const TPosition filePos = task->readStart_ + static_cast<TPosition>(end);
    if (filePos > task->countFrom_ && filePos <= task->countTo_)
        task->counts_.Add(task->textOf_[index], filePos - 1);
}

bool COverviewScanTask::ScanBlock(TPosition s, TPosition e)
{
    readStart_ = std::max<TPosition>(0, s - static_cast<TPosition>(kOverviewOverlap));
    const auto count = static_cast<std::size_t>(e - readStart_);
    const unsigned char* block = reader_.Read(readStart_, count);
    if (!block)
        return false;
    countFrom_ = s;
    countTo_ = e;
    plain_->SearchAll(block, count, &OnPlainHit, this);
    if (set_) {
        BlockScanText(block, count, set_->Encoding(), text_);
        set_->ScanEnds(text_.data(), count, &OnEnd, this);
    }
    return true;
}

void COverviewScanTask::OnPlainHit(void* context, std::size_t text, std::size_t start)
{
    auto* task = static_cast<COverviewScanTask*>(context);
    const TPosition end = task->readStart_ + static_cast<TPosition>(start + task->plain_->Length(text));
    if (end > task->countFrom_ && end <= task->countTo_)
        task->counts_.Add(text, end - 1);
}

bool COverviewScanTask::Prepare()
{
    if (RegexEncodingIndex(scan_->encoding) < 0)
        return false;
    std::vector<std::shared_ptr<const CRegexPattern>> patterns;
    std::vector<std::wstring> plainTexts;
    for (std::size_t i = 0; i < scan_->texts.size(); ++i) {
        const TOverviewText& text = scan_->texts[i];
        plainTexts.push_back(text.regex ? std::wstring() : text.text);
        if (!text.regex)
            continue;
        if (auto compiled = CRegexPattern::Compile(text.text, true, scan_->encoding); compiled.Ok()) {
            patterns.push_back(std::move(compiled.pattern));
            textOf_.push_back(i);
        }
    }
    // A text longer than the overlap could be cut by a block's edge.
    plain_ = std::make_unique<CFindPatternSet>(plainTexts, scan_->encoding, kOverviewOverlap);
    if (!patterns.empty()) {
        TRegexSetCompileResult compiled = CRegexSet::Compile(std::move(patterns), scan_->encoding);
        if (!compiled.Ok() || !compiled.set->CanScanBlocks())
            throw std::bad_alloc();  // the set is refused only without memory
        set_ = std::move(compiled.set);
    }
    bool anyFound = static_cast<bool>(set_);
    for (std::size_t i = 0; i < scan_->texts.size(); ++i)
        anyFound = anyFound || plain_->CanMatch(i);
    return anyFound;
}

void COverviewScanTask::Publish(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastPublish_ < kPublishEvery)
        return;
    lastPublish_ = now;
    CFrameworkLockGuard lock;
    if (Stopped())
        return;
    scan_->counts = counts_;
    scan_->client->OnOverviewProgress(scan_);
}

std::optional<TEnd> COverviewScanTask::Run()
{
    const TPosition from = counts_.scannedPrefix;
    const TPosition to = scan_->to;
    counts_.Cover(to);
    if (!reader_.Open(scan_->path))
        return TEnd::CannotOpen(reader_.OpenFailure());
    if (from >= to || !Prepare()) {
        counts_.scannedPrefix = to;
        return TEnd{};
    }
    const TPosition firstBlock = from / kScanBlock;
    const TPosition lastBlock = (to - 1) / kScanBlock;
    const TPosition startBlock = std::clamp(scan_->start / kScanBlock, firstBlock, lastBlock);
    TPosition below = startBlock;      // blocks [below, above) are done
    TPosition above = startBlock;
    counts_.scannedFrom = counts_.scannedTo = std::clamp(scan_->start, from, to);
    bool upwards = true;
    TPosition runLength = 1;
    bool first = true;
    while (below > firstBlock || above <= lastBlock) {
        if (Stopped())
            return std::nullopt;
        // A run of blocks on one side, then the other side's turn; the side that is done gives
        // all its turns to the other.
        const bool goUp = above <= lastBlock && (upwards || below == firstBlock);
        const TPosition run = first ? 1 : runLength;
        const TPosition step = goUp ? kScanBlock : -kScanBlock;
        const TPosition runBlocks = goUp ? std::min(run, lastBlock + 1 - above) : std::min(run, below - firstBlock);
        const TPosition runFirst = goUp ? above : below - 1;
        reader_.Plan(std::max<TPosition>(0, runFirst * kScanBlock - static_cast<TPosition>(kOverviewOverlap)), step,
                     static_cast<std::size_t>(kScanBlock) + kOverviewOverlap, static_cast<std::size_t>(runBlocks));
        for (TPosition i = 0; i < runBlocks; ++i) {
            if (Stopped())
                return std::nullopt;
            const TPosition k = runFirst + (goUp ? i : -i);
            const TPosition s = std::max(k * kScanBlock, from);
            const TPosition e = std::min((k + 1) * kScanBlock, to);
            if (!ScanBlock(s, e))
                return reader_.LastReadError() ? TEnd::CannotRead(reader_.LastReadError())
                                                : TEnd::Of(EEndReason::eFileChanged);
            if (goUp) {
                above = k + 1;
                counts_.scannedTo = e;
                if (below == above - 1)
                    counts_.scannedFrom = s;
            } else {
                below = k;
                counts_.scannedFrom = s;
            }
            Publish(first);
            first = false;
        }
        upwards = !goUp;
        if (!upwards)
            runLength = std::min(2 * runLength, kMostRunBlocks);
    }
    counts_.scannedFrom = from;
    counts_.scannedTo = to;
    return TEnd{};
}

void OverviewScanTask(std::shared_ptr<TOverviewScan> scan)
{
    std::optional<COverviewCounts> final;
    const std::optional<TEnd> end = RunToEnd([&]() -> std::optional<TEnd> {
        COverviewScanTask task(scan.get());
        std::optional<TEnd> result = task.Run();
        if (result && result->Reached())
            final = task.Counts();
        return result;
    });
    if (!end)
        return;
    CFrameworkLockGuard lock;
    if (scan->stop.load())
        return;
    if (final)
        scan->counts = std::move(*final);
    scan->client->OnOverviewEnd(scan.get(), *end);
}

}  // namespace

COverviewScanHandle ScanOverview(const std::wstring& path, std::vector<TOverviewText> texts,
                                 ETextEncoding encoding, COverviewCounts base, TPosition to, TPosition start, IOverviewScan& client)
{
    auto scan = std::make_shared<TOverviewScan>();
    scan->path = path;
    scan->texts = std::move(texts);
    scan->encoding = encoding;
    scan->to = to;
    scan->start = start;
    scan->client = &client;
    scan->counts = std::move(base);
    if (!StartTask<TOverviewScan, &OverviewScanTask>(scan, L"WorkerThreadOverview")) {
        client.OnOverviewEnd(scan.get(), TEnd::Of(EEndReason::eNoThread));
        return {};
    }
    return COverviewScanHandle(std::move(scan));
}

}  // namespace File
