// Compressed files: the first pass over a generated trace file compressed by each format's own tool
// (what opening it costs before the end of its text can be shown), beside that tool decompressing
// it single-threaded into /dev/null (`gzip -dc`, `xz -dc`, `zstd -dc`); for xz and zstd, whose pass
// writes the text into a copy, also beside that tool writing it into a file in the same folder;
// for gzip also reading the whole text through the source after the pass, beside
// `zcat FILE | wc -l`. Each compressed file
// is made once and kept beside the trace file. Sizes: ULKA_BENCH_SIZES, else 2 GiB for gzip and
// zstd and 256 MiB for xz (whose compression of 2 GiB takes a quarter of an hour here).
//   bench_compressed [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "DecodedCopySource.h"
#include "GzipSource.h"
#include "PathString.h"
#include "PlainFileSource.h"
#include "XzDecode.h"
#include "ZstdDecode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 3;

struct TFormat {
    const char* name;
    const char* compress;    // writes the compressed file to stdout
    const char* decompress;  // the peer: decompresses to stdout, single-threaded
    const char* suffix;
    uint64_t defaultSize;
    // A source of the compressed file whose pass is its own: `round` keeps it from finding the pass
    // of an earlier round in the share.
    std::function<std::unique_ptr<File::IByteSource>(std::unique_ptr<File::IByteSource>, int round)> open;
};

const TFormat kFormats[] = {
    {"gzip", "gzip -6 -c", "gzip -dc", ".gz", 2048 * kMiB,
     [](std::unique_ptr<File::IByteSource> file, int round) -> std::unique_ptr<File::IByteSource> {
         File::TGzipLayout layout;
         layout.checkpointSpacing += round;
         return std::make_unique<File::CGzipSource>(std::move(file), layout);
     }},
    {"xz", "xz -6 -T1 -c", "xz -T1 -dc", ".xz", 256 * kMiB,
     [](std::unique_ptr<File::IByteSource> file, int round) -> std::unique_ptr<File::IByteSource> {
         return std::make_unique<File::CDecodedCopySource>(std::move(file), File::DecodeXz, -100 - round);
     }},
    {"zstd", "zstd -q -3 -T1 -c", "zstd -q -dc", ".zst", 2048 * kMiB,
     [](std::unique_ptr<File::IByteSource> file, int round) -> std::unique_ptr<File::IByteSource> {
         return std::make_unique<File::CDecodedCopySource>(std::move(file), File::DecodeZstd, -200 - round);
     }},
};

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// The trace file compressed beside it, made when missing.
bool EnsureCompressedFile(const TFormat& format, const std::string& path, std::string& packed)
{
    packed = path + format.suffix;
    if (std::filesystem::exists(packed))
        return true;
    std::fprintf(stderr, "bench_compressed: %s of %s (once)\n", format.compress, path.c_str());
    const std::string part = packed + ".part";
    const std::string command = std::string(format.compress) + " " + Quoted(path) + " > " + Quoted(part) +
                                " && mv " + Quoted(part) + " " + Quoted(packed);
    return std::system(command.c_str()) == 0;
}

std::unique_ptr<File::IByteSource> OpenPlain(const std::string& path)
{
    return File::CPlainFileSource::Open(Qel::Ng::PathFromBytes(path)).source;
}

// Reads the whole text in 1 MiB pieces, counting its lines.
uint64_t CountLines(File::IByteSource& source)
{
    std::vector<char> buffer(kMiB);
    uint64_t lines = 0;
    for (File::TPosition pos = 0;;) {
        const File::TReadResult got = source.ReadAt(pos, buffer.data(), buffer.size());
        if (got.bytes == 0)
            return lines;
        lines += static_cast<uint64_t>(std::count(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.bytes), '\n'));
        pos += static_cast<File::TPosition>(got.bytes);
    }
}

