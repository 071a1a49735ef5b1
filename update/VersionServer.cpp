/*
 * Queues queries in pending_ and answers them all with one connection: Query starts a connection
 * only when none serves the queue, OnConnected sends the request, and the first data message
 * answers or fails every queued query at once. A failure found during Query itself is never
 * reported inside Query: it is kept in deferredMessage_ and reported by a zero-delay one-shot
 * timer. Each path that fails or answers the queue also clears connecting_, so the next Query
 * starts a fresh connection.
 */
#include "VersionServer.h"

#include "FrameworkLock.h"

#include <algorithm>

namespace Qel::Ng::VersionServer {

namespace {

// Each byte becomes one wide character, so only ASCII text comes through unchanged.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace

CVersionServer::CVersionServer(std::string host, unsigned short port, TVersionInfo request,
                               IVersionConnection& connection, TimersV2::CTimers& timers)
    : host_(std::move(host)), port_(port), request_(std::move(request)), connection_(connection), timers_(timers)
{
}

CVersionServer::~CVersionServer()
{
    // The connection's callbacks run under the framework lock, so none runs while the timer is
    // stopped and the connection closed.
    CFrameworkLockGuard lock;
    if (deferred_ != 0)
        timers_.StopTimer(deferred_);
    if (connecting_)
        connection_.Close();
}

bool CVersionServer::Query(IQuery* callback, TQueryId& id)
{
    CFrameworkLockGuard lock;
    if (callback == nullptr)
        return false;
    id = ++lastId_;
    pending_.push_back({id, callback});
    if (host_.empty()) {
        deferredMessage_ = kNoServerConfigured;
        // One timer reports for every query queued before it fires, because FailAll fails the
        // whole queue.
        if (deferred_ == 0)
            deferred_ = timers_.StartTimer(this, 0, TimersV2::CTimers::tmOneShot, 0);
        return true;
    }
    // While a connection serves the queue, a new query waits for the same answer.
    if (!connecting_)
        StartConnection();
    return true;
}

void CVersionServer::Cancel(TQueryId id)
{
    CFrameworkLockGuard lock;
    std::erase_if(pending_, [id](const TPending& query) { return query.id == id; });
}

void CVersionServer::StartConnection()
{
    connecting_ = true;
    // Reset so that the new connection's first message counts.
    answered_ = false;
    std::wstring reason;
    if (!connection_.Start(host_, port_, this, reason)) {
        connecting_ = false;
        deferredMessage_ = L"Could not start connection to " + Widen(host_) + L" reason [" + reason + L"]";
        if (deferred_ == 0)
            deferred_ = timers_.StartTimer(this, 0, TimersV2::CTimers::tmOneShot, 0);
    }
}

void CVersionServer::FailAll(const std::wstring& message)
{
    std::vector<TPending> queries;
    // Swapped out before the callbacks run, so a callback that queries or cancels changes a fresh
    // queue, not the one being walked.
    queries.swap(pending_);
    for (const TPending& query : queries)
        query.callback->OnQueryFailed(message);
}

void CVersionServer::OnTimerExpired(TimersV2::TTimerId, std::uint64_t)
{
    // Cleared first, so a Query made from a callback starts a new timer.
    deferred_ = 0;
    FailAll(deferredMessage_);
}

void CVersionServer::OnResolveFailed(int code, const std::wstring& error)
{
    connecting_ = false;
    FailAll(L"DNS query failed (code=" + std::to_wstring(code) + L")(error=" + error + L")");
}

void CVersionServer::OnConnectFailed(const std::wstring& reason)
{
    connecting_ = false;
    FailAll(L"Could not connect to versionserver [" + reason + L"]");
}

void CVersionServer::OnConnected()
{
    // No event follows Close, so the queue must be failed here.
    if (!connection_.Send(EncodeVersionRequest(request_))) {
        connecting_ = false;
        connection_.Close();
        FailAll(L"Unable to send message to versionserver");
    }
}

void CVersionServer::OnMessage(const std::string& body)
{
    // Only the first data message counts; any later one is ignored.
    if (answered_)
        return;
    answered_ = true;
    connecting_ = false;
    // Closed before decoding; no OnClosed follows, so the queue is not failed a second time.
    connection_.Close();
    const auto decoded = DecodeVersionResponse(body);
    if (const auto* error = std::get_if<std::string>(&decoded)) {
        FailAll(Widen(*error));
        return;
    }
    std::vector<TPending> queries;
    queries.swap(pending_);
    for (const TPending& query : queries)
        query.callback->OnQueryResult(std::get<std::uint32_t>(decoded));
}

void CVersionServer::OnClosed()
{
    connecting_ = false;
    // After an answer the queue is already empty, so only an unanswered close fails it.
    if (!answered_)
        FailAll(L"Connection was closed before a response was received");
}

}  // namespace Qel::Ng::VersionServer
