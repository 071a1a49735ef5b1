// Following a file on another machine: a view on the harness window (60 rows) follows a log
// through a real sshd on 127.0.0.1 (started here, as the tests start theirs) while the benchmark
// appends a line now and then, at moments spread over the monitor's one-second look; the view's
// GUI thread notes when the line is on the screen. Beside it, in the same run and on the same
// lines, `ssh HOST tail -F -n 0 FILE` (told of new lines by inotify on the host) notes when it
// prints the line. Goal: a line written on the host on the screen within 1.5 s.
//   bench_remote_follow_view [FILTER]

#include "BenchFilter.h"
#include "BenchReport.h"
#include "LinePeer.h"
#include "SshServer.h"
#include "../tests/support/ViewHarness.h"

#include "FrameworkLock.h"
#include "SshConnections.h"
#include "UlkaView.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRows = 60;
constexpr int kRowHeight = 13;  // the harness's row for the default font
constexpr int kRounds = 12;
constexpr std::chrono::seconds kTimeout{10};
const std::string kName = "remote follow/a line written on the host on screen";

void Append(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

bool ShowsLastLine(CUlkaView& view, const std::wstring& text)
{
    CFrameworkLockGuard lock;
    const auto& lines = view.Document().Lines();
    return !lines.IsEmpty() && lines[lines.GetCount() - 1]->text == text;
}

void BenchFollow(const TestSupport::CSshServer& server, const fs::path& log)
{
    std::string lines;
    for (int i = 1; i <= 10000; ++i)
        lines += "2026-12-14 12:00:00.000 app started worker " + std::to_string(i) + "\n";
    std::ofstream(log, std::ios::binary | std::ios::trunc) << lines;

    TestSupport::CFakeViewWindow window{TSize{1000, kRows * kRowHeight}};
    TestSupport::CMapSettings settings;
    CUlkaView view{window, settings};
    view.Document().OpenFile(server.RemoteName(log));
    if (!window.WaitUntil([&] { return ShowsLastLine(view, L"2026-12-14 12:00:00.000 app started worker 10000"); },
                          kTimeout))
        return Bench::PrintNote(kName, "the view did not show the remote log");
    const Bench::CLinePeer tail({"ssh", "-F", (server.ClientFolder() / "config").string(), "ulka-test-host", "tail",
                                 "-F", "-n", "0", log.string()});
    if (!tail.Running())
        return Bench::PrintNote(kName, "ssh tail does not start");
    // tail prints nothing for the lines there at its start, and it starts once its connection is
    // up: a line it prints shows it is watching.
    bool watching = false;
    for (int attempt = 0; attempt < 10 && !watching; ++attempt) {
        Append(log, "fresh 0\n");
        watching = window.WaitUntil([&] { return tail.SawRound(0).has_value(); }, std::chrono::seconds(2));
    }
    if (!watching || !window.WaitUntil([&] { return ShowsLastLine(view, L"fresh 0"); }, kTimeout))
        return Bench::PrintNote(kName, std::string(watching ? "the view" : "ssh tail -F") + " missed the first line");

    // A writer does not wait for the monitor's look: the lines come at moments spread over it.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pause(0, 999);
    std::vector<double> ours, peers;
    for (int round = 1; round <= kRounds; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const std::string line = "fresh " + std::to_string(round);
        const Clock::time_point written = Clock::now();
        Append(log, line + "\n");
        const std::wstring text(line.begin(), line.end());
        std::optional<Clock::time_point> shown;
        const bool both = window.WaitUntil(
            [&] {
                if (!shown && ShowsLastLine(view, text))
                    shown = Clock::now();
                return shown && tail.SawRound(round);
            },
            kTimeout);
        if (!both)
            return Bench::PrintNote(kName, std::string(shown ? "ssh tail -F" : "the view") + " missed round " +
                                               std::to_string(round));
        ours.push_back(std::chrono::duration<double>(*shown - written).count());
        peers.push_back(std::chrono::duration<double>(*tail.SawRound(round) - written).count());
    }
    view.StopAll();
    Bench::PrintTime(kName + "/median", Bench::Median(ours), "ssh tail -F -n 0", Bench::Median(peers));
    Bench::PrintTime(kName + "/worst", *std::max_element(ours.begin(), ours.end()), "ssh tail -F -n 0",
                     *std::max_element(peers.begin(), peers.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    const Bench::CBenchFilter filter("remote_follow_view", argc > 1 ? argv[1] : "");
    if (!filter.Wants(kName))
        return 0;
    CWorkerThreadPool::Instance().Activate();
    {
        TestSupport::CSshServer server;
        std::string whyNot;
        if (!server.Start(whyNot)) {
            Bench::PrintNote(kName, whyNot);
            return 1;
        }
        File::SetSshFolder(server.ClientFolder().string());
        BenchFollow(server, server.Folder() / "app.log");
    }
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}
