#pragma once
// The one wait of every test: looks at a condition that another thread or the event loop brings
// about and runs a pump between looks (nothing but a short nap, the harness's queue, Qt's events)
// until it holds. Tests are never timed: the only limit is a safety net far beyond any test, there
// so that a hung test ends with a message saying where it waited instead of hanging the suite.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <source_location>
#include <thread>

namespace TestSupport {

inline constexpr std::chrono::minutes kWaitSafetyLimit{5};

// Between looks when another thread brings the condition about and nothing here needs running.
inline void PumpNothing() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

template <typename Condition, typename Pump>
bool WaitFor(Condition&& condition, Pump&& pump, std::source_location where = std::source_location::current())
{
    const auto giveUp = std::chrono::steady_clock::now() + kWaitSafetyLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            std::fprintf(stderr, "%s:%u: gave up waiting after %d minutes: the condition never held\n",
                         where.file_name(), static_cast<unsigned>(where.line()),
                         static_cast<int>(kWaitSafetyLimit.count()));
            return false;
        }
        pump();
    }
    return true;
}

// The same for a predicate that other threads make true under `mutex`, woken through `cv`.
template <typename Predicate>
bool WaitFor(std::mutex& mutex, std::condition_variable& cv, Predicate predicate,
             std::source_location where = std::source_location::current())
{
    std::unique_lock lock(mutex);
    if (cv.wait_for(lock, kWaitSafetyLimit, predicate))
        return true;
    std::fprintf(stderr, "%s:%u: gave up waiting after %d minutes: the condition never held\n",
                 where.file_name(), static_cast<unsigned>(where.line()), static_cast<int>(kWaitSafetyLimit.count()));
    return false;
}

}  // namespace TestSupport
