/*
 * Receives a network trace over TCP: it listens on one port through the process's TCP layer,
 * serves one sender at a time and appends every received chunk to a file named after the port.
 * Listening and serving alternate: an accept stops the listener, and the end of the connection
 * starts it again on the same port and link type. Public methods take the framework lock, and the
 * layer's callbacks already run holding it, so both can share the handles and port_ without
 * further locking. Failures are reported as text to an optional error sink.
 */
#include "NetworkTrace.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "Trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Qel::Ng::Connections {

namespace {

constexpr int kMaxWriteAttempts = 1000;

std::wstring Widen(const std::string& text)
{
    return PathFromBytes(text);
}

}  // namespace

// The folder is used as given, with a slash added only when missing: "/tmp" or "/tmp/" with port
// 5000 both give "/tmp/NetworkTrace_5000.trc". No folder gives the bare name, relative to the
// working directory.
std::string TraceFileName(const char* folder, int port)
{
    const std::string name = "NetworkTrace_" + std::to_string(port) + ".trc";
    if (!folder || !*folder)
        return name;
    const std::string path(folder);
    return path.back() == '/' ? path + name : path + "/" + name;
}

CNetworkTrace& CNetworkTrace::Instance()
{
    static CNetworkTrace* trace = new CNetworkTrace(CAsyncTcp64::Instance());  // called back until exit
    return *trace;
}

CNetworkTrace::CNetworkTrace(CAsyncTcp64& layer) : layer_(layer) {}

CNetworkTrace::~CNetworkTrace()
{
    CFrameworkLockGuard lock;
    Stop();
}

// Expects the framework lock to be held; the layer's errors are ignored, and both handles end at 0
// whatever happens.
void CNetworkTrace::Stop()
{
    if (listenHandle_)
        layer_.StopListening(listenHandle_, nullptr);
    listenHandle_ = 0;
    if (connectionHandle_) {
        // Detached first: a sender this side cut off is not reported back here.
        layer_.AttachClient(connectionHandle_, nullptr, nullptr, nullptr);
        layer_.CloseConnection(connectionHandle_, true, nullptr);
    }
    connectionHandle_ = 0;
}

void CNetworkTrace::StartListening(TLinkType linkType, int port, INetworkTrace* errorSink)
{
    CFrameworkLockGuard lock;
    // An invalid port returns before any state changes, so a current listener or sender keeps
    // running.
    if (!IsValidTracePort(port)) {
        // Port 0 would listen where no sender can know, and the file would be named after 0.
        if (errorSink)
            errorSink->OnNetworkTraceError(L"Unable to start listening for connections\nThe port " +
                                           std::to_wstring(port) + L" is not a whole number from 1 to 65535");
        return;
    }
    errorSink_ = errorSink;
    linkType_ = linkType;
    // Set before Listen, so the file name and any later re-listen use the new port.
    port_ = port;
    Stop();
    TAsyncTcp64Error error;
    if (!layer_.Listen(this, nullptr, port, &listenHandle_, linkType, false, nullptr, nullptr, &error, 15, 10)) {
        listenHandle_ = 0;
        ReportError(L"Unable to start listening for connections\n" + Widen(GetErrorText(error)));
    }
}

void CNetworkTrace::ForgetErrorSink(const INetworkTrace* errorSink)
{
    CFrameworkLockGuard lock;
    // Only the current sink is cleared, so a sink that has already been replaced cannot remove its
    // successor.
    if (errorSink_ == errorSink)
        errorSink_ = nullptr;
}

std::wstring CNetworkTrace::GetFileName() const
{
    CFrameworkLockGuard lock;
    // The environment is read on each call, as OnData does, so the name follows the variable's
    // current value.
    return Widen(TraceFileName(std::getenv("qeltracepath"), port_));
}

TListenHandle CNetworkTrace::ListenHandle() const
{
    CFrameworkLockGuard lock;
    return listenHandle_;
}

TConnectionHandle CNetworkTrace::ConnectionHandle() const
{
    CFrameworkLockGuard lock;
    return connectionHandle_;
}

std::wstring CNetworkTrace::TitleSuffix() const
{
    CFrameworkLockGuard lock;
    if (connectionHandle_)
        return L" - NetworkTrace connected";
    if (listenHandle_)
        return L" - NetworkTrace waiting for connection";
    return {};
}

void CNetworkTrace::ReportError(const std::wstring& message) const
{
    if (errorSink_)
        errorSink_->OnNetworkTraceError(message);
}

void CNetworkTrace::OnAccept(void*, TListenHandle, TConnectionHandle connectionHandle)
{
    // One sender at a time: nothing listens while it is served.
    connectionHandle_ = connectionHandle;
    // The listener is stopped before the client is attached; the attach must happen within this
    // call, or the layer closes the connection.
    if (listenHandle_)
        layer_.StopListening(listenHandle_, nullptr);
    listenHandle_ = 0;
    layer_.AttachClient(connectionHandle, this, nullptr, nullptr);
}

void CNetworkTrace::OnDisconnected(void*, TConnectionHandle handle, const char*, std::size_t, const TAsyncTcp64Error&)
{
    // Only the connection being served counts; any other handle is ignored.
    if (handle != connectionHandle_)
        return;
    connectionHandle_ = 0;
    // A failure leaves the receiver idle; the title then shows it.
    if (!layer_.Listen(this, nullptr, port_, &listenHandle_, linkType_, false, nullptr, nullptr, nullptr, 15, 10))
        listenHandle_ = 0;
}

void CNetworkTrace::OnData(void*, TConnectionHandle, const char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    const std::string path = TraceFileName(std::getenv("qeltracepath"), port_);
    std::size_t remaining = count;
    int attempts = 0;
    int failure = 0;  // the last system error, for the message
    // Each pass opens the file afresh, so a file removed between passes is created again.
    for (;;) {
        std::size_t written = 0;
        // O_APPEND: each write lands at the end as one piece, whoever else appends.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            failure = errno;
        } else {
            ssize_t result;
            do {
                // Writes from where the last pass stopped: with count 100 and 40 bytes already
                // written, 60 bytes go from offset 40.
                result = write(fd, bytes + (count - remaining), remaining);
            } while (result < 0 && errno == EINTR);
            if (result < 0) {
                failure = errno;
                Trace(GeneralTrace(), L"Unable to write %u bytes due to error %u", unsigned(remaining), unsigned(failure));
            } else {
                written = std::size_t(result);
                if (written < remaining)
                    Trace(GeneralTrace(), L"Only %u of %u bytes could be written to disk", unsigned(written),
                          unsigned(remaining));
            }
            close(fd);
        }
        remaining -= written;
        // A pass that wrote nothing, from a failed open or write, ends the loop at once without
        // counting an attempt.
        if (written == 0)
            break;
        // attempts counts only the passes that wrote something; a chunk written whole on the first
        // pass leaves it at 1.
        if (attempts++ > kMaxWriteAttempts || remaining == 0)
            break;
    }
    if (remaining == 0) {
        Trace(GeneralTrace(), L"%d loops where needed to write %u bytes of data", attempts, unsigned(count));
        return;
    }
    // Reached after a pass that wrote nothing, or after the attempt limit. failure holds the last
    // system error seen and is still 0 if no call failed.
    ReportError(L"Not all data could be written to disk (" + Widen(path) + L": " + Widen(std::strerror(failure)) +
                L"): " + std::to_wstring(remaining) + L" of " + std::to_wstring(count) + L" bytes not written after " +
                std::to_wstring(attempts) + L" attempts");
}

}  // namespace Qel::Ng::Connections
