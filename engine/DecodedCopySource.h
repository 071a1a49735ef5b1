#pragma once
// A compressed file whose format cannot be entered in the middle (an .xz or .zst file as their
// tools write by default: one block or frame for the whole text) as the source of its text, read
// from a decompressed copy. Re-decoding from the start for every read far from the last one
// would cost a whole file's decoding per backward step near the end; the copy costs disk (as much
// as the text) and nothing after the pass. The copy is a file without a name (O_TMPFILE, else one
// removed at once) in $XDG_CACHE_HOME/ulka-viewer, so nothing is left behind, even after a crash;
// it lives as long as the pass's result is shared (CompressedPassShare.h).
// The pass (the decoding into the copy) runs as CompressedSource.h says; a damaged or cut file
// reads as the text before the fault, and a copy that could not be written (no room) ends the
// text where the writing failed, each with a sentence. Thread-safe (pread on the copy).

#include "CompressedPassSource.h"
#include "StreamDecoder.h"

#include <filesystem>
#include <memory>

namespace File {

// $XDG_CACHE_HOME/ulka-viewer, else ~/.cache/ulka-viewer.
std::filesystem::path DecodedCopyFolder();

class CDecodedCopySource final : public CCompressedPassSource {
public:
    // variant tells the formats apart in the share (a negative number of the format's own).
    CDecodedCopySource(std::unique_ptr<IByteSource> compressed, TStreamDecoder decoder, TPosition variant,
                       std::filesystem::path copyFolder = DecodedCopyFolder());

    TReadResult ReadAt(TPosition pos, void* buffer, std::size_t count) override;

private:
    struct TCopy;
    std::shared_ptr<const TPassResult> MakePass(IByteSource& compressed, const TPassProgress& progress,
                                                const std::atomic<bool>* stop) const override;

    const TStreamDecoder decoder_;
    const std::filesystem::path copyFolder_;
};

}  // namespace File
