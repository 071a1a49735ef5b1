#pragma once
// The platform's asynchronous TCP server: listening ports, accepted connections with their
// framing (raw, a 4-byte length, or a 5-byte header with a watchdog), and their end. Sockets are
// non-blocking and watched by one epoll set; workers of the platform pool complete the I/O, one
// event of a connection at a time and in order (one-shot arming). Every callback into a user,
// and every operation here, runs holding the framework lock, so a callback may call back in.
// Handles are numbers that are never reused; 0 means none. Callers never wait for the GUI thread.

#include "AsyncTcp64Error.h"
#include "ReceiveParser.h"
#include "Timers.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Qel::Ng::Synchronization {
class MeasuredCriticalSection;
}

namespace Qel::Ng::Connections {

using TListenHandle = std::uint32_t;
using TConnectionHandle = std::uint32_t;

class IAsyncTcp64Server {
public:
    // A connection was accepted; the call must attach a client or the connection is closed.
    virtual void OnAccept(void* context, TListenHandle listenHandle, TConnectionHandle connectionHandle) = 0;

protected:
    ~IAsyncTcp64Server() = default;
};

class IAsyncTcp64Client {
public:
    // The connection is gone (reasons eEndByWatchdog .. eClosedByRemoteHost, or eWSARecvFailed);
    // the handle is invalid once this returns. reasonSize counts the terminator.
    virtual void OnDisconnected(void* context, TConnectionHandle handle, const char* reasonText,
                                std::size_t reasonSize, const TAsyncTcp64Error& reason) = 0;
    virtual void OnNotification(void* context, TConnectionHandle handle, std::uint32_t notification,
                                std::uintptr_t value) = 0;
    // One message body, or one raw chunk; the bytes live only during the call.
    virtual void OnData(void* context, TConnectionHandle handle, const char* bytes, std::size_t count) = 0;

protected:
    ~IAsyncTcp64Client() = default;
};

// The accept numbers Listen uses for the ones it is given.
struct TAcceptNumbers {
    unsigned backlog;
    unsigned watermark;
};
TAcceptNumbers SanitizeAcceptNumbers(unsigned backlog, unsigned watermark);

// The platform's 64-bit millisecond clock: 0 at its first reading in the process.
std::uint64_t PlatformMilliseconds();

class CAsyncTcp64 {
public:
    // The process's layer, started and ended by the platform start-up through ConnectionsHooks.
    static CAsyncTcp64& Instance();

    CAsyncTcp64();
    ~CAsyncTcp64();  // Shutdown
    CAsyncTcp64(const CAsyncTcp64&) = delete;
    CAsyncTcp64& operator=(const CAsyncTcp64&) = delete;

    // threadCount 0: twice the processors; at most 16. The workers run on the platform pool,
    // which must be active. A watchdog interval of 0 switches the watchdog off.
    bool Init(Synchronization::MeasuredCriticalSection* frameworkLock, std::uint32_t watchdogIntervalMs,
              unsigned threadCount, bool option1, bool option2, TAsyncTcp64Error* error);
    // port 0: the system picks one, returned in actualPort. localAddress null or empty: any.
    bool Listen(IAsyncTcp64Server* server, void* context, int port, TListenHandle* listenHandle,
                TLinkType linkType, bool flowControl, const char* localAddress, int* actualPort,
                TAsyncTcp64Error* error, unsigned acceptBacklog = 15, unsigned acceptWatermark = 10);
    bool StopListening(TListenHandle listenHandle, TAsyncTcp64Error* error);
    // A null client detaches: no further callbacks reach the former one.
    bool AttachClient(TConnectionHandle handle, IAsyncTcp64Client* client, void* context, TAsyncTcp64Error* error);
    // immediate: the socket is cut at once; otherwise this side stops sending and the close is
    // reported when the peer has closed too.
    bool CloseConnection(TConnectionHandle handle, bool immediate, TAsyncTcp64Error* error);
    // Ends every port and connection (attached clients hear eClosedByLocalHost) and the workers.
    // Call before the pool and the timers stop. The layer can be initialised again after.
    void Shutdown();

    static std::string GetErrorText(const TAsyncTcp64Error& error) { return Connections::GetErrorText(error); }
    static std::string GetErrorName(std::uint32_t code) { return Connections::GetErrorName(code); }

    // For tests and diagnostics.
    std::size_t ConnectionCount() const;
    unsigned WorkerCount() const;
    // The accept numbers a port uses; false if there is no such port.
    bool GetAcceptNumbers(TListenHandle handle, TAcceptNumbers* numbers) const;

    class CPrivate;

private:
    std::unique_ptr<CPrivate> d_;
};

// The platform start-up's hooks for the process's layer (watchdog interval 10000 ms, default
// threads): CQel::Instance().SetConnectionsModule({InitConnectionsModule, ShutdownConnectionsModule}).
bool InitConnectionsModule();
void ShutdownConnectionsModule();

}  // namespace Qel::Ng::Connections
