/*
 * Writes the UTF-8 variant of a trace file: it generates the ordinary trace blocks in order and
 * overwrites chosen lines in place before each block is written, so the size, line count and ends
 * of line stay those of the plain file. lineNumber runs across blocks, which works because every
 * block ends with an end of line and no line spans two blocks. PrepareUtf8TraceFile reuses a file
 * whose size already matches, then warms the page cache.
 */
#include "Utf8TraceFile.h"

#include "BenchReport.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Bench {

namespace {

// "Grüße aus München: Größe überschritten", "Ошибка соединения с сервером", "接続がタイムアウトしました".
const char* const kPhrases[] = {
    "Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen: Gr\xC3\xB6\xC3\x9F" "e \xC3\xBC" "berschritten ",
    "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 \xD1\x81\xD0\xBE\xD0\xB5\xD0\xB4\xD0\xB8\xD0\xBD\xD0\xB5"
    "\xD0\xBD\xD0\xB8\xD1\x8F \xD1\x81 \xD1\x81\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBE\xD0\xBC ",
    "\xE6\x8E\xA5\xE7\xB6\x9A\xE3\x81\x8C\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\xA0\xE3\x82\xA2\xE3\x82\xA6\xE3\x83\x88"
    "\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F ",
};
// The time stamp and what follows it stay ASCII.
constexpr std::size_t kKeptHead = 28;

// Writes phrases over [from, to) of the line, whole ones only, the rest dots.
void WriteOver(std::string& bytes, std::size_t from, std::size_t to, const char* phrase)
{
    const std::size_t n = std::strlen(phrase);
    // Only whole copies of the phrase are written, so no multi-byte character is cut. For example,
    // a 10-byte phrase over 25 bytes gives two copies and 5 dots.
    while (from + n <= to) {
        std::memcpy(&bytes[from], phrase, n);
        from += n;
    }
    for (; from < to; ++from)
        bytes[from] = '.';
}

// Every kUtf8LineEvery-th line of the block, counted from lineNumber on, written over.
void AddForeignLines(std::string& block, uint64_t& lineNumber)
{
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\n', start);
        end = end == std::string::npos ? block.size() : end;
        std::size_t contentEnd = end;
        // A CR before the LF is left in place, so CR LF lines keep their end of line.
        if (contentEnd > start && block[contentEnd - 1] == '\r')
            --contentEnd;
        if (lineNumber % kUtf8LineEvery == kUtf8LineEvery / 2 && contentEnd > start + kKeptHead + 1)
            WriteOver(block, start + kKeptHead, contentEnd, kPhrases[(lineNumber / kUtf8LineEvery) % 3]);
        ++lineNumber;
        // When the block has no final LF, end is block.size(), start moves past it and the loop
        // stops.
        start = end + 1;
    }
}

bool WriteUtf8TraceFile(const std::string& path, uint64_t size, uint64_t seed)
{
    const std::string part = path + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out)
        return false;
    std::string block;
    uint64_t lineNumber = 0;
    bool ok = true;
    // Stopping when index × kTraceBlockSize reaches size gives the same count as rounding the size
    // up to whole blocks.
    for (uint64_t index = 0; ok && index * kTraceBlockSize < size; ++index) {
        GenerateTraceBlock(size, seed, index, {}, block);
        AddForeignLines(block, lineNumber);
        ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
    }
    ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(part.c_str());
    return ok;
}

}  // namespace

bool PrepareUtf8TraceFile(const std::string& name, uint64_t size, uint64_t seed, TTraceFile& file)
{
    file.size = size;
    file.path = BenchFolder() + "/utf8-trace-" + std::to_string(size) + "-s" + std::to_string(seed) + "-u1.log";
    struct stat info {};
    // A missing file, or one of another size, is written again. A file of the right size is used
    // as it is, without checking its bytes.
    if (::stat(file.path.c_str(), &info) != 0 || static_cast<uint64_t>(info.st_size) != size) {
        std::fprintf(stderr, "generating %s (%s), kept for later runs\n", file.path.c_str(), FormatSize(size).c_str());
        if (!WriteUtf8TraceFile(file.path, size, seed)) {
            PrintNote(name, "skipped: could not write " + file.path);
            return false;
        }
    }
    // A file that is only partly cached gets a note but is still used, so the run goes on.
    if (!WarmPageCache(file.path) || CachedFraction(file.path) < 0.99)
        PrintNote(name, "the page cache holds only part of " + file.path);
    return true;
}

}  // namespace Bench
