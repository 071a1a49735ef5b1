#include "GzipIndex.h"

#include "CompressedEnd.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <zlib.h>

namespace File {

namespace {

constexpr std::size_t kWindowBytes = 32768;  // the farthest back deflate copies from
constexpr std::size_t kIndexInputBytes = 256 * 1024;
constexpr TPosition kProgressStep = 1024 * 1024;
// Near the end of the text a last checkpoint is kept, before the last two chunks a reader of
// GzipSource.h inflates (1 MiB each by default): the last screen, which is shown most, then
// inflates a few MiB, not up to the regular spacing. Candidates are taken every MiB on the way.
constexpr TPosition kCandidateStep = 1024 * 1024;
constexpr TPosition kEndCheckpointDistance = 2 * 1024 * 1024;
constexpr std::size_t kCandidatesKept = 3;

class CIndexPass {
public:
    CIndexPass(IByteSource& compressed, TPosition spacing) : compressed_(compressed), spacing_(spacing)
    {
        total_ = std::max<TPosition>(compressed_.Size(), 0);
        index_.checkpoints.push_back({0, 0, 0, true, {}});
    }
    ~CIndexPass()
    {
        if (started_)
            inflateEnd(&stream_);
    }

    std::optional<TGzipIndex> Run(const TPassProgress& progress, const std::atomic<bool>* stop)
    {
        if (inflateInit2(&stream_, kGzipFramedWindowBits) != Z_OK)
            return Finish(NoMemoryText());
        started_ = true;
        TPosition toldAt = -kProgressStep;
        for (;;) {
            if (stream_.avail_in == 0 && !atEnd_) {
                if (stop && stop->load(std::memory_order_relaxed))
                    return std::nullopt;
                const TReadResult read = compressed_.ReadAt(inputPos_, input_.data(), input_.size());
                if (!read.Ok())
                    return Finish(ReadFailedText(text_, read.error));
                stream_.next_in = input_.data();
                stream_.avail_in = static_cast<uInt>(read.bytes);
                inputPos_ += static_cast<TPosition>(read.bytes);
                atEnd_ = read.bytes == 0;
                if (progress && inputPos_ - toldAt >= kProgressStep) {
                    progress(inputPos_, std::max(total_, inputPos_));
                    toldAt = inputPos_;
                }
            }
            if (stream_.avail_out == 0) {
                stream_.next_out = window_.data();
                stream_.avail_out = kWindowBytes;
            }
            const uInt room = stream_.avail_out;
            const int status = inflate(&stream_, Z_BLOCK);
            text_ += room - stream_.avail_out;
            if (status == Z_STREAM_END) {
                if (auto end = AfterMember())
                    return Finish(*end);
                continue;
            }
            if (status == Z_BUF_ERROR)  // no progress possible: the input ended inside a member
                return Finish(CutText(text_));
            if (status == Z_MEM_ERROR)
                return Finish(NoMemoryText());
            if (status != Z_OK) {
                const bool check = stream_.msg && std::strstr(stream_.msg, "check");
                return Finish(check ? CheckFailedText(text_) : DamagedText(text_));
            }
            const bool atBlockStart = (stream_.data_type & 128) && !(stream_.data_type & 64);
            if (!atBlockStart)
                continue;
            if (text_ - index_.checkpoints.back().text >= spacing_) {
                index_.checkpoints.push_back(Checkpoint());
                candidates_.clear();
            } else if (text_ - std::max(index_.checkpoints.back().text, candidates_.empty() ? 0 : candidates_.back().text) >=
                       kCandidateStep) {
                if (candidates_.size() == kCandidatesKept)
                    candidates_.pop_front();
                candidates_.push_back(Checkpoint());
            }
        }
    }

private:
    // After a member's trailer: nullopt when another member follows, else how the text ends
    // (empty for a clean end).
    std::optional<std::wstring> AfterMember()
    {
        const TAfterPart after = WhatFollows(compressed_, inputPos_ - stream_.avail_in, kGzipMagic);
        if (after.kind != EAfterPart::eAnotherPart)
            return AfterPartText(after, text_);
        inflateReset(&stream_);
        return std::nullopt;
    }

    // Where inflating can start again: this block's start, with the text before it.
    TGzipCheckpoint Checkpoint() const
    {
        TGzipCheckpoint point;
        point.text = text_;
        point.input = inputPos_ - stream_.avail_in;
        point.bits = stream_.data_type & 7;
        // The last 32 KiB of text in order: the circular window's older part, then its newer.
        const std::size_t filled = kWindowBytes - stream_.avail_out;
        if (text_ >= static_cast<TPosition>(kWindowBytes)) {
            point.window.assign(window_.begin() + static_cast<std::ptrdiff_t>(filled), window_.end());
            point.window.insert(point.window.end(), window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(filled));
        } else {
            point.window.assign(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(filled));
        }
        return point;
    }

    TGzipIndex Finish(std::wstring damage)
    {
        // The latest candidate far enough from the end joins the regular checkpoints.
        for (auto candidate = candidates_.rbegin(); candidate != candidates_.rend(); ++candidate)
            if (candidate->text <= text_ - kEndCheckpointDistance) {
                index_.checkpoints.push_back(std::move(*candidate));
                break;
            }
        index_.length = text_;
        index_.damage = std::move(damage);
        return std::move(index_);
    }

    IByteSource& compressed_;
    const TPosition spacing_;
    TPosition total_ = 0;
    TGzipIndex index_;
    z_stream stream_{};
    bool started_ = false;
    std::vector<unsigned char> input_ = std::vector<unsigned char>(kIndexInputBytes);
    std::vector<unsigned char> window_ = std::vector<unsigned char>(kWindowBytes);
    TPosition inputPos_ = 0;  // the file position after the bytes read into input_
    TPosition text_ = 0;      // text inflated so far
    bool atEnd_ = false;
    // The latest block starts since the last checkpoint, a MiB or more apart.
    std::deque<TGzipCheckpoint> candidates_;
};

}  // namespace

std::optional<TGzipIndex> IndexGzip(IByteSource& compressed, TPosition spacing, const TPassProgress& progress,
                                    const std::atomic<bool>* stop)
{
    return CIndexPass(compressed, spacing).Run(progress, stop);
}

}  // namespace File
