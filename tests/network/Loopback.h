#pragma once
// A trace sender for tests: a blocking TCP client on 127.0.0.1 that sends bytes in given pieces
// and reads what the receiver answers, with time limits so that a fault fails instead of hanging.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class CSender {
public:
    // Connects at once; Connected() tells whether it worked.
    explicit CSender(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~CSender() { Close(); }
    CSender(const CSender&) = delete;
    CSender& operator=(const CSender&) = delete;

    bool Connected() const { return connected_; }

    bool Send(const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += std::size_t(n);
        }
        return true;
    }
    // Each piece in its own send, a moment apart, so that the receiver sees them one by one.
    bool SendPieces(const std::string& bytes, const std::vector<std::size_t>& cuts)
    {
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            if (!Send(bytes.substr(from, cut - from)))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            from = cut;
        }
        return Send(bytes.substr(from));
    }
    // Reads exactly count bytes, or less if the peer closes or the time runs out.
    std::string Receive(std::size_t count, int timeoutMs = 10000)
    {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            if (n <= 0)
                break;
            bytes.append(buffer, std::size_t(n));
        }
        return bytes;
    }
    // True when the receiver has closed the connection (reads 0 or fails) within the time.
    bool ClosedByPeer(int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
                return false;
            char buffer[256];
            if (recv(fd_, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
    }
    void ShutdownSending() { shutdown(fd_, SHUT_WR); }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

inline std::string Header(std::uint32_t length)
{
    return {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
}

inline std::string Message5(std::int8_t type, const std::string& body)
{
    return Header(std::uint32_t(body.size())) + char(type) + body;
}
