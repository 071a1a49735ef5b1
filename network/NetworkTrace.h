#pragma once
// The network trace receiver: listens on one port, serves one sender at a time and appends each
// received message body (or raw chunk) to "NetworkTrace_<port>.trc" in the folder named by the
// environment variable qeltracepath, opening, appending and closing the file per message so that
// a viewer, a rotation or a delete may touch it at any time. One per process; every call and
// callback runs holding the framework lock (the TCP layer calls back holding it).
// Errors go to an INetworkTrace sink, which may be reached on any thread.

#include "AsyncTcp64.h"

#include <string>

namespace Qel::Ng::Connections {

class INetworkTrace {
public:
    virtual void OnNetworkTraceError(const std::wstring& message) = 0;

protected:
    ~INetworkTrace() = default;
};

// A port a sender can be told: a whole number from 1 to 65535.
constexpr bool IsValidTracePort(long long port)
{
    return port >= 1 && port <= 65535;
}

class CNetworkTrace : public IAsyncTcp64Server, public IAsyncTcp64Client {
public:
    static CNetworkTrace& Instance();  // on the process's TCP layer; lives until process exit

    explicit CNetworkTrace(CAsyncTcp64& layer);
    ~CNetworkTrace();  // stops listening and cuts the sender off without callbacks
    CNetworkTrace(const CNetworkTrace&) = delete;
    CNetworkTrace& operator=(const CNetworkTrace&) = delete;

    // Replaces an earlier start: its port stops listening and its sender is cut off first. A port
    // outside 1..65535 is refused before anything changes. Failures reach errorSink (may be null).
    void StartListening(TLinkType linkType, int port, INetworkTrace* errorSink);
    // The sink goes away (its window closes): errors from now on reach no one.
    void ForgetErrorSink(const INetworkTrace* errorSink);
    // The trace file of the current port, as the environment names its folder right now.
    std::wstring GetFileName() const;

    TListenHandle ListenHandle() const;
    TConnectionHandle ConnectionHandle() const;
    // " - NetworkTrace connected", " - NetworkTrace waiting for connection" or empty.
    std::wstring TitleSuffix() const;

    void OnAccept(void* context, TListenHandle listenHandle, TConnectionHandle connectionHandle) override;
    void OnDisconnected(void* context, TConnectionHandle handle, const char* reasonText, std::size_t reasonSize,
                        const TAsyncTcp64Error& reason) override;
    void OnNotification(void*, TConnectionHandle, std::uint32_t, std::uintptr_t) override {}
    void OnData(void* context, TConnectionHandle handle, const char* bytes, std::size_t count) override;

private:
    void ReportError(const std::wstring& message) const;
    void Stop();

    CAsyncTcp64& layer_;
    // Guarded by the framework lock.
    INetworkTrace* errorSink_ = nullptr;
    TListenHandle listenHandle_ = 0;          // 0: not listening
    TConnectionHandle connectionHandle_ = 0;  // 0: no sender; at most one of the two is set
    TLinkType linkType_ = eUnknown;
    int port_ = 0;
};

// The trace file's name for a port and a value of qeltracepath (null or empty: the current
// folder). Bytes, as the file system takes them.
std::string TraceFileName(const char* folder, int port);

}  // namespace Qel::Ng::Connections
