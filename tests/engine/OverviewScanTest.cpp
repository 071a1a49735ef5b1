// The counts of the overview beside the scroll bar: fixed bins that merge as the file grows and
// counts that saturate, and the pass that fills them from a real file, outwards from where it
// starts, over block edges, after growth, and stopped by its handle.

#include "OverviewScan.h"
#include "RegexPattern.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using File::COverviewCounts;
using File::TPosition;

TEST(OverviewCountsTest, BinsMergeWhenTheFileOutgrowsThemAndKeepEveryHit)
{
    COverviewCounts counts(1, 100);
    EXPECT_EQ(counts.Capacity(), static_cast<TPosition>(COverviewCounts::kBins) << COverviewCounts::kFirstShift);
    counts.Add(0, 0);
    counts.Add(0, 70);
    const TPosition far = counts.Capacity() * 5;  // three merges away
    counts.Add(0, far);
    EXPECT_GE(counts.Capacity(), far + 1);
    EXPECT_EQ(counts.Shift(), COverviewCounts::kFirstShift + 3);
    EXPECT_EQ(counts.CountIn(0, 0, 1), 2u);  // both early hits merged into the first bin
    EXPECT_EQ(counts.CountIn(0, far, far + 1), 1u);
    EXPECT_EQ(counts.CountIn(0, 0, counts.Capacity()), 3u);
    EXPECT_EQ(counts.CountIn(0, far + (TPosition{1} << counts.Shift()), counts.Capacity()), 0u);
}

TEST(OverviewCountsTest, CountsStopAtTheirLargestValueAndSaySo)
{
    COverviewCounts counts(2, 1000);
    for (int i = 0; i < 70000; ++i)
        counts.Add(1, 10);
    counts.Add(1, 900);
    EXPECT_EQ(counts.CountIn(1, 0, 1000), COverviewCounts::kMostCount);
    EXPECT_TRUE(counts.SaturatedIn(1, 0, 20));
    EXPECT_FALSE(counts.SaturatedIn(1, 800, 1000));
    EXPECT_EQ(counts.CountIn(1, 800, 1000), 1u);
    EXPECT_EQ(counts.CountIn(0, 0, 1000), 0u);  // the other text saw nothing
    // Merging bins keeps the saturation instead of wrapping.
    counts.Cover(counts.Capacity() * 2);
    EXPECT_EQ(counts.CountIn(1, 0, 1000), COverviewCounts::kMostCount);
}

TEST(OverviewCountsTest, NearestHitBinLooksBothWays)
{
    COverviewCounts counts(1, 1 << 20);
    EXPECT_EQ(counts.NearestHitBin(0, 5000), -1);
    counts.Add(0, 1000);
    counts.Add(0, 9000);
    const TPosition bin = TPosition{1} << counts.Shift();
    EXPECT_EQ(counts.NearestHitBin(0, 1200), 1000 / bin * bin);
    EXPECT_EQ(counts.NearestHitBin(0, 8000), 9000 / bin * bin);
    EXPECT_EQ(counts.NearestHitBin(0, 0), 1000 / bin * bin);
}

// Records one pass's callbacks, which must come under the framework lock, none after the end.
class COverviewRecorder : public File::IOverviewScan {
public:
    void OnOverviewProgress(const File::TOverviewScan* scan) override
    {
        EXPECT_TRUE(FrameworkLockHeld());
        std::lock_guard lock(mutex_);
        EXPECT_EQ(ends, 0);
        ++progress;
        firstSeen.push_back({scan->counts.scannedFrom, scan->counts.scannedTo});
        if (onProgress)
            onProgress();
        cv_.notify_all();
    }
    void OnOverviewEnd(const File::TOverviewScan* scan, const File::TEnd& end) override
    {
        EXPECT_TRUE(FrameworkLockHeld());
        std::lock_guard lock(mutex_);
        ++ends;
        reason = end.reason;
        counts = scan->counts;
        cv_.notify_all();
    }
    bool WaitForEnd() { return TestSupport::WaitFor(mutex_, cv_, [&] { return ends > 0; }); }
    bool WaitForProgress() { return TestSupport::WaitFor(mutex_, cv_, [&] { return progress > 0; }); }

    static bool FrameworkLockHeld()
    {
        return Qel::Ng::Synchronization::CSynchronization::Instance().FrameworkLock().IsHeldByCurrentThread();
    }

