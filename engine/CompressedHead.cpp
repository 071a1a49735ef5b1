/*
 * Decodes only the start of a compressed file, for a quick preview. The first bytes pick xz, zstd
 * or gzip. The whole-file decoders are cut off by a sink that refuses more once maxBytes are held,
 * while gzip inflates straight into a buffer of maxBytes from its first member. The string can
 * then be read as a file through CMemorySource, which shares the bytes and has no known identity.
 */
#include "CompressedHead.h"

#include "GzipIndex.h"
#include "GzipInflater.h"
#include "PlainFileSource.h"
#include "XzDecode.h"
#include "ZstdDecode.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace File {

namespace {

// A source over a shared, unchanging string whose size is the string's length. Its identity is
// never known, so SourceIsAt is false for it and SharePass gives it a private share.
class CMemorySource final : public IByteSource {
public:
    explicit CMemorySource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}

    TReadResult ReadAt(TPosition pos, void* buffer, std::size_t count) override
    {
        TReadResult read;
        // A negative or past-the-end position reads zero bytes with no error, which readers take
        // as the end of the file.
        if (pos < 0 || pos >= Size())
            return read;
        // pos is below the size here, so the subtraction cannot wrap.
        read.bytes = std::min<std::size_t>(count, bytes_->size() - static_cast<std::size_t>(pos));
        std::memcpy(buffer, bytes_->data() + pos, read.bytes);
        return read;
    }
    TPosition Size() const override { return static_cast<TPosition>(bytes_->size()); }
    TSourceIdentity Identity() const override { return {}; }
    std::time_t LastChange() const override { return 0; }

private:
    std::shared_ptr<const std::string> bytes_;
};

// Decodes with a whole-file decoder until maxBytes are there: the sink then stops it.
std::string DecodeHead(const TStreamDecoder& decode, IByteSource& compressed, std::size_t maxBytes)
{
    std::string text;
    const TTextSink sink = [&](const unsigned char* bytes, std::size_t count) {
        // count is cut to the room left. With maxBytes 100, text at 90 and count 30, only 10 bytes
        // are appended and false asks the decoder to stop.
        text.append(reinterpret_cast<const char*>(bytes), std::min(count, maxBytes - text.size()));
        return text.size() < maxBytes;
    };
    const TPassProgress noProgress = [](TPosition, TPosition) {};
    // The decoder's own result is not looked at: text decoded before a failure is still returned.
    decode(compressed, sink, noProgress, nullptr);
    return text;
}

}  // namespace

std::string ReadCompressedHead(const std::wstring& path, std::size_t maxBytes)
{
    // The plain file is opened directly, not through OpenByteSource, so the stored compressed
    // bytes are what is read here.
    const TOpenedSource opened = CPlainFileSource::Open(path);
    if (!opened.source || maxBytes == 0)
        return {};
    IByteSource& file = *opened.source;
    unsigned char magic[8] = {};
    const TReadResult read = file.ReadAt(0, magic, sizeof magic);
    auto startsWith = [&](std::span<const unsigned char> expected) {
        return read.bytes >= expected.size() && std::equal(expected.begin(), expected.end(), magic);
    };
    if (startsWith(kXzMagic))
        return DecodeHead(DecodeXz, file, maxBytes);
    if (startsWith(kZstdMagic))
        return DecodeHead(DecodeZstd, file, maxBytes);
    if (!startsWith(kGzipMagic))
        return {};
    TGzipCheckpoint start;
    start.memberStart = true;
    CGzipInflater inflater(file, start);
    std::string text(maxBytes, '\0');
    // The buffer is sized to maxBytes first and then cut to the bytes inflated, so a short or
    // damaged stream yields only what was decoded.
    text.resize(inflater.Inflate(reinterpret_cast<unsigned char*>(text.data()), maxBytes).bytes);
    return text;
}

std::unique_ptr<IByteSource> MemorySource(std::shared_ptr<const std::string> bytes)
{
    return std::make_unique<CMemorySource>(std::move(bytes));
}

}  // namespace File
