// Opening a large file on another machine to its last screen: a real sshd on 127.0.0.1 (started
// here, as the tests start theirs), the engine's backward reader from the end as the view reads it,
// beside `ssh HOST tail -n 60 FILE`, whose time holds its own connection. Two figures: ours once
// the connection is up (what a user waits for after the host was reached), and ours with the
// connection made anew, each round.
//   bench_remote_open [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "SshServer.h"

#include "Event.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "ReadBackward.h"
#include "SshConnections.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kSeed = 1;
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kScreenLines = 60;
constexpr int kRounds = 11;
constexpr std::chrono::minutes kReadTimeout{5};

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Takes the last screen's lines from the backward reader and says when it has them all.
class CLastScreen final : public File::ReadBackward::IReadBackward {
public:
    // Under the framework lock, as the view starts its readers.
    bool Start(const std::wstring& path)
    {
        lines_ = 0;
        done_.ResetEvent();
        handle_ = File::ReadBackward::Start(path, *this, 0, File::ESeek::eEnd, File::ETextEncoding::eBytes);
        return bool(handle_);
    }
    void OnLineBefore(const std::wstring&, File::TPosition, File::TPosition) override
    {
        if (++lines_ == kScreenLines)
            Done();
    }
    void OnStartReached(const File::TEnd&) override { Done(); }
    // Waits for the screen; the moment it was full.
    Clock::time_point Wait()
    {
        if (!done_.Wait(kReadTimeout)) {
            std::fprintf(stderr, "bench_remote_open: the last screen did not come within %d minutes\n",
                         static_cast<int>(kReadTimeout.count()));
            std::_Exit(1);
        }
        return doneAt_;
    }
    uint64_t Lines() const { return lines_; }

private:
    void Done()
    {
        handle_.Reset();
        doneAt_ = Clock::now();
        done_.Set();
    }

    File::ReadBackward::CReadHandle handle_;
    uint64_t lines_ = 0;
    Clock::time_point doneAt_;
    CEvent done_{CEvent::Reset::Manual};
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_remote_open [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("remote", argc == 2 ? argv[1] : "");
    CWorkerThreadPool::Instance().Activate();
    TestSupport::CSshServer server;
    std::string whyNot;
    if (!server.Start(whyNot)) {
        Bench::PrintNote("remote", whyNot);
        return 1;
    }
    File::SetSshFolder(server.ClientFolder().string());
    const std::string config = (server.ClientFolder() / "config").string();

    for (const uint64_t size : Bench::BenchSizes({4096 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        const std::string afterName = "remote/last screen after connecting/" + label;
        const std::string withName = "remote/connect and last screen/" + label;
        if (!filter.Wants(afterName) && !filter.Wants(withName))
            continue;
        Bench::TTraceFile file;
        if (!Bench::PrepareTraceFile("remote/" + label, size, kSeed, {}, file))
            continue;
        const std::wstring remote = server.RemoteName(file.path);
        const File::TRemotePath host = File::ParseRemotePath(remote).remote;

        CLastScreen screen;
        std::vector<double> after, with, peers;
        for (int round = -1; round < kRounds; ++round) {  // round -1 warms up
            const Clock::time_point begin = Clock::now();
            const std::shared_ptr<File::CSshConnection> connection = File::ShareSshConnection(host);
            const File::TConnectResult connected = connection->Connect();
            if (!connected.Ok()) {
                Bench::PrintNote(withName, "no connection: " + Qel::Ng::PathToBytes(connected.text));
                return 1;
            }
            const Clock::time_point up = Clock::now();
            {
                CFrameworkLockGuard lock;
                if (!screen.Start(remote)) {
                    Bench::PrintNote(withName, "File::ReadBackward::Start failed on the remote file");
                    return 1;
                }
            }
            const Clock::time_point full = screen.Wait();
            const Bench::TPeerRun peer =
                Bench::RunPeer({"ssh", "-F", config, "ulka-test-host", "tail", "-n", std::to_string(kScreenLines), file.path});
            if (!peer.ok) {
                Bench::PrintNote(withName, "peer failed: " + peer.error);
                return 1;
            }
            if (round >= 0) {
                after.push_back(Milliseconds(up, full));
                with.push_back(Milliseconds(begin, full));
                peers.push_back(peer.seconds * 1000);
            }
        }  // the connection closes here: the next round connects anew
        if (screen.Lines() != kScreenLines)
            Bench::PrintNote(withName, "only " + std::to_string(screen.Lines()) + " lines delivered");
        Bench::PrintTime(afterName, Bench::Median(after) / 1000, "ssh tail -n 60", Bench::Median(peers) / 1000);
        Bench::PrintTime(withName, Bench::Median(with) / 1000, "ssh tail -n 60", Bench::Median(peers) / 1000);
    }
    return 0;
}
