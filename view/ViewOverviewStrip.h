#pragma once
// The overview strip: a narrow column at the right edge of the client area, beside the vertical
// scroll bar, that shows where in the whole file the find box's text and each highlight occur, a
// tick per pixel row in the highlight's colour (the search text in the selection's), placed by
// the fraction of the file's bytes as the thumb is. It owns the counts of the open file
// (COverviewCounts: fixed memory) and the pass that fills them (OverviewScan.h), which starts
// around the screen and repaints as it goes; Sync, on the GUI thread at every paint and timer
// tick, starts the pass over when the texts, the decoding or the file changed (a rotation or a
// truncation included), and scans the bytes a growing file added once the pass is idle. A click
// on the strip selects the hit nearest to that row, found as Find Next finds it; the tooltip
// says how many hits a row stands for. While Hide filters are in force, grey ticks beneath show
// where the lines that pass them lie (ViewOverviewFiltered.h). UTF-16 files show no ticks
// (expressions are not matched there). Every entry point runs under the framework lock; the pass's reports come on its worker.

#include "CommandIds.h"
#include "Drawing.h"
#include "FileStatus.h"
#include "Find.h"
#include "Geometry.h"
#include "OverviewScan.h"
#include "ViewOverviewFiltered.h"

#include <string>
#include <vector>

class CViewDocument;
class CViewHighlight;
class CViewSearch;
class IViewScreen;

class CViewOverviewStrip : public File::IOverviewScan, public File::IFind {
public:
    static constexpr int kCommandToggle = Ulka::Commands::ID_VIEW_OVERVIEW_STRIP;
    // The ticks of the lines that pass the Hide filters: beneath the others, apart from the
    // strip's background and the selection's colour alike.
    static constexpr TColor kFilteredLineColor = Rgb(128, 128, 128);

    CViewOverviewStrip(CViewDocument& document, IViewScreen& screen, CViewSearch& search,
                       const CViewHighlight& highlights);
    ~CViewOverviewStrip();
    CViewOverviewStrip(const CViewOverviewStrip&) = delete;
    CViewOverviewStrip& operator=(const CViewOverviewStrip&) = delete;

    // 0 while the strip is switched off.
    int Width() const;
    // In client pixels: the right edge, the client's height.
    TRect Rect() const;
    bool Contains(TPoint point) const;

    // GUI thread (it asks the find box): starts, restarts or continues the pass, or stops it.
    void Sync();
    void Stop();
    void Paint(IDrawing& drawing) const;
    // Selects the hit nearest to the point's row and says so in the message bar as Find does;
    // false, doing nothing, off the strip or without a hit.
    bool OnClick(TPoint point);
    std::wstring ToolTipAt(TPoint point) const;

    // The pixel row of a file position, and the first position of a row, for the strip's
    // height: row r stands for [RowStart(r), RowStart(r + 1)).
    static int RowOf(File::TPosition position, File::TPosition size, int height);
    static File::TPosition RowStart(int row, File::TPosition size, int height);

    // What the strip counts and shows, for tests and the benchmark.
    bool IsFilling() const { return static_cast<bool>(m_Scan); }
    const File::COverviewCounts& Counts() const { return m_Counts; }
    File::TPosition Covered() const { return m_iCovered; }
    const CViewOverviewFiltered& FilteredLines() const { return m_Filtered; }

private:
    struct TStripText {
        std::wstring text;
        bool regex = false;
        bool search = false;  // the find box's text, in the selection's colour
        TColor color = 0;
        bool operator==(const TStripText&) const = default;
    };
    std::vector<TStripText> TextsNow() const;
    void StartPass(File::TPosition start);
    // The bytes the strip's height stands for: the file's, as the thumb counts them.
    File::TPosition MappedSize() const;

    // IOverviewScan: the pass's worker, framework lock held.
    void OnOverviewProgress(const File::TOverviewScan* scan) override;
    void OnOverviewEnd(const File::TOverviewScan* scan, const File::TEnd& end) override;
    // IFind: the click's search.
    void OnNotFound(const File::TFind* find, const File::TEnd& end) override;
    void OnFound(const File::TFind* find, const std::wstring& path, File::TPosition matchStart,
                 File::TPosition matchEnd) override;
    void OnProgress(const File::TFind*, const std::wstring&, int) override {}

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    const CViewHighlight& m_Highlights;

    // What the counts were made of; a change of any starts them over.
    std::vector<TStripText> m_Texts;
    std::wstring m_strPath;
    File::TFileIdentity m_Identity;
    File::ETextEncoding m_Encoding = File::ETextEncoding::eUtf8;
    File::COverviewCounts m_Counts;
    File::TPosition m_iCovered = 0;   // the counts hold [0, m_iCovered) whole
    File::TPosition m_iPassTo = 0;    // the running pass's end
    File::TPosition m_iStoppedAt = -1;  // the size at which a pass stopped short; -1: none did
    File::COverviewScanHandle m_Scan;
    File::CFindHandle m_Find;  // the click's search
    CViewOverviewFiltered m_Filtered;
};
