#pragma once
// The command "Go to Time..." in the view: starts the search for a time from the line at the
// screen's top, says in the message bar that it runs (its Cancel button stops it), and shows the
// line it found where search results are shown, selected as a whole line, following switched
// off. A time before the first stamp of a file or after its last goes on in the neighbour of its
// series in that direction (a numbered trace series, or a log's rotated set, whose older copies
// hold the earlier lines), as long as there is one. Framework lock held by every
// caller; the answer arrives on the task's worker under the same lock.

#include "ViewGoToTime.h"

#include <string>

class CViewDocument;
class IViewScreen;

class CViewTimeJump : private CViewGoToTime::IClient {
public:
    CViewTimeJump(CViewDocument& document, IViewScreen& screen);

    // False, with why the sentence for the user, when the text is not a time (nothing starts).
    bool Start(const std::wstring& text, std::wstring& why);
    // Stops a running search for a time, saying so in the message bar.
    void Cancel();
    // Stops a running search without a word (another file, the view stops).
    void Stop();
    bool Running() const { return m_Task.Running(); }

private:
    enum class EDirection { eEither, eEarlier, eLater };

    void OnGoToTime(const CViewGoToTime::TOutcome& outcome) override;
    // Asks the series neighbour in the direction for the time; false when there is none, with
    // `problem` saying why the series could not be looked at whole, if it could not.
    bool TryNeighbour(const CViewGoToTime::TOutcome& outcome, std::wstring& problem);

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewGoToTime m_Task{*this};
    EDirection m_eDirection = EDirection::eEither;
};
