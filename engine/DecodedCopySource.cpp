/*
 * Runs a stream decoder once over the compressed file, writing its output through a piped writer
 * into a nameless file, and then serves reads of the text from that file. MakePass builds the
 * result that holds the copy, its length and its damage sentence. ReadAt fetches that result under
 * the base class's mutex, running the pass first when needed, and clips each read to the recorded
 * length.
 */
#include "DecodedCopySource.h"

#include "CompressedEnd.h"
#include "PathString.h"
#include "PipedFileWriter.h"
#include "PlainFileSource.h"
#include "XdgFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace File {

struct CDecodedCopySource::TCopy : TPassResult {
    std::unique_ptr<IByteSource> text;  // the copy; null when it could not be made
};

namespace {

// A file without a name in folder, open for reading and writing; -1 with errno set on failure.
int OpenNamelessFile(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only the errors given where O_TMPFILE is unsupported fall back to a named file, which is
    // unlinked at once; any other error is returned as it is.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    std::string pattern = (folder / "text-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

std::filesystem::path DecodedCopyFolder()
{
    return Qel::Ng::XdgFolder("XDG_CACHE_HOME", ".cache") / "ulka-viewer";
}

CDecodedCopySource::CDecodedCopySource(std::unique_ptr<IByteSource> compressed, TStreamDecoder decoder,
                                       TPosition variant, std::filesystem::path copyFolder)
    : CCompressedPassSource(std::move(compressed), variant),
      decoder_(std::move(decoder)),
      copyFolder_(std::move(copyFolder))
{
}

std::shared_ptr<const TPassResult> CDecodedCopySource::MakePass(IByteSource& compressed, const TPassProgress& progress,
                                                                const std::atomic<bool>* stop) const
{
    auto copy = std::make_shared<TCopy>();
    const int fd = OpenNamelessFile(copyFolder_);
    if (fd < 0) {
        // The result holds no text, and its damage sentence carries errno from the open.
        copy->damage = CopyFailedText(0, errno);
        return copy;
    }
    copy->text = CPlainFileSource::Adopt(fd);
    CPipedFileWriter writer(fd);
    const TDecodeEnd end = decoder_(
        compressed, [&](const unsigned char* bytes, std::size_t count) { return writer.Write(bytes, count); }, progress,
        stop);
    const int writeError = writer.Finish();
    // A stop with every write done gives null, so a later run starts over; a write error wins over
    // the stop, so the user hears of it.
    if (end.stopped && writeError == 0)
        return nullptr;
    // After a write error the text ends at the bytes already written.
    copy->length = writeError != 0 ? static_cast<TPosition>(writer.Written()) : end.length;
    copy->damage = writeError != 0 ? CopyFailedText(copy->length, writeError) : end.damage;
    return copy;
}

TReadResult CDecodedCopySource::ReadAt(TPosition pos, void* buffer, std::size_t count)
{
    if (pos < 0)
        return {0, EINVAL};
    const TCopy* copy = nullptr;
    {
        std::lock_guard lock(Mutex());
        copy = static_cast<const TCopy*>(ResultLocked(nullptr, nullptr));
    }
    // The source keeps its result, and with it the copy, for its whole life.
    const TPosition wanted = std::clamp<TPosition>(copy->length - pos, 0, static_cast<TPosition>(std::min<std::size_t>(count, INT64_MAX / 2)));
    if (wanted == 0)
        return {};
    return copy->text->ReadAt(pos, buffer, static_cast<std::size_t>(wanted));
}

}  // namespace File
