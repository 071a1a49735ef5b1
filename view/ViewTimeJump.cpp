/*
 * Runs the "Go to Time" task on the document and shows its answer. When the time lies before or
 * after a file's stamps, it repeats the search in that file's series neighbour. m_eDirection
 * records which way the chain went, so a jump never turns back into a file it came from. Each
 * chain is reset by Start.
 */
#include "ViewTimeJump.h"

#include "FrameworkLock.h"
#include "SeriesNeighbour.h"
#include "ViewDocument.h"
#include "ViewScreen.h"

#include <optional>

CViewTimeJump::CViewTimeJump(CViewDocument& document, IViewScreen& screen) : m_Document(document), m_Screen(screen) {}

bool CViewTimeJump::Start(const std::wstring& text, std::wstring& why)
{
    CFrameworkLockGuard lock;
    // The search starts from the first held line, or from 0 when no lines are held.
    const File::TPosition top = m_Document.Lines().IsEmpty() ? 0 : m_Document.Lines().FirstLineStart();
    if (!m_Task.Start(m_Document.FileName(), text, top, m_Document.Encoding(), why))
        return false;
    m_eDirection = EDirection::eEither;
    // The running message is shown only while the task still runs after Start.
    if (m_Task.Running())
        m_Screen.ShowMessage(CViewGoToTime::RunningMessage(text));
    return true;
}

void CViewTimeJump::Cancel()
{
    CFrameworkLockGuard lock;
    m_Task.Stop();
    m_Screen.ShowMessage(TMessage::Told(TMessage::kInfoImage, L"Going to the time canceled."));
}

void CViewTimeJump::Stop()
{
    CFrameworkLockGuard lock;
    m_Task.Stop();
}

bool CViewTimeJump::TryNeighbour(const CViewGoToTime::TOutcome& outcome, std::wstring& problem)
{
    if (outcome.target.empty())
        return false;
    const bool earlier = outcome.kind == File::EGoToTime::eStartsAfter;
    const bool later = outcome.kind == File::EGoToTime::eEndsBefore;
    // One direction per jump: a time between two files of the series ends in the second one.
    if ((!earlier && !later) || (earlier && m_eDirection == EDirection::eLater) ||
        (later && m_eDirection == EDirection::eEarlier))
        return false;
    // A trace series or a log's rotated set, the file as it is spelled on disk.
    const File::TSeriesStep step = earlier ? File::EarlierFileOfSeries(m_Document.FileName())
                                           : File::LaterFileOfSeries(m_Document.FileName());
    const std::optional<std::wstring>& neighbour = step.path;
    if (!neighbour) {
        problem = step.problem;
        return false;
    }
    std::wstring why;
    // The neighbour is opened before its search starts, so the search uses that file's encoding
    // and starts from its beginning.
    m_Document.OpenFile(*neighbour);
    if (!m_Task.Start(*neighbour, outcome.target, 0, m_Document.Encoding(), why))
        return false;
    m_eDirection = earlier ? EDirection::eEarlier : EDirection::eLater;
    m_Screen.ShowMessage(CViewGoToTime::RunningMessage(outcome.target));
    return true;
}

void CViewTimeJump::OnGoToTime(const CViewGoToTime::TOutcome& outcome)
{
    std::wstring problem;
    if (TryNeighbour(outcome, problem))
        return;
    // Shown with following switched off, so that new lines arriving at the end do not scroll the
    // found line away. The whole line is selected only when both its bounds are known.
    if (outcome.show) {
        m_Document.SetFollowing(false);
        m_Document.ShowPosition(outcome.position);
        if (outcome.lineStart >= 0 && outcome.lineEnd >= 0)
            m_Document.Select(outcome.lineStart, outcome.lineEnd, true);
    }
    // The neighbour that may hold the time could not be looked for: said beside the outcome.
    m_Screen.ShowMessage(problem.empty() ? outcome.message
                                         : TMessage::Told(TMessage::kBadImage, outcome.message.text + L" " + problem));
    m_Screen.GiveFocus();
}