    int progress = 0;
    int ends = 0;
    File::EEndReason reason = File::EEndReason::eFailed;
    COverviewCounts counts;
    std::vector<std::pair<TPosition, TPosition>> firstSeen;
    std::function<void()> onProgress;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

// The pass as the view starts it, on a UTF-8 file.
File::COverviewScanHandle StartOverview(const std::filesystem::path& path, std::vector<File::TOverviewText> texts,
                                        COverviewCounts base, TPosition to, TPosition start,
                                        File::IOverviewScan& client)
{
    CFrameworkLockGuard lock;
    return File::ScanOverview(TestSupport::Wide(path), std::move(texts), File::ETextEncoding::eUtf8,
                              std::move(base), to, start, client);
}

// Lines of filler with "needle" planted at the given byte positions (each at a line's start).
std::string FileWithNeedles(TPosition size, const std::vector<TPosition>& at)
{
    std::string bytes(static_cast<std::size_t>(size), 'x');
    for (std::size_t i = 99; i < bytes.size(); i += 100)
        bytes[i] = '\n';
    for (TPosition pos : at)
        bytes.replace(static_cast<std::size_t>(pos), 6, "NeEdLe");
    return bytes;
}

TEST(OverviewScanTest, CountsEveryHitOnceFromTheMiddleOutwardsOverBlockEdges)
{
    CTempFolder folder;
    const auto path = folder.Path() / "hits.log";
    constexpr TPosition kMiB = 1 << 20;
    // One needle across the first blocks' edge, one at the start, one at the last bytes.
    const std::vector<TPosition> at = {0, kMiB - 3, 2 * kMiB + 500, 3 * kMiB + 17, 5 * kMiB - 6};
    TestSupport::WriteFile(path, FileWithNeedles(5 * kMiB, at));
    COverviewRecorder recorder;
    File::COverviewScanHandle handle;
    // A plain text and two expressions, the last one refused by the engine: it counts nothing,
    // the others count on.
    handle = StartOverview(path, {{L"needle"}, {L"x{99}", true}, {L"(unclosed", true}}, COverviewCounts(3, 0), 5 * kMiB, 3 * kMiB, recorder);
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.reason, File::EEndReason::eEndReached);
    ASSERT_FALSE(recorder.firstSeen.empty());
    // The first look is the block that holds the start.
    EXPECT_EQ(recorder.firstSeen.front(), std::make_pair(3 * kMiB, 4 * kMiB));
    const COverviewCounts& counts = recorder.counts;
    EXPECT_EQ(counts.CountIn(0, 0, 5 * kMiB), at.size());
    for (TPosition pos : at)
        EXPECT_EQ(counts.CountIn(0, pos, pos + 6), 1u) << pos;
    EXPECT_TRUE(counts.Scanned(0));
    EXPECT_TRUE(counts.Scanned(5 * kMiB - 1));
    // 99 x's in a row: every whole line but the planted ones (the last line is cut short).
    EXPECT_EQ(counts.CountIn(1, 0, 5 * kMiB), 5 * kMiB / 100 - (at.size() - 1));
    EXPECT_EQ(counts.CountIn(2, 0, 5 * kMiB), 0u);
}

TEST(OverviewScanTest, AGrowingFileIsScannedOnFromWhereThePassEnded)
{
    CTempFolder folder;
    const auto path = folder.Path() / "grows.log";
    TestSupport::WriteFile(path, FileWithNeedles(3000, {100, 2000}));
    COverviewRecorder first;
    File::COverviewScanHandle handle;
    handle = StartOverview(path, {{L"needle"}}, COverviewCounts(1, 0), 3000, 0, first);
    ASSERT_TRUE(first.WaitForEnd());
    ASSERT_EQ(first.counts.CountIn(0, 0, 3000), 2u);
    // The writer appends a needle split by the old end: counted once, with the bytes before.
    TestSupport::AppendFile(path, std::string("x\nneed") + "le\n" + FileWithNeedles(400000, {300000}));
    COverviewCounts base = first.counts;
    base.scannedPrefix = 3000;
    COverviewRecorder second;
    const TPosition size = 3000 + 9 + 400000;
    handle = StartOverview(path, {{L"needle"}}, base, size, 3000, second);
    ASSERT_TRUE(second.WaitForEnd());
    EXPECT_EQ(second.reason, File::EEndReason::eEndReached);
    EXPECT_EQ(second.counts.CountIn(0, 0, size), 4u);
    EXPECT_EQ(second.counts.CountIn(0, 3009 + 300000, size), 1u);
}

TEST(OverviewScanTest, ResettingTheHandleStopsThePassWithoutAnEnd)
{
    CTempFolder folder;
    const auto path = folder.Path() / "long.log";
    constexpr TPosition kSize = 64 << 20;
    TestSupport::WriteFile(path, FileWithNeedles(kSize, {10}));
    COverviewRecorder recorder;
    File::COverviewScanHandle handle;
    // The client drops the pass at its first report, as the view does when the texts change.
    recorder.onProgress = [&] { handle.Reset(); };
    {
        CFrameworkLockGuard lock;  // the first report resets the handle only once it is stored
        handle = StartOverview(path, {{L"needle"}}, COverviewCounts(1, 0), kSize, kSize / 2, recorder);
    }
    ASSERT_TRUE(recorder.WaitForProgress());
    // Another pass runs to its end meanwhile; the first one says nothing more.
    COverviewRecorder after;
    File::COverviewScanHandle next;
    next = StartOverview(path, {{L"needle"}}, COverviewCounts(1, 0), 4096, 0, after);
    ASSERT_TRUE(after.WaitForEnd());
    CFrameworkLockGuard lock;
    EXPECT_FALSE(handle);
    EXPECT_EQ(recorder.progress, 1);
    EXPECT_EQ(recorder.ends, 0);
}

TEST(OverviewScanTest, AFileThatShrankUnderThePassSaysSo)
{
    CTempFolder folder;
    const auto path = folder.Path() / "shrank.log";
    TestSupport::WriteFile(path, FileWithNeedles(5000, {10}));
    COverviewRecorder recorder;
    File::COverviewScanHandle handle;
    handle = StartOverview(path, {{L"needle"}}, COverviewCounts(1, 0), 9000, 0, recorder);
    ASSERT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(recorder.reason, File::EEndReason::eFileChanged);
}

}  // namespace
