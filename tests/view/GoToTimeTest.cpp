// "Go to Time" as the view starts it: the dialog's text turned down before anything starts, the
// engine's answers turned into the line to show and the message bar's texts, and the one running
// task heard once, never after a stop or a newer start.
#include "ViewGoToTime.h"

#include "FrameworkLock.h"
#include "TestFiles.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using File::EGoToTime;
using File::TGoToTimeResult;
using File::TStampTime;

namespace {

// Answer fills an engine result with a fixed line stamp of 2013-05-06 07:08 and a target of 10:42
// that day, so the expected texts can quote both; start and end are the line's byte range, with -1
// where there is none.
TGoToTimeResult Answer(EGoToTime outcome, File::TPosition start, File::TPosition end)
{
    TGoToTimeResult result;
    result.outcome = outcome;
    result.lineStart = start;
    result.lineEnd = end;
    result.lineStamp = TStampTime{2013, 5, 6, 7, 8, 0, 0};
    result.target = TStampTime{2013, 5, 6, 10, 42, 0, 0};
    return result;
}

// Refused keeps Answer's stamps but has no line, and carries the engine's own reason, which the
// refusal row expects to see word for word.
TGoToTimeResult Refused(const wchar_t* why)
{
    TGoToTimeResult result = Answer(EGoToTime::eBeforeYearOne, -1, -1);
    result.why = why;
    return result;
}

TEST(ViewGoToTime, Messages)
{
    // Each row pairs an engine result with what OutcomeOf must give back: whether a line is shown,
    // the position to show, and the message's image and text.
    const struct {
        TGoToTimeResult result;
        bool show;
        File::TPosition position;
        unsigned image;
        const wchar_t* text;
    } rows[] = {
        {Answer(EGoToTime::eFound, 100, 180), true, 100, TMessage::kGoodImage, L"Went to 2013-05-06 07:08:00.000"},
        {Answer(EGoToTime::eEndsBefore, 900, 1000), true, 900, TMessage::kInfoImage,
         L"The file ends before 2013-05-06 10:42:00.000; went to its last line"},
        // A last line too long to find its start: its last byte stands for it.
        {Answer(EGoToTime::eEndsBefore, -1, 1000), true, 999, TMessage::kInfoImage,
         L"The file ends before 2013-05-06 10:42:00.000; went to its last line"},
        {Answer(EGoToTime::eStartsAfter, 0, 80), true, 0, TMessage::kInfoImage,
         L"The file starts after 2013-05-06 10:42:00.000; went to its first line"},
        {Answer(EGoToTime::eNoStamps, -1, -1), false, -1, TMessage::kBadImage, L"No time stamps in this file"},
        {Answer(EGoToTime::eUnreadable, -1, -1), false, -1, TMessage::kBadImage, CViewGoToTime::kUnreadable},
        // A refusal says why in the engine's words.
        {Refused(L"That time lies before the year 1; type a later one."), false, -1, TMessage::kBadImage,
         L"That time lies before the year 1; type a later one."},
    };
    // Every row's message must offer a close box whatever the outcome; the streamed text names the
    // failing row.
    for (const auto& row : rows) {
        const CViewGoToTime::TOutcome outcome = CViewGoToTime::OutcomeOf(row.result);
        EXPECT_EQ(outcome.show, row.show) << outcome.message.text;
        EXPECT_EQ(outcome.position, row.position) << outcome.message.text;
        EXPECT_EQ(outcome.message.image, row.image);
        EXPECT_EQ(outcome.message.text, row.text);
        EXPECT_TRUE(outcome.message.closeBox);
    }
    // The running message quotes the typed text as given and offers Cancel rather than a close
    // box.
    const TMessage running = CViewGoToTime::RunningMessage(L"10:42");
    EXPECT_EQ(running.text, L"Going to 10:42...");
    EXPECT_EQ(running.button, TMessage::EButton::eCancel);
}

// Outcomes are gathered under the client's own mutex, and each call wakes WaitFor; heldLock
// records whether the framework lock was held on the calling thread.
class CRecordingClient final : public CViewGoToTime::IClient {
public:
    void OnGoToTime(const CViewGoToTime::TOutcome& outcome) override
    {
        std::lock_guard lock(mutex_);
        heldLock = FrameworkLock().IsHeldByCurrentThread();
        outcomes.push_back(outcome);
        cv_.notify_all();
    }
    bool WaitFor(std::size_t count)
    {
        return TestSupport::WaitFor(mutex_, cv_, [&] { return outcomes.size() >= count; });
    }

    std::vector<CViewGoToTime::TOutcome> outcomes;
    bool heldLock = false;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

TEST(ViewGoToTime, StartsFromTheScreensTopAndIsHeardOnce)
{
    // The worker pool must be active before any start, and the test later waits for all of its
    // threads to go idle.
    CWorkerThreadPool::Instance().Activate();
    TestSupport::TempDir dir;
    const auto path = dir / "trace.log";
    std::string bytes;
    // Sixty two-line records, one per minute from 10:00 to 10:59; each stamped line is followed by
    // a continuation line that has no stamp.
    for (int minute = 0; minute < 60; ++minute) {
        char line[64];
        std::snprintf(line, sizeof line, "2024-03-01 10:%02d:00.000 [12] line\n\tat continuation\n", minute);
        bytes += line;
    }
    TestSupport::WriteFile(path, bytes);

    CRecordingClient client;  // outlives the task's owner
    CViewGoToTime goToTime(client);
    std::wstring why;
    {
        CFrameworkLockGuard lock;
        // Minute 61 is refused before anything starts: why is filled and nothing runs.
        EXPECT_FALSE(goToTime.Start(TestSupport::Wide(path), L"10:61", 0, File::ETextEncoding::eBytes, why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(goToTime.Running());
        // Stopped by the next start: only the last one is heard.
        ASSERT_TRUE(goToTime.Start(TestSupport::Wide(path), L"10:05", 0, File::ETextEncoding::eBytes, why));
        // The relative "+2m" counts from the given position, here the start of the 10:40 line, so
        // 10:42 is the line expected.
        ASSERT_TRUE(goToTime.Start(TestSupport::Wide(path), L"+2m", bytes.find("10:40:00"), File::ETextEncoding::eBytes, why));
        EXPECT_TRUE(goToTime.Running());
    }
    // One outcome arriving is not enough; waiting until every pool thread is idle also gives the
    // stopped 10:05 task time to report, so a second outcome would show up in the size check
    // below.
    ASSERT_TRUE(client.WaitFor(1));
    ASSERT_TRUE(TestSupport::PollUntil(
        [] { return CWorkerThreadPool::Instance().IdleCount() == CWorkerThreadPool::Instance().ThreadCount(); }));
    // The client's fields and Running are read under the same framework lock that OnGoToTime is
    // expected to hold.
    CFrameworkLockGuard lock;
    ASSERT_EQ(client.outcomes.size(), 1u);
    EXPECT_TRUE(client.heldLock);
    EXPECT_FALSE(goToTime.Running());
    EXPECT_EQ(client.outcomes[0].message.text, L"Went to 2024-03-01 10:42:00.000");
    EXPECT_EQ(client.outcomes[0].lineStart, static_cast<File::TPosition>(bytes.find("2024-03-01 10:42")));
    // The 10:42 line is "2024-03-01 10:42:00.000 [12] line\n", 34 bytes with its newline, so the
    // continuation line after it lies outside the range.
    EXPECT_EQ(client.outcomes[0].lineEnd, client.outcomes[0].lineStart + 34);
}

}  // namespace
