// Following a log through logrotate's rotations: a view on the harness window (60 rows) follows
// app.log while the real logrotate (-f, `create`) moves it to app.log.1 and makes a new one; the
// writer then puts its first line into the new file, and the benchmark's thread, the view's GUI
// thread, notes when that line is on the screen. Beside it, in the same run and on the same
// rotations, `tail -F -n 0 app.log` (GNU tail, which is told of the new file by inotify) notes
// when it prints the line. Goal: the view in the new file within 200 ms of its creation.
//   bench_follow_rotation_view [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchReport.h"
#include "LinePeer.h"
#include "../tests/support/ViewHarness.h"

#include "FrameworkLock.h"
#include "PathString.h"
#include "UlkaView.h"
#include "WorkerThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kRows = 60;
constexpr int kRowHeight = 13;  // the harness's row for the default font
constexpr int kRounds = 15;
constexpr std::chrono::seconds kTimeout{10};
const std::string kName = "follow/logrotate create, first line of the new file on screen";

std::string Logrotate()
{
    for (const char* path : {"/usr/sbin/logrotate", "/sbin/logrotate", "/usr/bin/logrotate"})
        if (fs::exists(path))
            return path;
    return {};
}

void Append(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

struct TViewRig {
    TestSupport::CFakeViewWindow window{TSize{1000, kRows * kRowHeight}};
    TestSupport::CMapSettings settings;
    CUlkaView view{window, settings};
};

bool ShowsLastLine(CUlkaView& view, const std::wstring& text)
{
    CFrameworkLockGuard lock;
    const auto& lines = view.Document().Lines();
    return !lines.IsEmpty() && lines[lines.GetCount() - 1]->text == text;
}

void BenchRotations(const std::string& program, const fs::path& folder)
{
    const fs::path log = folder / "app.log";
    const fs::path config = folder / "logrotate.conf";
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove(entry.path());
    std::string lines;
    for (int i = 1; i <= 10000; ++i)
        lines += "2026-12-13 12:00:00.000 app started worker " + std::to_string(i) + "\n";
    Append(log, lines);
    std::ofstream(config) << log.string() << " {\n  rotate 3\n  create\n}\n";
    const std::string rotate =
        program + " -s '" + (folder / "state").string() + "' -f '" + config.string() + "' > /dev/null 2>&1";

    TViewRig rig;
    rig.view.Document().SetLogrotateConfig(Qel::Ng::PathFromBytes(config.string()));
    rig.view.Document().OpenFile(Qel::Ng::PathFromBytes(log.string()));
    if (!rig.window.WaitUntil([&] { return ShowsLastLine(rig.view, L"2026-12-13 12:00:00.000 app started worker 10000"); },
                              kTimeout))
        return Bench::PrintNote(kName, "the view did not show the log");
    const Bench::CLinePeer tail({"tail", "-F", "-n", "0", log.string()});
    if (!tail.Running())
        return Bench::PrintNote(kName, "tail does not start");
    // tail prints nothing for the lines there at its start, and may not have started yet: a line
    // it prints shows it is watching.
    bool watching = false;
    for (int attempt = 0; attempt < 10 && !watching; ++attempt) {
        Append(log, "fresh 0\n");
        watching = rig.window.WaitUntil([&] { return tail.SawRound(0).has_value(); }, std::chrono::seconds(1));
    }
    if (!watching)
        return Bench::PrintNote(kName, "tail -F printed nothing");

    std::vector<double> ours, peers;
    for (int round = 1; round <= kRounds; ++round) {
        if (std::system(rotate.c_str()) != 0)
            return Bench::PrintNote(kName, "logrotate failed");
        const Clock::time_point created = Clock::now();
        const std::string line = "fresh " + std::to_string(round);
        Append(log, line + "\n");
        const std::wstring text = Qel::Ng::PathFromBytes(line);
        std::optional<Clock::time_point> shown;
        const bool both = rig.window.WaitUntil(
            [&] {
                if (!shown && ShowsLastLine(rig.view, text))
                    shown = Clock::now();
                return shown && tail.SawRound(round);
            },
            kTimeout);
        if (!both)
            return Bench::PrintNote(kName, std::string(shown ? "tail -F" : "the view") + " missed round " +
                                               std::to_string(round));
        ours.push_back(std::chrono::duration<double>(*shown - created).count());
        peers.push_back(std::chrono::duration<double>(*tail.SawRound(round) - created).count());
        // Ten lines more, as a service goes on writing, before the next rotation.
        for (int i = 0; i < 10; ++i)
            Append(log, "2026-12-13 12:00:01.000 request " + std::to_string(i) + "\n");
    }
    rig.view.StopAll();
    Bench::PrintTime(kName + "/median", Bench::Median(ours), "tail -F -n 0", Bench::Median(peers));
    Bench::PrintTime(kName + "/worst", *std::max_element(ours.begin(), ours.end()), "tail -F -n 0",
                     *std::max_element(peers.begin(), peers.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    const Bench::CBenchFilter filter("follow_rotation_view", argc > 1 ? argv[1] : "");
    if (!filter.Wants(kName))
        return 0;
    const std::string program = Logrotate();
    if (program.empty()) {
        Bench::PrintNote(kName, "logrotate is not installed");
        return 0;
    }
    const fs::path folder = fs::path(Bench::BenchFolder()) / "rotation";
    fs::create_directories(folder);
    CWorkerThreadPool::Instance().Activate();
    BenchRotations(program, folder);
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}
