/*
 * Gives a compressed source its pass result lazily. The first call that needs it locks the file's
 * shared entry, runs MakePass unless another source already has, and keeps the shared result. Size
 * and Damage read that result, while identity and last change come from the compressed file
 * itself.
 */
#include "CompressedPassSource.h"

namespace File {

CCompressedPassSource::CCompressedPassSource(std::unique_ptr<IByteSource> compressed, TPosition variant)
    : compressed_(std::move(compressed)), share_(SharePass(*compressed_, variant))
{
}

const TPassResult* CCompressedPassSource::ResultLocked(const TPassProgress& progress, const std::atomic<bool>* stop) const
{
    // Callers hold mutex_. The share's mutex is taken inside it, so a second source waits for a
    // running pass rather than running its own.
    if (!result_) {
        std::lock_guard shared(share_->mutex);
        if (!share_->result)
            share_->result = MakePass(*compressed_, progress, stop);
        result_ = share_->result;
    }
    return result_.get();
}

bool CCompressedPassSource::RunPass(const TPassProgress& progress, const std::atomic<bool>* stop)
{
    std::lock_guard lock(mutex_);
    return ResultLocked(progress, stop) != nullptr;
}

bool CCompressedPassSource::PassDone() const
{
    std::lock_guard lock(mutex_);
    if (result_)
        return true;
    // Trying the lock keeps PassDone from blocking behind another source's running pass.
    std::unique_lock shared(share_->mutex, std::try_to_lock);  // not while another source's pass runs
    return shared.owns_lock() && share_->result;
}

std::wstring CCompressedPassSource::Damage() const
{
    std::lock_guard lock(mutex_);
    // When no pass has run yet, Size and Damage run the whole pass here, with no progress and no
    // stop.
    return ResultLocked(nullptr, nullptr)->damage;
}

TPosition CCompressedPassSource::Size() const
{
    std::lock_guard lock(mutex_);
    return ResultLocked(nullptr, nullptr)->length;
}

TSourceIdentity CCompressedPassSource::Identity() const
{
    return compressed_->Identity();
}

std::time_t CCompressedPassSource::LastChange() const
{
    return compressed_->LastChange();
}

}  // namespace File
