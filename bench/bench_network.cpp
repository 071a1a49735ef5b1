// The network trace receiver's two loads: raw bytes from a loopback sender written to the trace
// file as fast as they come (beside `nc -l PORT > FILE` receiving the same bytes in the same run),
// and many small 5-byte-framed messages, each with its own open, append and close (beside the
// same open, append and close loop with no network, which is the floor of that cost).

#include "AsyncTcp64.h"
#include "BenchFiles.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "FrameworkLock.h"
#include "NetworkTrace.h"
#include "WorkerThreadPool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Qel::Ng::Connections;
using Clock = std::chrono::steady_clock;

// Wall-clock seconds on the steady clock, so the timings are not affected by changes to the system
// time.
double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Binds a loopback socket with port zero (sin_port is left zeroed), so the kernel picks a free
// port. getsockname reads back which one it picked, and the socket is closed so that the receiver
// or nc can listen on that port.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// Connects (retrying while the receiver starts), sends the pattern until total bytes are out,
// and closes. False if it never connected or the send failed.
bool SendAll(int port, const std::string& pattern, std::uint64_t total)
{
    // Up to 2000 attempts with a 1 ms sleep between them, which gives the listener at least two
    // seconds to come up. The same loop serves both the receiver and nc, and both start listening
    // at about the time the sender starts.
    int fd = -1;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            break;
        close(fd);
        fd = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::uint64_t sent = 0; ok && sent < total;) {
        // Whole pattern copies until the last piece, which is cut to what remains. For example, 1
        // GiB from a 1 MiB pattern is sent as 1024 full pieces.
        const std::size_t piece = std::size_t(std::min<std::uint64_t>(pattern.size(), total - sent));
        const ssize_t n = send(fd, pattern.data(), piece, MSG_NOSIGNAL);
        // A send result of zero or an error ends the loop with false, and the partial count is not
        // added.
        ok = n > 0;
        sent += ok ? std::uint64_t(n) : 0;
    }
    close(fd);
    return ok;
}

// A file that does not exist yet gives zero rather than an exception, so the wait loop keeps
// polling until the receiver has created it.
std::uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Seconds from the start until the receiver's file holds expected bytes; negative on failure.
double ReceiveInto(CNetworkTrace& receiver, TLinkType linkType, const std::string& pattern, std::uint64_t streamBytes,
                   std::uint64_t expected)
{
    const int port = FreePort();
    receiver.StartListening(linkType, port, nullptr);
    // The receiver writes to this port-named file in the current folder, because main has moved
    // there and cleared qeltracepath. Removing the file first means a leftover from an earlier run
    // cannot satisfy the size check.
    const std::string file = "NetworkTrace_" + std::to_string(port) + ".trc";
    std::filesystem::remove(file);
    const Clock::time_point start = Clock::now();
    bool sent = false;
    std::thread sender([&] { sent = SendAll(port, pattern, streamBytes); });
    // Polls every 0.5 ms until the expected size is reached, with a 600-second cap so that a
    // stalled receiver cannot hang the benchmark.
    while (FileSize(file) < expected && Since(start) < 600)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    const double seconds = Since(start);
    sender.join();
    // Only an exact size counts; a file that grew past the expected size also fails.
    const bool whole = FileSize(file) == expected;
    std::filesystem::remove(file);
    return sent && whole ? seconds : -1;
}

