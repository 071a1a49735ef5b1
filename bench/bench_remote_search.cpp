// Find in a large file on another machine, through real sshds on 127.0.0.1 (started here, as the
// tests start theirs), forward from the start to the one hit at 90 % of the file, connection made
// anew each round on both sides: where the host runs commands, the search the host does for us
// beside `ssh HOST grep -b -F -i -m 1 TEXT FILE`; where it runs none (an SFTP-only account), the
// search reading the file over SFTP beside `ssh HOST cat FILE`, as rates of bytes passed over.
//   bench_remote_search [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"
#include "SshServer.h"

#include "Event.h"
#include "Find.h"
#include "FrameworkLock.h"
#include "PathString.h"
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
constexpr int kRounds = 3;
constexpr std::chrono::minutes kSearchTimeout{10};
// bench_find's planted text, so that the generated file is shared with it.
const char* const kPlanted = "Connection Refused By Peer";

class CSearchWaiter final : public File::IFind {
public:
    // From the file's start; the hit's position, or -1.
    File::TPosition Run(const std::wstring& path, const std::wstring& text)
    {
        done_.ResetEvent();
        matchStart_ = -1;
        {
            CFrameworkLockGuard lock;
            handle_ = File::FindForward(path, text, 0, false, File::ETextEncoding::eUtf8, *this);
        }
        if (!done_.Wait(kSearchTimeout)) {
            std::fprintf(stderr, "bench_remote_search: a search did not end within 10 minutes\n");
            std::_Exit(1);
        }
        return matchStart_;
    }
    void OnNotFound(const File::TFind*, const File::TEnd& end) override
    {
        why_ = Qel::Ng::PathToBytes(end.text);
        End();
    }
    void OnFound(const File::TFind*, const std::wstring&, File::TPosition start, File::TPosition) override
    {
        matchStart_ = start;
        End();
    }
    void OnProgress(const File::TFind*, const std::wstring&, int) override {}
    const std::string& Why() const { return why_; }

private:
    void End()
    {
        handle_.Reset();
        done_.Set();
    }

    File::CFindHandle handle_;
    File::TPosition matchStart_ = -1;
    std::string why_;
    CEvent done_{CEvent::Reset::Manual};
};

struct TServer {
    explicit TServer(bool sftpOnly) : server(sftpOnly) {}
    TestSupport::CSshServer server;
    std::string config() const { return (server.ClientFolder() / "config").string(); }
};

// Seconds from connecting to the hit, the median of kRounds; 0 after a note when it went wrong.
double TimeOurSearch(const std::string& name, TServer& host, const Bench::TTraceFile& file)
{
    File::SetSshFolder(host.server.ClientFolder().string());
    const std::wstring remote = host.server.RemoteName(file.path);
    const File::TRemotePath where = File::ParseRemotePath(remote).remote;
    const std::wstring text(kPlanted, kPlanted + std::char_traits<char>::length(kPlanted));
    CSearchWaiter waiter;
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const Clock::time_point begin = Clock::now();
        const std::shared_ptr<File::CSshConnection> connection = File::ShareSshConnection(where);
        const File::TConnectResult connected = connection->Connect();
        if (!connected.Ok()) {
            Bench::PrintNote(name, "no connection: " + Qel::Ng::PathToBytes(connected.text));
            return 0;
        }
        const File::TPosition at = waiter.Run(remote, text);
        times.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
        if (at != static_cast<File::TPosition>(file.needles.at(0).textPos)) {
            Bench::PrintNote(name, "hit at " + std::to_string(at) + ", not at the planted text " + waiter.Why());
            return 0;
        }
    }
    return Bench::Median(times);
}

double TimePeer(const std::string& name, const std::vector<std::string>& argv)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const Bench::TPeerRun peer = Bench::RunPeer(argv);
        if (!peer.ok) {
            Bench::PrintNote(name, "peer failed: " + peer.error);
            return 0;
        }
        times.push_back(peer.seconds);
    }
    return Bench::Median(times);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_remote_search [FILTER]\n");
        return 2;
    }
    const Bench::CBenchFilter filter("remote search", argc == 2 ? argv[1] : "");
    CWorkerThreadPool::Instance().Activate();
    TServer commands(false), sftpOnly(true);
    std::string whyNot;
    if (!commands.server.Start(whyNot) || !sftpOnly.server.Start(whyNot)) {
        Bench::PrintNote("remote search", whyNot);
        return 1;
    }

    for (const uint64_t size : Bench::BenchSizes({2048 * kMiB})) {
        const std::string label = Bench::FormatSize(size);
        const std::string hostName = "remote search/by the host to 90 %/" + label;
        const std::string sftpName = "remote search/over SFTP to 90 %/" + label;
        if (!filter.Wants(hostName) && !filter.Wants(sftpName))
            continue;
        Bench::TTraceFile file;
        if (!Bench::PrepareTraceFile("remote search/" + label, size, kSeed, {{kPlanted, 0.9}}, file))
            continue;
        const double hitBytes = static_cast<double>(file.needles.at(0).textPos);
        if (filter.Wants(hostName)) {
            const double ours = TimeOurSearch(hostName, commands, file);
            const double peer = TimePeer(hostName, {"ssh", "-F", commands.config(), "ulka-test-host", "grep", "-b", "-F",
                                                    "-i", "-m", "1", std::string("'") + kPlanted + "'", file.path});
            if (ours > 0 && peer > 0)
                Bench::PrintTime(hostName, ours, "ssh grep -b -F -i -m 1", peer);
        }
        if (filter.Wants(sftpName)) {
            const double ours = TimeOurSearch(sftpName, sftpOnly, file);
            // The SFTP-only account runs no cat: the peer reads through the other server.
            const double peer = TimePeer(sftpName, {"ssh", "-F", commands.config(), "ulka-test-host", "cat", file.path});
            if (ours > 0 && peer > 0)
                Bench::PrintRate(sftpName, hitBytes / ours / 1e6, "ssh cat", static_cast<double>(file.size) / peer / 1e6,
                                 "MB/s");
        }
    }
    return 0;
}
