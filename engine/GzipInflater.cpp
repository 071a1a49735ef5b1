/*
 * Turns one checkpoint of a gzip index back into a stream of text. The constructor primes zlib so
 * that it can resume at that checkpoint: a bare deflate stream takes the leftover bits and the
 * window, while a member start uses gzip framing. Inflate then reads compressed input in 64 KiB
 * blocks from inputPos_ and advances text_ by each byte it hands out. When a member ends,
 * NextMember resets zlib to read the next member's header. The first failure is kept in failure_,
 * and every later call stops at once.
 */
#include "GzipInflater.h"

#include <algorithm>
#include <cerrno>

namespace File {

namespace {

constexpr std::size_t kInflaterInputBytes = 64 * 1024;
constexpr std::size_t kScratchBytes = 64 * 1024;
// Negative window bits give zlib raw deflate with no header and no trailer, as inflating from a
// mid-stream block requires.
constexpr int kRawDeflate = -15;
constexpr TPosition kTrailerBytes = 8;  // CRC-32 and length after a member's deflate stream

}  // namespace

CGzipInflater::CGzipInflater(IByteSource& compressed, const TGzipCheckpoint& start)
    : compressed_(compressed), raw_(!start.memberStart), input_(kInflaterInputBytes), inputPos_(start.input), text_(start.text)
{
    if (inflateInit2(&stream_, raw_ ? kRawDeflate : kGzipFramedWindowBits) != Z_OK) {
        failure_ = ENOMEM;
        return;
    }
    if (!raw_)
        return;
    // The block starts `bits` bits before `input`, in the top bits of the previous byte. For bits
    // = 3, partial >> 5 feeds zlib those 3 bits.
    if (start.bits > 0) {
        unsigned char partial = 0;
        const TReadResult read = compressed_.ReadAt(start.input - 1, &partial, 1);
        if (read.bytes != 1) {
            failure_ = read.Ok() ? EIO : read.error;
            return;
        }
        inflatePrime(&stream_, start.bits, partial >> (8 - start.bits));
    }
    if (!start.window.empty() &&
        inflateSetDictionary(&stream_, start.window.data(), static_cast<uInt>(start.window.size())) != Z_OK)
        failure_ = EIO;
}

CGzipInflater::~CGzipInflater()
{
    inflateEnd(&stream_);
}

TReadResult CGzipInflater::Inflate(unsigned char* buffer, std::size_t count)
{
    TReadResult result;
    // Skipped text needs a place to land, so the scratch buffer is made on the first skip only.
    if (!buffer && scratch_.empty())
        scratch_.resize(kScratchBytes);
    while (result.bytes < count && failure_ == 0) {
        if (stream_.avail_in == 0) {
            const TReadResult read = compressed_.ReadAt(inputPos_, input_.data(), input_.size());
            // A read of zero bytes means the file ended before the text asked for, and it counts
            // as EIO.
            if (!read.Ok() || read.bytes == 0) {
                failure_ = read.Ok() ? EIO : read.error;
                break;
            }
            stream_.next_in = input_.data();
            stream_.avail_in = static_cast<uInt>(read.bytes);
            inputPos_ += static_cast<TPosition>(read.bytes);
        }
        const std::size_t wanted = count - result.bytes;
        const std::size_t room = buffer ? wanted : std::min(wanted, scratch_.size());
        stream_.next_out = buffer ? buffer + result.bytes : scratch_.data();
        // avail_out is a uInt, so one inflate call gets at most 1 GiB of room and the loop hands
        // out the rest.
        stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
        const uInt offered = stream_.avail_out;
        const int status = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t produced = offered - stream_.avail_out;
        result.bytes += produced;
        text_ += static_cast<TPosition>(produced);
        if (status == Z_STREAM_END)
            NextMember();
        else if (status != Z_OK)
            failure_ = status == Z_MEM_ERROR ? ENOMEM : EIO;
    }
    // An error is reported only with a short result, so a full read that hit a fault on its last
    // byte still succeeds.
    result.error = result.bytes < count ? failure_ : 0;
    return result;
}

void CGzipInflater::NextMember()
{
    // A bare deflate stream leaves the member's trailer unread; a framed one has checked it.
    inputPos_ = inputPos_ - stream_.avail_in + (raw_ ? kTrailerBytes : 0);
    // Example: inputPos_ = 1000 and avail_in = 100 mean the stream ended at byte 900. In raw mode
    // the 8-byte trailer moves the next header to 908.
    stream_.avail_in = 0;
    if (raw_) {
        raw_ = false;
        // Only the first member can start raw; every member after it begins with a header.
        if (inflateReset2(&stream_, kGzipFramedWindowBits) != Z_OK)
            failure_ = EIO;
    } else if (inflateReset(&stream_) != Z_OK) {
        failure_ = EIO;
    }
}

}  // namespace File
