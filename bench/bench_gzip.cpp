// Gzip files: the first pass over a .gz of a generated trace file (what opening it costs before
// the end of the text can be shown), beside `gzip -dc FILE > /dev/null`, the same single-threaded
// inflating with nothing kept; and reading the whole text through the source after the pass,
// beside `zcat FILE | wc -l`. The .gz is made once with `gzip -6` and kept beside the trace file.
//   bench_gzip [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "GzipIndex.h"
#include "GzipSource.h"
#include "PathString.h"
#include "PlainFileSource.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr int kRounds = 3;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The trace file compressed beside it, made when missing.
bool EnsureGzipFile(const std::string& path, std::string& gz)
{
    gz = path + ".gz";
    if (std::filesystem::exists(gz))
        return true;
    std::fprintf(stderr, "bench_gzip: compressing %s (once)\n", path.c_str());
    const std::string command = "gzip -6 -c '" + path + "' > '" + gz + ".part' && mv '" + gz + ".part' '" + gz + "'";
    return std::system(command.c_str()) == 0;
}

std::unique_ptr<File::IByteSource> OpenPlain(const std::string& path)
{
    return File::CPlainFileSource::Open(Qel::Ng::PathFromBytes(path)).source;
}

void RunSize(uint64_t size, const Bench::CBenchFilter& filter)
{
    const std::string label = Bench::FormatSize(size);
    const std::string passName = "gzip/first pass/" + label;
    const std::string readName = "gzip/read all after the pass/" + label;
    if (!filter.Wants(passName) && !filter.Wants(readName))
        return;
    Bench::TTraceFile file;
    std::string whyNot;
    if (!Bench::EnsureTraceFile(size, 1, {}, file, whyNot)) {
        Bench::PrintNote("gzip/" + label, whyNot);
        return;
    }
    std::string gz;
    if (!EnsureGzipFile(file.path, gz)) {
        Bench::PrintNote("gzip/" + label, "gzip could not compress the trace file");
        return;
    }
    Bench::WarmPageCache(gz);
    const File::TGzipLayout layout;

    std::vector<double> pass, gunzip, read, zcatWc;
    std::size_t checkpoints = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The index alone, as sources share it once made: every round must make it anew.
        auto compressed = OpenPlain(gz);
        auto start = Clock::now();
        const auto index = File::IndexGzip(*compressed, layout.checkpointSpacing, nullptr, nullptr);
        pass.push_back(SecondsSince(start));
        if (!index || index->length != static_cast<File::TPosition>(size) || !index->damage.empty()) {
            Bench::PrintNote(passName, "the pass did not find the whole text");
            return;
        }
        checkpoints = index->checkpoints.size();

        const Bench::TPeerRun peer = Bench::RunPeer({"sh", "-c", "gzip -dc '" + gz + "' > /dev/null"});
        if (!peer.ok) {
            Bench::PrintNote(passName, "gzip -dc failed: " + peer.error);
            return;
        }
        gunzip.push_back(peer.seconds);

        File::CGzipSource source(OpenPlain(gz), layout);
        source.RunPass(nullptr, nullptr);  // made above for the same file: shared, not timed here
        std::vector<char> buffer(kMiB);
        uint64_t lines = 0;
        start = Clock::now();
        for (File::TPosition pos = 0;;) {
            const File::TReadResult got = source.ReadAt(pos, buffer.data(), buffer.size());
            if (got.bytes == 0)
                break;
            for (std::size_t i = 0; i < got.bytes; ++i)
                lines += buffer[i] == '\n';
            pos += static_cast<File::TPosition>(got.bytes);
        }
        read.push_back(SecondsSince(start));
        const Bench::TPeerRun wc = Bench::RunPeer({"sh", "-c", "zcat '" + gz + "' | wc -l"});
        if (!wc.ok || std::strtoull(wc.head.c_str(), nullptr, 10) != lines) {
            Bench::PrintNote(readName, "zcat | wc -l failed or counted other lines: " + wc.head);
            return;
        }
        zcatWc.push_back(wc.seconds);
    }
    const double mb = static_cast<double>(size) / 1e6;
    if (filter.Wants(passName)) {
        Bench::PrintRate(passName, mb / Bench::Median(pass), "gzip -dc > /dev/null", mb / Bench::Median(gunzip), "MB/s");
        Bench::PrintFigure("gzip/index memory/" + label, static_cast<double>(checkpoints) * 32768 / kMiB, "MiB");
    }
    if (filter.Wants(readName))
        Bench::PrintRate(readName, mb / Bench::Median(read), "zcat | wc -l", mb / Bench::Median(zcatWc), "MB/s");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_gzip [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("gzip", argc == 2 ? argv[1] : "");
    for (uint64_t size : Bench::BenchSizes({2048 * kMiB}))
        RunSize(size, filter);
    return 0;
}
