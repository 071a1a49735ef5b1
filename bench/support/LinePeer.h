#pragma once
// A peer that follows a file and prints its new lines (`tail -F -n 0 FILE`, or the same through
// ssh): its standard output is read on a thread that notes when each line "fresh N" arrives, so a
// benchmark can set the peer's moment beside its own for round N. Its standard error is dropped
// (tail's "has been replaced; following new file" notes would mix with the figures).

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Bench {

class CLinePeer {
public:
    using Clock = std::chrono::steady_clock;

    explicit CLinePeer(const std::vector<std::string>& argv);
    ~CLinePeer();
    CLinePeer(const CLinePeer&) = delete;
    CLinePeer& operator=(const CLinePeer&) = delete;

    bool Running() const { return pid_ > 0; }
    // When the line "fresh ROUND" came out; nothing while it has not.
    std::optional<Clock::time_point> SawRound(int round) const;

private:
    pid_t pid_ = -1;
    std::thread reader_;
    std::atomic<int> lastRound_{-1};
    std::atomic<Clock::rep> lastAt_{0};
};

}  // namespace Bench
