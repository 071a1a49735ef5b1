/*
 * Runs the version check with two handles: timer_ for the next automatic check and query_ for the
 * server query in flight. The code keeps at most one of them set. A timer expiry or CheckNow turns
 * the timer into a query, and Report, where both server callbacks end, turns the finished query
 * back into a timer. stopped_ makes ArmTimer do nothing, which ends the cycle after StopChecking.
 */
#include "FileVersionChecker.h"

#include "FrameworkLock.h"

namespace Ulka::Update {

using Qel::Ng::TimersV2::CTimers;

CFileVersionChecker::CFileVersionChecker(CTimers& timers, Qel::Ng::VersionServer::IVersionServer& server,
                                         std::uint32_t periodMs)
    : timers_(timers), server_(server), periodMs_(periodMs)
{
}

CFileVersionChecker::~CFileVersionChecker()
{
    StopChecking();
}

void CFileVersionChecker::StartPeriodicCheck(IFileVersionChecker* sink)
{
    CFrameworkLockGuard lock;
    sink_ = sink;
    stopped_ = false;
    // Neither handle set means no cycle is running; otherwise the running one continues and only
    // the sink changes.
    if (timer_ == 0 && query_ == 0)
        ArmTimer();
}

void CFileVersionChecker::CheckNow(bool liveUpdate, const std::wstring&)
{
    CFrameworkLockGuard lock;
    // Set even when a query is already running, so that query's result is reported as requested.
    requested_ = true;
    liveUpdate_ = liveUpdate;
    // A query in progress answers this request too.
    if (query_ != 0)
        return;
    if (timer_ != 0) {
        timers_.StopTimer(timer_);
        timer_ = 0;
    }
    StartQuery();
}

void CFileVersionChecker::StopChecking()
{
    CFrameworkLockGuard lock;
    stopped_ = true;
    if (timer_ != 0)
        timers_.StopTimer(timer_);
    timer_ = 0;
    if (query_ != 0)
        server_.Cancel(query_);
    query_ = 0;
}

void CFileVersionChecker::ArmTimer()
{
    if (!stopped_)
        timer_ = timers_.StartTimer(this, periodMs_, CTimers::tmOneShot, 0);
}

void CFileVersionChecker::StartQuery()
{
    Qel::Ng::VersionServer::TQueryId id = 0;
    if (server_.Query(this, id)) {
        query_ = id;
        return;
    }
    // A query the server would not queue is reported at once through the failure path, which arms
    // the next timer. Report then takes the lock again inside the lock held by CheckNow or
    // OnTimerExpired.
    OnQueryFailed(L"the version query could not be queued");
}

void CFileVersionChecker::OnTimerExpired(Qel::Ng::TimersV2::TTimerId id, std::uint64_t)
{
    CFrameworkLockGuard lock;
    // An expiry for a timer no longer held, such as one stopped by CheckNow or StopChecking, is
    // ignored.
    if (id != timer_)
        return;
    timer_ = 0;
    StartQuery();
}

void CFileVersionChecker::OnQueryFailed(const std::wstring& message)
{
    Report([&](bool requested, bool liveUpdate) {
        sink_->OnCheckFailed(L"Unable to check for new version (" + message + L")", requested, liveUpdate);
    });
}

void CFileVersionChecker::OnQueryResult(std::uint32_t response)
{
    Report([&](bool requested, bool liveUpdate) {
        sink_->OnCheckResult(Qel::Ng::VersionServer::IsNewer(response), requested, liveUpdate);
    });
}

void CFileVersionChecker::Report(const std::function<void(bool requested, bool liveUpdate)>& tell)
{
    CFrameworkLockGuard lock;
    query_ = 0;
    const bool requested = requested_;
    const bool liveUpdate = liveUpdate_;
    requested_ = liveUpdate_ = false;
    // The sink is called while the lock is held; with no sink the result is dropped, but the next
    // timer is still armed.
    if (sink_ != nullptr)
        tell(requested, liveUpdate);
    ArmTimer();
}

}  // namespace Ulka::Update
