/*
 * Runs a go-to-time request on a file and turns its result into an outcome for the client. Start
 * stops any running request, parses the text, and keeps the handle that File::GoToTime returns,
 * with this object as the listener for its end. OnGoToTimeEnd ignores ends from requests other
 * than the held one, builds the outcome through OutcomeOf and EndMessage, and hands it to
 * client_.OnGoToTime. The destructor takes the framework lock before stopping.
 */
#include "ViewGoToTime.h"

#include "EndMessage.h"
#include "FrameworkLock.h"
#include "TimeQuery.h"

CViewGoToTime::~CViewGoToTime()
{
    CFrameworkLockGuard lock;
    Stop();
}

bool CViewGoToTime::Start(const std::wstring& path, const std::wstring& text, File::TPosition screenTop,
                          File::ETextEncoding encoding, std::wstring& why)
{
    // Stopped before parsing, so a text that fails to parse still ends the previous request.
    Stop();
    File::TTimeQuery query;
    if (!File::ParseTimeQuery(text, query, why))
        return false;
    request_ = File::GoToTime(path, query, screenTop, encoding, *this);
    return true;
}

void CViewGoToTime::Stop() { request_.Reset(); }

TMessage CViewGoToTime::RunningMessage(const std::wstring& text) { return TMessage::Running(L"Going to " + text + L"..."); }

CViewGoToTime::TOutcome CViewGoToTime::OutcomeOf(const File::TGoToTimeResult& result)
{
    TOutcome outcome;
    outcome.lineStart = result.lineStart;
    outcome.lineEnd = result.lineEnd;
    // The line's start when known, otherwise the last byte before its end, otherwise -1: a
    // lineStart of -1 and a lineEnd of 120 give 119, and nothing is shown without a position.
    outcome.position = result.lineStart >= 0 ? result.lineStart : result.lineEnd > 0 ? result.lineEnd - 1 : -1;
    outcome.show = outcome.position >= 0;
    const std::wstring target = File::FormatStamp(result.target);
    outcome.kind = result.outcome;
    // The target is kept only when its formatted stamp begins with a digit.
    if (!target.empty() && target[0] >= L'0' && target[0] <= L'9')
        outcome.target = target;
    switch (result.outcome) {
    case File::EGoToTime::eFound:
        outcome.message = TMessage::Told(TMessage::kGoodImage, L"Went to " + File::FormatStamp(result.lineStamp));
        break;
    case File::EGoToTime::eEndsBefore:
        outcome.message =
            TMessage::Told(TMessage::kInfoImage, L"The file ends before " + target + L"; went to its last line");
        break;
    case File::EGoToTime::eStartsAfter:
        outcome.message =
            TMessage::Told(TMessage::kInfoImage, L"The file starts after " + target + L"; went to its first line");
        break;
    case File::EGoToTime::eNoStamps:
        // Each failure kind resets the whole outcome, so no line or position survives; only the
        // kind and the message are set.
        outcome = TOutcome{};
        outcome.kind = result.outcome;
        outcome.message = TMessage::Told(TMessage::kBadImage, kNoStamps);
        break;
    case File::EGoToTime::eUnreadable:
        outcome = TOutcome{};
        outcome.kind = result.outcome;
        outcome.message = TMessage::Told(TMessage::kBadImage, kUnreadable);
        break;
    case File::EGoToTime::eBeforeYearOne:
        outcome = TOutcome{};
        outcome.kind = result.outcome;
        outcome.message = TMessage::Told(TMessage::kBadImage, result.why);
        break;
    }
    return outcome;
}

void CViewGoToTime::OnGoToTimeEnd(const File::TGoToTime* request, const File::TGoToTimeResult& result)
{
    // A task stopped before: never heard, but never mistaken for the running one. (A task that
    // found no thread ends inside its start, before its handle is held.)
    if (request_ && request != request_.Get())
        return;
    request_.Reset();
    TOutcome outcome = OutcomeOf(result);
    // An end message for result.end, naming the request's path, replaces the message built from
    // the outcome.
    if (const auto failure = EndMessage(result.end, request->path))
        outcome.message = *failure;
    client_.OnGoToTime(outcome);
}
