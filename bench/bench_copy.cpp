// Copy to the clipboard: a 100 MiB selection of a generated trace file copied by the copy task
// until its text is ready for the clipboard, in MB/s beside `cat` of the same bytes into a pipe,
// and the peak memory of the copying process beside the selection's size. The copy runs in a
// child process of its own, so that its peak memory is its own.
//   bench_copy [FILTER]

#include "BenchFiles.h"
#include "BenchFilter.h"
#include "BenchProcess.h"
#include "BenchReport.h"

#include "CopyToClipBoard.h"
#include "Event.h"
#include "FrameworkLock.h"
#include "PathString.h"
#include "WorkerThreadPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kSelection = 100 * kMiB;
constexpr uint64_t kFileSize = 128 * kMiB;
// The selection starts inside a line, as a dragged one does.
constexpr uint64_t kSelectionStart = 8 * kMiB + 17;
constexpr int kRounds = 5;

// Notes the end of the copy; the text is dropped at once, as the clipboard would take it.
class CCopyWaiter : public File::ICopyToClipBoard {
public:
    void OnCopyDone(File::CCopyText text) override
    {
        bytes = text.Size();
        ok = true;
        done.Set();
    }
    void OnCopyFailed(std::wstring, const File::TEnd&) override { done.Set(); }
    void OnCopyProgress(int) override {}

    CEvent done{CEvent::Reset::Auto};
    bool ok = false;
    uint64_t bytes = 0;
};

int RunChild(const std::string& path, const std::string& selectionCopy, const std::string& filterText)
{
    const Bench::CBenchFilter filter("copy", filterText);
    CWorkerThreadPool::Instance().Activate();
    const std::string label = Bench::FormatSize(kSelection);
    std::vector<double> ours, peer;
    uint64_t textBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        CCopyWaiter waiter;
        const auto started = Clock::now();
        File::CCopyHandle copy;
        {
            CFrameworkLockGuard lock;
            copy = File::StartCopyToClipBoard(Qel::Ng::PathFromBytes(path), kSelectionStart,
                                              kSelectionStart + kSelection, waiter);
        }
        waiter.done.Wait();
        ours.push_back(std::chrono::duration<double>(Clock::now() - started).count());
        CFrameworkLockGuard lock;
        if (!waiter.ok) {
            Bench::PrintNote("copy/" + label, "the copy failed");
            return 1;
        }
        textBytes = waiter.bytes;
        const Bench::TPeerRun cat = Bench::RunPeer({"cat", selectionCopy});
        if (!cat.ok || cat.bytes != kSelection) {
            Bench::PrintNote("copy/" + label, "cat failed: " + cat.error);
            return 1;
        }
        peer.push_back(cat.seconds);
    }
    const double mb = static_cast<double>(kSelection) / 1e6;
    if (filter.Wants("copy/selection/" + label))
        Bench::PrintRate("copy/selection/" + label, mb / Bench::Median(ours), "cat", mb / Bench::Median(peer), "MB/s");
    if (filter.Wants("copy/memory/" + label)) {
        Bench::PrintTime("copy/memory/" + label, static_cast<double>(Bench::PeakResidentBytes()) / kMiB, "selection",
                         static_cast<double>(kSelection) / kMiB, "MiB");
        Bench::PrintFigure("copy/text/" + label, static_cast<double>(textBytes) / kMiB, "MiB");
    }
    CWorkerThreadPool::Instance().Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--child")
        return RunChild(argv[2], argv[3], argv[4]);
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_copy [FILTER]\n");
        return 2;
    }
    const std::string filterText = argc == 2 ? argv[1] : "";
    const Bench::CBenchFilter filter("copy", filterText);
    const std::string label = Bench::FormatSize(kSelection);
    if (!filter.Wants("copy/selection/" + label) && !filter.Wants("copy/memory/" + label))
        return 0;
    Bench::TTraceFile file;
    std::string whyNot;
    if (!Bench::EnsureTraceFile(kFileSize, 1, {}, file, whyNot)) {
        Bench::PrintNote("copy/" + label, whyNot);
        return 0;
    }
    // The peer's bytes: the selection alone, in a file of its own.
    const std::string selectionCopy = file.path + ".selection";
    {
        std::ifstream in(file.path, std::ios::binary);
        std::string bytes(kSelection, '\0');
        in.seekg(static_cast<std::streamoff>(kSelectionStart));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(selectionCopy, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Bench::WarmPageCache(file.path);
    Bench::WarmPageCache(selectionCopy);
    const int status = Bench::RunSelf({"--child", file.path, selectionCopy, filterText});
    std::remove(selectionCopy.c_str());
    return status == 0 ? 0 : 1;
}
