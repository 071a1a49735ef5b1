#pragma once
// The platform timer service: one-shot and repeating millisecond timers for a callback object and
// a caller's value. Expiries run on the service's own thread holding the framework lock. StopTimer
// takes that lock too, so once it returns no expiry of the timer runs or will run, also when it is
// called from that timer's own expiry or by a thread that already holds the lock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Qel::Ng::TimersV2 {

using TTimerId = std::uint64_t;  // 0 means "no timer"; ids are never reused

class ITimers {
public:
    // Called on the timer thread with the framework lock held. May start and stop timers.
    virtual void OnTimerExpired(TTimerId id, std::uint64_t value) = 0;

protected:
    ~ITimers() = default;
};

class CTimers {
public:
    enum TMode { tmOneShot, tmRepeating };

    // The process's service (created on first use; ended by the platform shutdown).
    static CTimers& Instance();

    CTimers() = default;
    ~CTimers();
    CTimers(const CTimers&) = delete;
    CTimers& operator=(const CTimers&) = delete;

    // Returns the new timer's id, or 0 if callback is null, the service has been shut down or
    // its thread cannot be made. The first expiry comes periodMs after the start; a repeating
    // timer with period 0 runs every millisecond. The caller keeps callback alive until the
    // timer is stopped (or, for a one-shot timer, has expired).
    TTimerId StartTimer(ITimers* callback, std::uint32_t periodMs, TMode mode, std::uint64_t value);
    // False if no such timer is armed (never started, already stopped, one-shot already expired).
    bool StopTimer(TTimerId id);

    // Drops every timer and ends the thread, giving the framework lock up while it waits.
    // Later StartTimer calls return 0.
    void Shutdown();

    std::size_t ArmedCount() const;

private:
    using Clock = std::chrono::steady_clock;
    struct TTimer {
        ITimers* callback = nullptr;
        std::uint64_t value = 0;
        Clock::duration period{};
        bool repeating = false;
        Clock::time_point due;
    };

    void Run();

    // Lock order: framework lock before mutex_; the timer thread never holds mutex_ while it
    // calls out or while it waits for the framework lock.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unordered_map<TTimerId, TTimer> timers_;           // every armed timer
    std::set<std::pair<Clock::time_point, TTimerId>> due_;  // exactly one entry per armed timer
    TTimerId lastId_ = 0;
    bool shutDown_ = false;
    std::thread thread_;  // made by the first StartTimer
};

}  // namespace Qel::Ng::TimersV2