void RawIngest(CNetworkTrace& receiver, std::uint64_t total)
{
    const std::string name = "network/raw ingest/" + Bench::FormatSize(total);
    // A 1 MiB pattern of letters a to z with a newline as every 157th byte (indices 156, 313 and
    // so on), so the stream is line-structured text.
    std::string pattern(1 << 20, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = i % 157 == 156 ? '\n' : char('a' + i % 26);
    std::vector<double> ours, peers;
    for (int run = 0; run < 3; ++run) {
        // For raw sockets the file must hold exactly the bytes that were sent.
        const double seconds = ReceiveInto(receiver, eRawSocket, pattern, total, total);
        if (seconds < 0) {
            Bench::PrintNote(name, "the receiver did not get every byte");
            return;
        }
        ours.push_back(seconds);

        const int port = FreePort();
        const std::string file = "nc-received.bin";
        bool sent = false;
        std::thread sender([&] { sent = SendAll(port, pattern, total); });
        // nc runs in the foreground of RunPeer while the sender thread retries its connection
        // until nc is listening. The peer's time therefore includes nc's own start-up.
        const Bench::TPeerRun peer =
            Bench::RunPeer({"sh", "-c", "nc -l 127.0.0.1 " + std::to_string(port) + " > " + file});
        sender.join();
        const bool whole = FileSize(file) == total;
        std::filesystem::remove(file);
        if (!peer.ok || !sent || !whole) {
            Bench::PrintNote(name, "nc -l did not receive every byte: " + peer.error);
            return;
        }
        peers.push_back(peer.seconds);
    }
    const double mb = double(total) / 1e6;
    Bench::PrintRate(name, mb / Bench::Median(ours), "nc -l PORT > FILE", mb / Bench::Median(peers), "MB/s");
}

void SmallMessages(CNetworkTrace& receiver, std::uint64_t count)
{
    const std::string name = "network/5-byte framed 100-byte messages";
    const std::string body = std::string(99, 'm') + "\n";
    // Each message is five header bytes followed by the 100-byte body, 105 bytes in all; the
    // fourth header byte carries the body length. Only the body reaches the file, so 200000
    // messages send 21,000,000 bytes and are expected to leave 20,000,000 bytes in the file.
    std::string message = std::string{0, 0, 0, char(body.size()), 3} + body;
    std::string pattern;
    // 1000 messages make 105,000 bytes. Because the stream length is a whole number of messages,
    // SendAll's last piece still ends on a message boundary.
    for (int i = 0; i < 1000; ++i)
        pattern += message;
    std::vector<double> ours, floors;
    for (int run = 0; run < 3; ++run) {
        const double seconds =
            ReceiveInto(receiver, eQelAsyncSocket, pattern, count * message.size(), count * body.size());
        if (seconds < 0) {
            Bench::PrintNote(name, "the receiver did not write every message");
            return;
        }
        // Recorded as messages per second, not MB/s, because the cost here is per message.
        ours.push_back(double(count) / seconds);

        // The floor: the same open, append and close per message, with no network.
        const std::string file = "floor.trc";
        const Clock::time_point start = Clock::now();
        for (std::uint64_t i = 0; i < count; ++i) {
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0 || write(fd, body.data(), body.size()) != ssize_t(body.size()))
                return Bench::PrintNote(name, "the floor loop cannot write");
            close(fd);
        }
        floors.push_back(double(count) / Since(start));
        std::filesystem::remove(file);
    }
    Bench::PrintRate(name, Bench::Median(ours), "open+append+close alone", Bench::Median(floors), "msg/s");
}

}  // namespace

int main(int argc, char** argv)
{
    // A plain substring filter; an empty filter matches both benchmarks.
    const std::string filter = argc > 1 ? argv[1] : "";
    const auto wanted = [&](const std::string& name) { return name.find(filter) != std::string::npos; };
    const bool raw = wanted("network/raw ingest");
    const bool small = wanted("network/5-byte framed 100-byte messages");
    if (!raw && !small)
        return 0;
    // With SIGPIPE ignored, a write to a closed socket anywhere in the process returns an error
    // instead of killing it.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string folder = Bench::BenchFolder() + "/network";
    std::filesystem::create_directories(folder);
    // Every relative file in this run (the trace files, nc-received.bin and floor.trc) lands in
    // this folder.
    std::filesystem::current_path(folder);
    ::unsetenv("qeltracepath");  // the trace file goes to the current folder

    CWorkerThreadPool::Instance().Activate();
    CAsyncTcp64 layer;
    TAsyncTcp64Error error;
    if (!layer.Init(&FrameworkLock(), 10000, 0, false, false, &error)) {
        Bench::PrintNote("network", "the TCP layer does not start: " + GetErrorText(error));
        return 1;
    }
    {
        // Scoped so that the receiver is destroyed before the layer it uses is shut down.
        CNetworkTrace receiver(layer);
        if (raw && std::system("command -v nc > /dev/null") != 0)
            Bench::PrintNote("network/raw ingest", "nc is not installed");
        else if (raw)
            RawIngest(receiver, 1ull << 30);
        if (small)
            SmallMessages(receiver, 200000);
    }
    // The TCP layer is shut down before the worker pool that was activated ahead of it.
    layer.Shutdown();
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}
