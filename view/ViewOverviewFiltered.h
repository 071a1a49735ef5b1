#pragma once
// The grey ticks of the overview strip: where in the whole file lie the lines that pass the Hide
// filters, so that the user sees where a filtered view's lines are. Exact: the readers' filter
// screen (FilterScreen.h) names the candidate lines on a pool worker, and each is judged by the
// filters as the view judges it, in the reader's short batches under the framework lock
// (ReadForward.h), never waiting for the GUI thread. The pass reads the file from its start (the
// screen names few lines to judge, so it moves at the speed of a filtered view's reading); it
// starts over when the filters, the display mode, the file or its decoding change (a rotation or
// a truncation included), and reads on from the last line once the file grew. A line is counted at its first byte in fixed memory
// (COverviewCounts, one text). Every entry point runs under the framework lock; the reader's
// reports come on its worker.

#include "FileStatus.h"
#include "OverviewCounts.h"
#include "ReadForward.h"

#include <chrono>
#include <cstdint>
#include <string>

class CViewDocument;
class IViewScreen;

class CViewOverviewFiltered final : public File::ReadForward::IReadForward {
public:
    CViewOverviewFiltered(CViewDocument& document, IViewScreen& screen);
    ~CViewOverviewFiltered();
    CViewOverviewFiltered(const CViewOverviewFiltered&) = delete;
    CViewOverviewFiltered& operator=(const CViewOverviewFiltered&) = delete;

    // GUI thread, at the strip's Sync: starts, restarts or continues the pass, or stops it when
    // the strip is hidden or no Hide filter is in force.
    void Sync(bool shown);
    void Stop();

    // Whether Hide filters are in force on the file (and so the ticks are shown).
    bool Shown() const { return m_Key.on; }
    bool IsFilling() const { return static_cast<bool>(m_Read); }
    // The lines that pass, counted at their first byte; [0, Covered()) is known whole.
    const File::COverviewCounts& Counts() const { return m_Counts; }
    File::TPosition Covered() const { return m_iCovered; }

private:
    // What the counts were made of; a change of any starts them over.
    struct TKey {
        bool on = false;
        uint64_t generation = 0;
        int mode = 0;
        std::wstring path;
        File::TFileIdentity identity;
        File::ETextEncoding encoding = File::ETextEncoding::eUtf8;
        bool operator==(const TKey&) const = default;
    };
    TKey KeyNow() const;
    // Reads from `from` to the end, counting the lines that start at countFrom or later.
    void StartRead(File::TPosition from, File::TPosition countFrom);

    // IReadForward: the reader's worker, framework lock held.
    void OnLine(const std::wstring& text, File::TPosition start, File::TPosition end) override;
    void OnEnd(const File::TEnd& end) override;

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    TKey m_Key;
    File::COverviewCounts m_Counts;
    File::TPosition m_iCountFrom = 0;  // lines that start before it are not counted (again)
    File::TPosition m_iPassTo = 0;     // the file's size when the running read began
    File::TPosition m_iCovered = 0;    // every line that starts before it is counted
    // The last line read: where reading on after growth starts, since an open line may have gone
    // on.
    File::TPosition m_iLastStart = -1;
    File::TPosition m_iLastEnd = -1;
    bool m_bLastCounted = false;
    File::TPosition m_iStoppedAt = -1;  // the size at which a read stopped short; -1: none did
    std::chrono::steady_clock::time_point m_LastRepaint{};
    File::ReadForward::CReadHandle m_Read;
};
