#pragma once
// Compressed test files made by the real tools (gzip, xz, zstd), log-like text with enough
// variety that the compressors make many blocks of every kind, and the reads that compare a
// source of their text with the text: at random places, backward in the backward reader's steps,
// and from several threads at once.

#include "ByteSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

inline std::string MakeLogText(unsigned seed, std::size_t bytes)
{
    std::mt19937 random(seed);
    static const char* const kWords[] = {"connect", "timeout", "user", "ERROR", "request", "done", "retry", "cache"};
    std::string text;
    while (text.size() < bytes) {
        text += "2026-12-13 10:" + std::to_string(random() % 60) + ":" + std::to_string(random() % 60) + " [" +
                std::to_string(random() % 9999) + "]";
        for (unsigned words = random() % 12; words > 0; --words)
            text += std::string(" ") + kWords[random() % 8] + std::to_string(random() % 1000);
        text += random() % 50 == 0 ? "\r\n" : "\n";
    }
    text.resize(bytes);
    return text;
}

inline std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file compressed by tool ("gzip", "xz", "zstd -q", with options), as path + suffix.
inline std::filesystem::path Compress(const std::filesystem::path& path, const std::string& tool,
                                      const std::string& suffix)
{
    const std::filesystem::path out = path.string() + suffix;
    const std::string command = tool + " -c '" + path.string() + "' > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

inline std::filesystem::path Gzip(const std::filesystem::path& path, const std::string& options = "")
{
    return Compress(path, "gzip " + options, ".gz");
}

inline std::string ReadAt(File::IByteSource& source, File::TPosition pos, std::size_t count)
{
    std::string bytes(count, '\0');
    const File::TReadResult read = source.ReadAt(pos, bytes.data(), count);
    EXPECT_TRUE(read.Ok()) << "at " << pos << ": " << read.error;
    bytes.resize(read.bytes);
    return bytes;
}

// Reads of random lengths (some far longer than a chunk) at random places, some past the end.
inline void ExpectRandomReadsMatch(File::IByteSource& source, const std::string& text, unsigned seed, int reads,
                                   std::size_t longest)
{
    std::mt19937 random(seed);
    for (int i = 0; i < reads; ++i) {
        const File::TPosition pos = random() % (text.size() + 100);
        const std::size_t count = random() % 3 == 0 ? random() % longest : random() % 9000;
        const std::string expected = pos < static_cast<File::TPosition>(text.size()) ? text.substr(pos, count) : "";
        ASSERT_EQ(ReadAt(source, pos, count), expected) << "pos " << pos << " count " << count;
    }
}

// Everything from the end to the start in 8000-byte steps, as the backward reader reads.
inline std::string ReadBackwardInSteps(File::IByteSource& source, File::TPosition size)
{
    std::string backward;
    for (File::TPosition end = size; end > 0; end -= std::min<File::TPosition>(end, 8000)) {
        const File::TPosition start = std::max<File::TPosition>(end - 8000, 0);
        backward.insert(0, ReadAt(source, start, static_cast<std::size_t>(end - start)));
    }
    return backward;
}

// Reads at random places of each source, each on a thread of its own (the first source also on
// the calling thread), all at once; how many gave other bytes than the text's.
inline int WrongReadsFromThreads(const std::vector<File::IByteSource*>& sources, const std::string& text, int reads)
{
    std::atomic<int> wrong{0};
    auto reader = [&](File::IByteSource* source, unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < reads; ++i) {
            const File::TPosition pos = random() % text.size();
            const std::size_t count = random() % 40000;
            std::string bytes(count, '\0');
            const File::TReadResult read = source->ReadAt(pos, bytes.data(), count);
            bytes.resize(read.bytes);
            if (!read.Ok() || bytes != text.substr(pos, count))
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < sources.size(); ++i)
        threads.emplace_back(reader, sources[i], static_cast<unsigned>(11 + i));
    reader(sources.front(), 99);
    for (std::thread& thread : threads)
        thread.join();
    return wrong;
}

}  // namespace TestSupport
