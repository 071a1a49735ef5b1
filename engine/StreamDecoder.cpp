/*
 * Reads a compressed source from its start into a 256 KiB buffer, one piece per Next call, for the
 * decoders' loops. Before each read it checks the stop flag, and it reports progress about every
 * MiB. It records whether it was stopped or hit a read error, which Failure turns into the
 * decode's end.
 */
#include "StreamDecoder.h"

#include "CompressedEnd.h"

#include <algorithm>

namespace File {

namespace {

constexpr std::size_t kStreamInputBytes = 256 * 1024;
constexpr TPosition kStreamProgressStep = 1024 * 1024;

}  // namespace

CCompressedInput::CCompressedInput(IByteSource& compressed, const TPassProgress& progress, const std::atomic<bool>* stop)
    : compressed_(compressed), progress_(progress), stop_(stop), buffer_(kStreamInputBytes),
      total_(std::max<TPosition>(compressed.Size(), 0))
{
}

bool CCompressedInput::Next(const unsigned char*& bytes, std::size_t& count)
{
    if (stop_ && stop_->load(std::memory_order_relaxed)) {
        stopped_ = true;
        return false;
    }
    const TReadResult read = compressed_.ReadAt(pos_, buffer_.data(), buffer_.size());
    if (!read.Ok()) {
        error_ = read.error;
        return false;
    }
    // Points into buffer_, valid only until the next Next.
    bytes = buffer_.data();
    count = read.bytes;
    pos_ += static_cast<TPosition>(read.bytes);
    // The first piece is always reported. With 256 KiB pieces, reports come at 256K, then at
    // 1280K.
    if (progress_ && (toldAt_ < 0 || pos_ - toldAt_ >= kStreamProgressStep)) {
        // The total grows with pos_ when the size undercounts the file.
        progress_(pos_, std::max(total_, pos_));
        toldAt_ = pos_;
    }
    return true;
}

TDecodeEnd CCompressedInput::Failure(TPosition text) const
{
    TDecodeEnd end;
    end.length = text;
    end.stopped = stopped_;
    if (!stopped_)
        end.damage = ReadFailedText(text, error_);
    return end;
}

}  // namespace File
