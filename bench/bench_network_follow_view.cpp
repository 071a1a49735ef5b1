// The view following the network trace file while 1 GiB arrives from a loopback sender: the
// receiver (raw framing, on the process's TCP layer) appends every chunk to its trace file, and a
// view on the harness window (60 rows) follows that file as the frame does once a trace starts.
// The sender's lines carry their send time on the steady clock; the benchmark's thread, the
// view's GUI thread, samples the last held line to compute each write-to-screen delay. Beside the
// ingest rate, the same bytes from the same sender into `nc -l PORT > FILE`, in the same run.
// Goal: a median delay under 100 ms.
//   bench_network_follow_view [FILTER]

#include "AsyncTcp64.h"
#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "../tests/support/ViewHarness.h"

#include "FrameworkLock.h"
#include "NetworkTrace.h"
#include "PathString.h"
#include "UlkaView.h"
#include "WorkerThreadPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Qel::Ng::Connections;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kTotal = 1ull << 30;
constexpr size_t kLineBytes = 128;  // with its LF: 1 GiB is a whole number of lines
constexpr size_t kBatchLines = 512;
constexpr int kRows = 60;
constexpr int kRowHeight = 13;  // the harness's row for the default font
constexpr int kRounds = 3;
constexpr std::chrono::seconds kTimeout{300};
const std::string kName = "network/follow while 1 GiB arrives";

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

long long SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// A loopback port nobody listens on right now (the kernel's choice for a socket bound to port 0).
int UnusedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

