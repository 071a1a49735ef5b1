#pragma once
// The version query of the platform: queries are queued and one connection to the version server
// answers all of them. The connection is the TCP layer's client with the 5-byte framing, reached
// through IVersionConnection so that the query logic holds no sockets of its own. Every callback
// of a query runs once, on a platform thread (the connection's or the timer service's), never
// inside Query; the caller keeps it alive until it ran or the query was cancelled.

#include "Timers.h"
#include "VersionMessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::Ng::VersionServer {

using TQueryId = std::uint64_t;  // 0: none

class IQuery {
public:
    virtual void OnQueryFailed(const std::wstring& message) = 0;
    virtual void OnQueryResult(std::uint32_t response) = 0;

protected:
    ~IQuery() = default;
};

// What the checker needs of a version query service; tests give their own.
class IVersionServer {
public:
    // Queues a query; false (and no callback) only when the service cannot take one.
    virtual bool Query(IQuery* callback, TQueryId& id) = 0;
    // After this returns the callback of that query is not called.
    virtual void Cancel(TQueryId id) = 0;

protected:
    ~IVersionServer() = default;
};

// The connection's side: the TCP layer resolves, connects, frames and calls back, each callback
// under the framework lock.
class IVersionConnectionEvents {
public:
    virtual void OnResolveFailed(int code, const std::wstring& error) = 0;
    virtual void OnConnectFailed(const std::wstring& reason) = 0;
    virtual void OnConnected() = 0;
    virtual void OnMessage(const std::string& body) = 0;  // one data message
    virtual void OnClosed() = 0;

protected:
    ~IVersionConnectionEvents() = default;
};

class IVersionConnection {
public:
    virtual ~IVersionConnection() = default;
    // False with a reason when the connection cannot even start; then no event follows.
    virtual bool Start(const std::string& host, unsigned short port, IVersionConnectionEvents* events,
                       std::wstring& reason) = 0;
    virtual bool Send(const std::string& body) = 0;
    // No event follows a Close.
    virtual void Close() = 0;
};

inline constexpr unsigned short kDefaultVersionServerPort = 1084;
inline constexpr const wchar_t* kNoServerConfigured = L"no update server is configured";

class CVersionServer : public IVersionServer, private IVersionConnectionEvents, private TimersV2::ITimers {
public:
    // host empty: every query fails with kNoServerConfigured. The connection and the timers
    // outlive this object.
    CVersionServer(std::string host, unsigned short port, TVersionInfo request, IVersionConnection& connection,
                   TimersV2::CTimers& timers);
    ~CVersionServer();

    bool Query(IQuery* callback, TQueryId& id) override;
    void Cancel(TQueryId id) override;

private:
    struct TPending {
        TQueryId id;
        IQuery* callback;
    };

    void OnResolveFailed(int code, const std::wstring& error) override;
    void OnConnectFailed(const std::wstring& reason) override;
    void OnConnected() override;
    void OnMessage(const std::string& body) override;
    void OnClosed() override;
    void OnTimerExpired(TimersV2::TTimerId id, std::uint64_t value) override;

    void FailAll(const std::wstring& message);
    void StartConnection();

    const std::string host_;
    const unsigned short port_;
    const TVersionInfo request_;
    IVersionConnection& connection_;
    TimersV2::CTimers& timers_;
    std::vector<TPending> pending_;  // queued queries, answered together
    TQueryId lastId_ = 0;
    bool connecting_ = false;        // the connection serves the queue
    bool answered_ = false;          // the first data message came
    TimersV2::TTimerId deferred_ = 0;  // reports a failure that Query found outside Query
    std::wstring deferredMessage_;
};

}  // namespace Qel::Ng::VersionServer
