#pragma once
// The version query's outgoing TCP connection: resolves the version server's name, connects
// without blocking (with a time limit), and speaks the TCP layer's 5-byte framing: a request goes
// out as one data message, data messages come back through the layer's receive parser, and a
// watchdog from the server is answered. The work runs as one task on the platform pool; each
// event is delivered there holding the framework lock, never waiting for the GUI thread, and
// after Close no event follows. A server that stays silent is treated as a close, as the TCP
// layer's watchdog would treat it. No Qt.

#include "VersionServer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qel::Ng::VersionServer {

struct TConnectionLimits {
    std::uint32_t connectMs = 10000;  // per address tried
    std::uint32_t silenceMs = 20000;  // nothing received for so long ends the connection
};

class CVersionConnection : public IVersionConnection {
public:
    using TLimits = TConnectionLimits;
    // A version response is a few dozen bytes; a larger body ends the connection.
    static constexpr std::uint32_t kMaxBodySize = 65536;

    explicit CVersionConnection(TLimits limits = {});
    ~CVersionConnection() override;
    CVersionConnection(const CVersionConnection&) = delete;
    CVersionConnection& operator=(const CVersionConnection&) = delete;

    // A connection still running is closed first.
    bool Start(const std::string& host, unsigned short port, IVersionConnectionEvents* events,
               std::wstring& reason) override;
    // False unless connected and not closed.
    bool Send(const std::string& body) override;
    void Close() override;

    struct TTask;

private:
    const TLimits limits_;
    std::shared_ptr<TTask> task_;  // guarded by the framework lock
};

}  // namespace Qel::Ng::VersionServer
