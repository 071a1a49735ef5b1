#pragma once
// Asks the version server once an hour, and whenever the user asks, whether a newer version
// exists, and hands each outcome to the frame's IFileVersionChecker. One hour after each result
// the next automatic check runs. StartPeriodicCheck, CheckNow and StopChecking are called holding
// the framework lock; the results arrive on platform threads, where the sink only posts.
// Linux has no token elevation, so an explicit check always queries at once.

#include "Timers.h"
#include "VersionServer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Ulka::Update {

// The frame's side.
class IFileVersionChecker {
public:
    virtual void OnCheckFailed(const std::wstring& message, bool requested, bool liveUpdate) = 0;
    virtual void OnCheckResult(bool newer, bool requested, bool liveUpdate) = 0;

protected:
    ~IFileVersionChecker() = default;
};

class CFileVersionChecker : private Qel::Ng::TimersV2::ITimers, private Qel::Ng::VersionServer::IQuery {
public:
    static constexpr std::uint32_t kCheckPeriodMs = 3600000;

    // Both services outlive the checker. periodMs: an hour, shorter only in tests.
    CFileVersionChecker(Qel::Ng::TimersV2::CTimers& timers, Qel::Ng::VersionServer::IVersionServer& server,
                        std::uint32_t periodMs = kCheckPeriodMs);
    ~CFileVersionChecker();
    CFileVersionChecker(const CFileVersionChecker&) = delete;
    CFileVersionChecker& operator=(const CFileVersionChecker&) = delete;

    void StartPeriodicCheck(IFileVersionChecker* sink);
    // The file is the one named on the command line; with no elevated restart on Linux it is
    // not needed, and kept for the frame's call as it stands.
    void CheckNow(bool liveUpdate, const std::wstring& fileName);
    void StopChecking();

    bool TimerArmed() const { return timer_ != 0; }
    bool QueryPending() const { return query_ != 0; }

private:
    void OnTimerExpired(Qel::Ng::TimersV2::TTimerId id, std::uint64_t value) override;
    void OnQueryFailed(const std::wstring& message) override;
    void OnQueryResult(std::uint32_t response) override;

    // Ends the query: hands the outcome to the sink with the request's flags, which it clears,
    // and arms the next hourly check.
    void Report(const std::function<void(bool requested, bool liveUpdate)>& tell);
    void StartQuery();
    void ArmTimer();

    Qel::Ng::TimersV2::CTimers& timers_;
    Qel::Ng::VersionServer::IVersionServer& server_;
    const std::uint32_t periodMs_;
    IFileVersionChecker* sink_ = nullptr;
    Qel::Ng::TimersV2::TTimerId timer_ = 0;   // the armed one-shot timer, 0 if none
    Qel::Ng::VersionServer::TQueryId query_ = 0;  // the query in progress, 0 if none
    bool requested_ = false;   // the next result answers an explicit request
    bool liveUpdate_ = false;  // that request came from "-doliveupdate"
    bool stopped_ = false;
};

}  // namespace Ulka::Update
