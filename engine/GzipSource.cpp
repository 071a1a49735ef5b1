#include "GzipSource.h"

#include "GzipInflater.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace File {

bool CGzipSource::IsGzip(IByteSource& file)
{
    unsigned char magic[2] = {};
    const TReadResult read = file.ReadAt(0, magic, 2);
    return read.bytes == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

CGzipSource::CGzipSource(std::unique_ptr<IByteSource> compressed, const TGzipLayout& layout)
    : compressed_(std::move(compressed)),
      layout_(layout),
      share_(SharePass(*compressed_, layout.checkpointSpacing)),
      chunks_(layout.chunkBytes, layout.chunkCount)
{
}

CGzipSource::~CGzipSource() = default;

const TGzipIndex* CGzipSource::IndexLocked(const TPassProgress& progress, const std::atomic<bool>* stop) const
{
    if (!index_) {
        std::lock_guard shared(share_->mutex);
        if (!share_->result) {
            if (auto made = IndexGzip(*compressed_, layout_.checkpointSpacing, progress, stop))
                share_->result = std::make_shared<const TGzipIndex>(std::move(*made));
        }
        index_ = std::static_pointer_cast<const TGzipIndex>(share_->result);
    }
    return index_.get();
}

bool CGzipSource::RunPass(const TPassProgress& progress, const std::atomic<bool>* stop)
{
    std::lock_guard lock(mutex_);
    return IndexLocked(progress, stop) != nullptr;
}

bool CGzipSource::PassDone() const
{
    std::lock_guard lock(mutex_);
    if (index_)
        return true;
    std::unique_lock shared(share_->mutex, std::try_to_lock);  // not while another source's pass runs
    return shared.owns_lock() && share_->result;
}

std::wstring CGzipSource::Damage() const
{
    std::lock_guard lock(mutex_);
    return IndexLocked(nullptr, nullptr)->damage;
}

TPosition CGzipSource::Size() const
{
    std::lock_guard lock(mutex_);
    return IndexLocked(nullptr, nullptr)->length;
}

TSourceIdentity CGzipSource::Identity() const
{
    return compressed_->Identity();
}

std::time_t CGzipSource::LastChange() const
{
    return compressed_->LastChange();
}

TReadResult CGzipSource::ReadAt(TPosition pos, void* buffer, std::size_t count)
{
    TReadResult result;
    if (pos < 0) {
        result.error = EINVAL;
        return result;
    }
    std::lock_guard lock(mutex_);
    const TGzipIndex& index = *IndexLocked(nullptr, nullptr);
    const TPosition end = std::min(index.length, pos + static_cast<TPosition>(std::min<std::size_t>(count, INT64_MAX / 2)));
    const auto chunkBytes = static_cast<TPosition>(chunks_.ChunkBytes());
    auto* out = static_cast<unsigned char*>(buffer);
    for (TPosition at = pos; at < end;) {
        const TPosition number = at / chunkBytes;
        const std::vector<unsigned char>* chunk = ChunkLocked(index, number);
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
    const auto checkpoint = std::prev(std::upper_bound(index.checkpoints.begin(), index.checkpoints.end(), start,
                                                       [](TPosition at, const TGzipCheckpoint& c) { return at < c.text; }));
    // Inflating on from where the last decoding stopped beats starting at a checkpoint behind it.
    if (!inflater_ || inflater_->Position() > start || inflater_->Position() < checkpoint->text)
        inflater_ = std::make_unique<CGzipInflater>(*compressed_, *checkpoint);

    // The chunks passed on the way are kept too (as many as there is room for), for the backward
    // reader's next steps.
    const TPosition reached = (inflater_->Position() + chunkBytes - 1) / chunkBytes;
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
        const auto bytes = static_cast<std::size_t>(std::min(chunkBytes, index.length - kept * chunkBytes));
        made = &chunks_.Make(kept);
        made->resize(bytes);
        const TReadResult read = inflater_->Inflate(made->data(), bytes);
        if (read.bytes < bytes) {
            chunks_.Forget(kept);
            lastError_ = read.error ? read.error : EIO;
            inflater_.reset();
            return nullptr;
        }
    }
    return made;
}

}  // namespace File
