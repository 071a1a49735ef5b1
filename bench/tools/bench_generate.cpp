// Writes a benchmark trace file by hand: the same bytes the benchmarks generate for a size and a
// seed, with optional needles, and prints where each needle landed.
//   bench_generate PATH SIZE [SEED] [--needle TEXT@FRACTION]...
// SIZE takes K, M, G suffixes (binary); SEED defaults to 1, the benchmarks' seed.

#include "BenchFiles.h"
#include "TraceFileGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: bench_generate PATH SIZE [SEED] [--needle TEXT@FRACTION]...\n"
                         "  SIZE: bytes, or with K, M, G (binary), e.g. 64M, 4G\n"
                         "  a needle text must hold no CR or LF; '#' and '~' never occur otherwise\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    std::vector<Bench::TTraceNeedle> needles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--needle" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const std::size_t at = spec.rfind('@');
            if (at == std::string::npos)
                return Usage();
            needles.push_back({spec.substr(0, at), std::atof(spec.c_str() + at + 1)});
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    uint64_t size = 0;
    if (positional.size() < 2 || positional.size() > 3 || !Bench::ParseSize(positional[1], size))
        return Usage();
    const uint64_t seed = positional.size() == 3 ? std::strtoull(positional[2].c_str(), nullptr, 10) : 1;

    std::vector<Bench::TNeedlePlace> places;
    if (!Bench::GenerateTraceFile(positional[0], size, seed, needles, &places)) {
        std::fprintf(stderr, "bench_generate: could not write %s (or a needle does not fit)\n", positional[0].c_str());
        return 1;
    }
    for (std::size_t i = 0; i < needles.size(); ++i) {
        std::printf("needle %s: line %llu..%llu, text at %llu\n", needles[i].text.c_str(),
                    static_cast<unsigned long long>(places[i].lineStart),
                    static_cast<unsigned long long>(places[i].lineEnd),
                    static_cast<unsigned long long>(places[i].textPos));
    }
    return 0;
}