void RunFormat(const TFormat& format, uint64_t size, const Bench::CBenchFilter& filter)
{
    const std::string label = Bench::FormatSize(size);
    const std::string passName = std::string("compressed/") + format.name + " first pass/" + label;
    const std::string readName = std::string("compressed/") + format.name + " read all after the pass/" + label;
    const bool wantsRead = format.name == std::string("gzip") && filter.Wants(readName);
    if (!filter.Wants(passName) && !wantsRead)
        return;
    Bench::TTraceFile file;
    std::string whyNot;
    if (!Bench::EnsureTraceFile(size, 1, {}, file, whyNot)) {
        Bench::PrintNote(passName, whyNot);
        return;
    }
    std::string packed;
    if (!EnsureCompressedFile(format, file.path, packed)) {
        Bench::PrintNote(passName, std::string(format.compress) + " failed");
        return;
    }
    Bench::WarmPageCache(packed);

    const bool writesCopy = format.name != std::string("gzip");
    const std::string copyPeer = std::string(format.decompress) + " > a file";
    const std::filesystem::path peerCopy = File::DecodedCopyFolder() / "bench-peer-copy";
    std::vector<double> pass, peerPass, peerCopyPass, read, peerRead;
    for (int round = 0; round < kRounds; ++round) {
        auto source = format.open(OpenPlain(packed), round);
        auto start = Clock::now();
        source->Compressed()->RunPass(nullptr, nullptr);
        pass.push_back(SecondsSince(start));
        if (source->Size() != static_cast<File::TPosition>(size) || !source->Compressed()->Damage().empty()) {
            Bench::PrintNote(passName, "the pass did not find the whole text");
            return;
        }
        const Bench::TPeerRun peer = Bench::RunPeer({"sh", "-c", std::string(format.decompress) + " " + Quoted(packed) + " > /dev/null"});
        if (!peer.ok) {
            Bench::PrintNote(passName, std::string(format.decompress) + " failed: " + peer.error);
            return;
        }
        peerPass.push_back(peer.seconds);
        if (writesCopy) {
            std::filesystem::create_directories(peerCopy.parent_path());
            const Bench::TPeerRun toFile = Bench::RunPeer(
                {"sh", "-c", std::string(format.decompress) + " " + Quoted(packed) + " > " + Quoted(peerCopy.string())});
            std::filesystem::remove(peerCopy);
            if (!toFile.ok) {
                Bench::PrintNote(passName, copyPeer + " failed: " + toFile.error);
                return;
            }
            peerCopyPass.push_back(toFile.seconds);
        }
        if (!wantsRead)
            continue;
        start = Clock::now();
        const uint64_t lines = CountLines(*source);
        read.push_back(SecondsSince(start));
        const Bench::TPeerRun wc = Bench::RunPeer({"sh", "-c", "zcat " + Quoted(packed) + " | wc -l"});
        if (!wc.ok || std::strtoull(wc.head.c_str(), nullptr, 10) != lines) {
            Bench::PrintNote(readName, "zcat | wc -l failed or counted other lines: " + wc.head);
            return;
        }
        peerRead.push_back(wc.seconds);
    }
    const double mb = static_cast<double>(size) / 1e6;
    if (filter.Wants(passName)) {
        Bench::PrintRate(passName, mb / Bench::Median(pass), std::string(format.decompress) + " > /dev/null",
                         mb / Bench::Median(peerPass), "MB/s");
        if (writesCopy)
            Bench::PrintRate(passName, mb / Bench::Median(pass), copyPeer, mb / Bench::Median(peerCopyPass), "MB/s");
    }
    if (wantsRead)
        Bench::PrintRate(readName, mb / Bench::Median(read), "zcat | wc -l", mb / Bench::Median(peerRead), "MB/s");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_compressed [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("compressed", argc == 2 ? argv[1] : "");
    for (const TFormat& format : kFormats)
        for (uint64_t size : Bench::BenchSizes({format.defaultSize}))
            RunFormat(format, size, filter);
    return 0;
}
