#pragma once
// A version server on loopback for the tests of the update check: it serves one connection,
// reads the request in the TCP layer's 5-byte framing (deciding the framing from the first
// header, as the layer's server does) and then behaves as told.

#include "ReceiveParser.h"
#include "VersionMessage.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace TestSupport {

using namespace Qel::Ng::Connections;
using Qel::Ng::VersionServer::DecodeVersionRequest;
using Qel::Ng::VersionServer::EncodeVersionResponse;
using Qel::Ng::VersionServer::TVersionInfo;

inline std::string Framed(std::int8_t type, const std::string& body)
{
    const auto size = std::uint32_t(body.size());
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size), char(type)} + body;
}

// A version server on loopback serving one connection: it reads the request in the 5-byte
// framing (deciding the framing from the first header, as the TCP layer's server does) and then
// behaves as told.
class CLoopbackVersionServer : private IReceiveEvents {
public:
    enum EBehaviour { eAnswer, eCloseBeforeAnswer, eNoResponseElement, eUndecodable, eSilent };

    explicit CLoopbackVersionServer(EBehaviour behaviour, std::uint32_t response = 0)
        : behaviour_(behaviour), response_(response)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_, 4);
        socklen_t size = sizeof address;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CLoopbackVersionServer()
    {
        ::shutdown(listen_, SHUT_RDWR);
        Join();
        ::close(listen_);
    }
    unsigned short Port() const { return port_; }
    // What the server saw, to be read after Join.
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // After the served connection, accepts every later one and closes it at once, before any
    // answer, and counts them: a test learns that a later query has begun (and will fail).
    void CloseLaterConnections()
    {
        Join();
        thread_ = std::thread([this] {
            for (int fd; (fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++laterConnections)
                ::close(fd);
        });
    }
    std::atomic<int> laterConnections{0};
    bool fiveByteFraming = false;
    bool watchdogAnswered = false;
    TVersionInfo request;
    bool requestRead = false;

private:
    void Serve()
    {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ReadUntil(fd, [this] { return requestRead; });
        switch (behaviour_) {
        case eAnswer:
            // A watchdog of the server's own before the answer: the client must answer it.
            Send(fd, Framed(mtWatchdog, {}));
            ReadUntil(fd, [this] { return watchdogAnswered; });
            Send(fd, Framed(mtData, EncodeVersionResponse(response_)));
            break;
        case eCloseBeforeAnswer:
            break;
        case eNoResponseElement:
            Send(fd, Framed(mtData, EncodeVersionResponse(response_).substr(0, 10)));
            break;
        case eUndecodable:
            Send(fd, Framed(mtData, "HTTP/1.1 400 Bad Request\r\n\r\n"));
            break;
        case eSilent:
            break;
        }
        if (behaviour_ != eCloseBeforeAnswer)
            ReadUntil(fd, [] { return false; });  // until the client closes
        ::close(fd);
    }
    template <typename Done>
    void ReadUntil(int fd, Done done)
    {
        char buffer[512];
        while (!done()) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            parser_.Feed(buffer, std::size_t(n), *this);
        }
    }
    static void Send(int fd, const std::string& bytes) { ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    void OnLinkTypeChanged(TLinkType linkType) override { fiveByteFraming = linkType == eQelAsyncSocket; }
    void OnMessageType(std::int8_t type) override { watchdogAnswered = watchdogAnswered || type == mtWatchdogResponse; }
    bool OnBody(const char* bytes, std::size_t count, bool) override
    {
        requestRead = DecodeVersionRequest(std::string(bytes, count), request);
        return true;
    }
    void OnBodyRefused(std::uint32_t, bool) override {}

    const EBehaviour behaviour_;
    const std::uint32_t response_;
    int listen_ = -1;
    unsigned short port_ = 0;
    CReceiveParser parser_{eUnknown};
    std::thread thread_;
};

}  // namespace TestSupport
