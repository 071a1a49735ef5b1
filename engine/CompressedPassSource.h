#pragma once
// What the sources of every compressed format have in common: the compressed file they read, its
// identity and last change as theirs, and the one pass (CompressedSource.h) whose result they
// share with the other sources of the same unchanged file (CompressedPassShare.h). A format adds
// its pass and its reads.

#include "ByteSource.h"
#include "CompressedPassShare.h"
#include "CompressedSource.h"

#include <memory>
#include <mutex>

namespace File {

class CCompressedPassSource : public IByteSource, public ICompressedSource {
public:
    // The size of the text the pass found; runs the pass if it has not run.
    TPosition Size() const override;
    TSourceIdentity Identity() const override;
    std::time_t LastChange() const override;
    ICompressedSource* Compressed() override { return this; }

    bool RunPass(const TPassProgress& progress, const std::atomic<bool>* stop) override;
    bool PassDone() const override;
    std::wstring Damage() const override;

protected:
    // variant tells apart passes of different formats or settings over the same file.
    CCompressedPassSource(std::unique_ptr<IByteSource> compressed, TPosition variant);

    // The format's pass over the compressed file; null when *stop became true first.
    virtual std::shared_ptr<const TPassResult> MakePass(IByteSource& compressed, const TPassProgress& progress,
                                                        const std::atomic<bool>* stop) const = 0;

    // The pass's result, made first when missing; null only when stopped. Call with Mutex() held.
    const TPassResult* ResultLocked(const TPassProgress& progress, const std::atomic<bool>* stop) const;
    std::mutex& Mutex() const { return mutex_; }
    IByteSource& CompressedFile() const { return *compressed_; }

private:
    const std::unique_ptr<IByteSource> compressed_;
    const std::shared_ptr<TPassShare> share_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const TPassResult> result_;  // once the pass has run, here or elsewhere
};

}  // namespace File
