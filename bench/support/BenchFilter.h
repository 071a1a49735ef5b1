#pragma once
// Which benchmarks of a program run: scripts/bench passes its FILTER on, and a benchmark runs
// when its full name ("readers/forward read/64 MiB") contains it, or when the program's own name
// does. No filter: everything runs.

#include <string>

namespace Bench {

class CBenchFilter {
public:
    CBenchFilter(std::string programName, std::string filter)
        : programName_(std::move(programName)), filter_(std::move(filter))
    {
    }

    bool Wants(const std::string& benchmarkName) const
    {
        return filter_.empty() || programName_.find(filter_) != std::string::npos ||
               benchmarkName.find(filter_) != std::string::npos;
    }
    const std::string& Text() const { return filter_; }

private:
    std::string programName_;
    std::string filter_;
};

}  // namespace Bench
