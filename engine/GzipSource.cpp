/*
 * Serves reads of a gzip file's text from decoded chunks of chunkBytes each. ReadAt holds Mutex()
 * and gets the index from the shared pass, then copies from one chunk after another. ChunkLocked
 * returns a kept chunk if one exists. Otherwise it inflates, either onward from where inflater_
 * stopped or from the nearest checkpoint at or before the chunk. On the way it keeps up to
 * chunkCount chunks ending at the one asked for. On a failure it drops the inflater and records
 * lastError_.
 */
#include "GzipSource.h"

#include "GzipInflater.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace File {

CGzipSource::CGzipSource(std::unique_ptr<IByteSource> compressed, const TGzipLayout& layout)
    : CCompressedPassSource(std::move(compressed), layout.checkpointSpacing),
      layout_(layout),
      chunks_(layout.chunkBytes, layout.chunkCount)
{
}

CGzipSource::~CGzipSource() = default;

std::shared_ptr<const TPassResult> CGzipSource::MakePass(IByteSource& compressed, const TPassProgress& progress,
                                                         const std::atomic<bool>* stop) const
{
    auto index = IndexGzip(compressed, layout_.checkpointSpacing, progress, stop);
    return index ? std::make_shared<const TGzipIndex>(std::move(*index)) : nullptr;
}

TReadResult CGzipSource::ReadAt(TPosition pos, void* buffer, std::size_t count)
{
    TReadResult result;
    // A negative position is rejected before the lock, so no pass starts for it.
    if (pos < 0) {
        result.error = EINVAL;
        return result;
    }
    std::lock_guard lock(Mutex());
    const auto& index = static_cast<const TGzipIndex&>(*ResultLocked(nullptr, nullptr));
    // The count is capped at INT64_MAX / 2 so that pos + count cannot overflow. A read at or past
    // the text's length returns zero bytes and no error.
    const TPosition end = std::min(index.length, pos + static_cast<TPosition>(std::min<std::size_t>(count, INT64_MAX / 2)));
    const auto chunkBytes = static_cast<TPosition>(chunks_.ChunkBytes());
    auto* out = static_cast<unsigned char*>(buffer);
    for (TPosition at = pos; at < end;) {
        // With 1 MiB chunks, at = 2.5 MiB is chunk 2 at offset 0.5 MiB.
        const TPosition number = at / chunkBytes;
        const std::vector<unsigned char>* chunk = ChunkLocked(index, number);
        // The bytes already copied are still returned, together with the error.
        if (!chunk) {
            result.error = lastError_;
            break;
        }
        const TPosition offset = at - number * chunkBytes;
        const auto take = static_cast<std::size_t>(std::min(static_cast<TPosition>(chunk->size()) - offset, end - at));
        std::memcpy(out + result.bytes, chunk->data() + offset, take);
        result.bytes += take;
        at += static_cast<TPosition>(take);
    }
    return result;
}

const std::vector<unsigned char>* CGzipSource::ChunkLocked(const TGzipIndex& index, TPosition number)
{
    if (const auto* kept = chunks_.Find(number))
        return kept;
    const auto chunkBytes = static_cast<TPosition>(chunks_.ChunkBytes());
    const TPosition start = number * chunkBytes;
    // upper_bound finds the first checkpoint past start. The one before it lies at or before
    // start, and it always exists because the first checkpoint is at text 0.
    const auto checkpoint = std::prev(std::upper_bound(index.checkpoints.begin(), index.checkpoints.end(), start,
                                                       [](TPosition at, const TGzipCheckpoint& c) { return at < c.text; }));
    // Inflating on from where the last decoding stopped beats starting at a checkpoint behind it.
    if (!inflater_ || inflater_->Position() > start || inflater_->Position() < checkpoint->text)
        inflater_ = std::make_unique<CGzipInflater>(CompressedFile(), *checkpoint);

    // The chunks passed on the way are kept too (as many as there is room for), for the backward
    // reader's next steps.
    const TPosition reached = (inflater_->Position() + chunkBytes - 1) / chunkBytes;
    // Example with 8 kept chunks and chunk 20 asked for: an inflater at 0 fills chunks 13 to 20.
    // An inflater at 18.3 MiB skips to 19 and fills 19 and 20.
    const TPosition firstKept = std::max(reached, number - static_cast<TPosition>(layout_.chunkCount) + 1);
    const auto skip = static_cast<std::size_t>(firstKept * chunkBytes - inflater_->Position());
    if (skip > 0) {
        const TReadResult skipped = inflater_->Inflate(nullptr, skip);
        if (skipped.bytes < skip) {
            lastError_ = skipped.error ? skipped.error : EIO;
            inflater_.reset();
            return nullptr;
        }
    }
    std::vector<unsigned char>* made = nullptr;
    for (TPosition kept = firstKept; kept <= number; ++kept) {
        // The last chunk of the text is shorter than the others, ending at index.length.
        const auto bytes = static_cast<std::size_t>(std::min(chunkBytes, index.length - kept * chunkBytes));
        made = &chunks_.Make(kept);
        made->resize(bytes);
        const TReadResult read = inflater_->Inflate(made->data(), bytes);
        if (read.bytes < bytes) {
            // The half-filled chunk is dropped and the inflater reset, so the next read starts
            // again from a checkpoint.
            chunks_.Forget(kept);
            lastError_ = read.error ? read.error : EIO;
            inflater_.reset();
            return nullptr;
        }
    }
    return made;
}

}  // namespace File
