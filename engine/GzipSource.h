#pragma once
// A gzip file as the source of its decompressed text: positions and sizes count text bytes.
// Reading at a position needs the file's index (GzipIndex.h), made by one pass over the whole
// file and shared by all sources open on the same unchanged file (CompressedPassShare.h): RunPass
// makes it with progress and Cancel; otherwise the first Size(), ReadAt() or Damage() of any of
// them makes it on the caller's thread. A read then inflates from the nearest checkpoint at
// or before it; the last decoded chunks are kept (DecodedChunks.h) and the inflater stays where it
// stopped, so reading on forward never goes back to a checkpoint and reading backward in small
// steps goes back once per few chunks. A damaged or cut file reads as the text before the fault
// (Damage() says where and why). Identity and last change are the compressed file's; the size is
// what the pass found when the source was opened: a file that grows or is replaced is seen by a
// source opened afterwards (as the monitor opens one at each look), after a pass of its own.
// Thread-safe: one lock, held while a read inflates and during the pass.

#include "CompressedPassSource.h"
#include "DecodedChunks.h"
#include "GzipIndex.h"

#include <memory>

namespace File {

class CGzipInflater;

// How densely a gzip source keeps checkpoints and how much decoded text it keeps; tests make
// them small so that a small file crosses many.
struct TGzipLayout {
    // 32 KiB of window per 20 MiB of text (1.6 MiB per GiB): a jump inflates 10 MiB on average.
    TPosition checkpointSpacing = 20 * 1024 * 1024;
    std::size_t chunkBytes = 1024 * 1024;
    std::size_t chunkCount = 8;
};

class CGzipSource final : public CCompressedPassSource {
public:
    explicit CGzipSource(std::unique_ptr<IByteSource> compressed, const TGzipLayout& layout = {});
    ~CGzipSource() override;

    TReadResult ReadAt(TPosition pos, void* buffer, std::size_t count) override;

private:
    std::shared_ptr<const TPassResult> MakePass(IByteSource& compressed, const TPassProgress& progress,
                                                const std::atomic<bool>* stop) const override;
    // The decoded chunk with that number, or null with lastError_ set. Under Mutex().
    const std::vector<unsigned char>* ChunkLocked(const TGzipIndex& index, TPosition chunk);

    const TGzipLayout layout_;
    CDecodedChunks chunks_;
    std::unique_ptr<CGzipInflater> inflater_;  // where the last decoding stopped
    int lastError_ = 0;
};

}  // namespace File