// Connects to the loopback port, retrying while the receiver starts; -1 when it never answers.
int ConnectWhenListening(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// Sends kTotal bytes of "<steady nanoseconds> <sequence> payload" lines, each kLineBytes long,
// stamped just before their batch goes out. False when it never connected or a send failed.
bool SendStampedLines(int port)
{
    const int fd = ConnectWhenListening(port);
    if (fd < 0)
        return false;
    std::string batch(kBatchLines * kLineBytes, 'x');
    uint64_t sequence = 0;
    bool ok = true;
    for (uint64_t sent = 0; ok && sent < kTotal;) {
        const size_t lines = size_t(std::min<uint64_t>(kBatchLines, (kTotal - sent) / kLineBytes));
        const long long now = SteadyNanoseconds();
        for (size_t i = 0; i < lines; ++i) {
            char* line = batch.data() + i * kLineBytes;
            const int length = std::snprintf(line, kLineBytes, "%lld %llu 2026-12-12 12:00:00.000 network trace payload ",
                                             now, (unsigned long long)++sequence);
            std::fill(line + length, line + kLineBytes - 1, 'x');
            line[kLineBytes - 1] = '\n';
        }
        for (size_t offset = 0; ok && offset < lines * kLineBytes;) {
            const ssize_t n = send(fd, batch.data() + offset, lines * kLineBytes - offset, MSG_NOSIGNAL);
            ok = n > 0;
            offset += ok ? size_t(n) : 0;
        }
        sent += lines * kLineBytes;
    }
    close(fd);
    return ok;
}

// One view on a harness window of 60 rows; the benchmark's thread is its GUI thread.
struct TViewRig {
    TestSupport::CFakeViewWindow window{TSize{1000, kRows * kRowHeight}};
    TestSupport::CMapSettings settings;
    CUlkaView view{window, settings};
};

struct TFollowRun {
    bool ok = false;
    double seconds = 0;  // from the start of the sender until the trace file held every byte
    std::vector<double> delays;
};

// Starts the receiver on a fresh port, opens its trace file in a following view (before the sender
// connects, as the frame does), sends 1 GiB and samples the view until the file holds it all.
TFollowRun FollowWhileArriving(CNetworkTrace& receiver)
{
    TFollowRun run;
    const int port = UnusedPort();
    TViewRig rig;
    std::string file;
    {
        CFrameworkLockGuard lock;
        receiver.StartListening(eRawSocket, port, nullptr);
        if (!receiver.ListenHandle())
            return run;
        file = TraceFileName(std::getenv("qeltracepath"), port);
        std::filesystem::remove(file);
        rig.view.Document().OpenFile(receiver.GetFileName());
    }

    bool sent = false;
    const Clock::time_point begin = Clock::now();
    std::thread sender([&] { sent = SendStampedLines(port); });
    uint64_t lastSeen = 0;
    while (FileSize(file) < kTotal && Clock::now() - begin < kTimeout) {
        rig.window.WaitUntil([] { return false; }, std::chrono::milliseconds(1));
        CFrameworkLockGuard lock;
        const auto& lines = rig.view.Document().Lines();
        if (lines.IsEmpty())
            continue;
        // A line still arriving in pieces is held cut short; only a whole one has a whole stamp.
        const std::wstring& text = lines[lines.GetCount() - 1]->text;
        long long ns = 0;
        unsigned long long sequence = 0;
        if (text.size() != kLineBytes - 1 || std::swscanf(text.c_str(), L"%lld %llu", &ns, &sequence) != 2 ||
            sequence == lastSeen)
            continue;
        lastSeen = sequence;
        run.delays.push_back(double(SteadyNanoseconds() - ns) / 1e9);
    }
    run.seconds = Seconds(begin, Clock::now());
    sender.join();
    rig.view.StopAll();
    run.ok = sent && FileSize(file) == kTotal && !run.delays.empty();
    std::filesystem::remove(file);
    return run;
}

// The same sender into `nc -l PORT > FILE`; seconds from the spawn until nc exited, or negative.
double PeerIngest(std::string& whyNot)
{
    const int port = UnusedPort();
    const std::string file = "nc-follow-received.bin";
    bool sent = false;
    std::thread sender([&] { sent = SendStampedLines(port); });
    const Bench::TPeerRun peer = Bench::RunPeer({"sh", "-c", "nc -l 127.0.0.1 " + std::to_string(port) + " > " + file});
    sender.join();
    const bool whole = FileSize(file) == kTotal;
    std::filesystem::remove(file);
    if (peer.ok && sent && whole)
        return peer.seconds;
    whyNot = "nc -l did not receive every byte: " + peer.error;
    return -1;
}

void BenchFollow(CNetworkTrace& receiver)
{
    std::vector<double> delays, ours, peers;
    for (int round = 0; round < kRounds; ++round) {
        const TFollowRun run = FollowWhileArriving(receiver);
        if (!run.ok)
            return Bench::PrintNote(kName, "the trace file did not get every byte, or the view showed none");
        delays.insert(delays.end(), run.delays.begin(), run.delays.end());
        ours.push_back(run.seconds);
        std::string whyNot;
        const double peer = PeerIngest(whyNot);
        if (peer < 0)
            return Bench::PrintNote(kName, whyNot);
        peers.push_back(peer);
    }
    const double mb = double(kTotal) / 1e6;
    Bench::PrintFigure(kName + "/median delay", Bench::Median(delays) * 1e3, "ms");
    Bench::PrintFigure(kName + "/p95 delay", Bench::Percentile(delays, 0.95) * 1e3, "ms");
    Bench::PrintFigure(kName + "/delays sampled", double(delays.size()), "lines");
    Bench::PrintRate(kName + "/ingest", mb / Bench::Median(ours), "nc -l PORT > FILE", mb / Bench::Median(peers),
                     "MB/s");
}

}  // namespace

int main(int argc, char** argv)
{
    const Bench::CBenchFilter filter("network_follow_view", argc > 1 ? argv[1] : "");
    if (!filter.Wants(kName))
        return 0;
    std::signal(SIGPIPE, SIG_IGN);
    const std::string folder = Bench::BenchFolder() + "/network";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    ::setenv("qeltracepath", folder.c_str(), 1);
    if (std::system("command -v nc > /dev/null") != 0) {
        Bench::PrintNote(kName, "nc is not installed");
        return 0;
    }

    CWorkerThreadPool::Instance().Activate();
    CAsyncTcp64 layer;
    TAsyncTcp64Error error;
    if (!layer.Init(&FrameworkLock(), 10000, 0, false, false, &error)) {
        Bench::PrintNote(kName, "the TCP layer does not start: " + GetErrorText(error));
        return 1;
    }
    {
        CNetworkTrace receiver(layer);
        BenchFollow(receiver);
    }
    layer.Shutdown();
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}
