/*
 * Draws the overview strip at the right edge of the client area, where each pixel row stands for a
 * range of the file's bytes. Ticks come from three sources: the filtered lines in m_Filtered, each
 * highlight, and the find box text. The counts behind them are gathered by an ScanOverview pass,
 * which Sync starts over, continues or leaves alone by comparing the texts, path, encoding,
 * identity and size with those the counts were made for. Progress and end reports are taken only
 * from the running scan. A click starts a find a little before the nearest hit, and OnFound
 * selects the match it reports.
 */
#include "ViewOverviewStrip.h"

#include "FrameworkLock.h"
#include "RegexPattern.h"
#include "ViewDocument.h"
#include "ViewFindBox.h"
#include "ViewHighlight.h"
#include "ViewScreen.h"
#include "ViewSearch.h"

#include <algorithm>
#include <cstdlib>

using File::COverviewCounts;
using File::TPosition;

CViewOverviewStrip::CViewOverviewStrip(CViewDocument& document, IViewScreen& screen, CViewSearch& search,
                                       const CViewHighlight& highlights)
    : m_Document(document), m_Screen(screen), m_Search(search), m_Highlights(highlights), m_Filtered(document, screen)
{
}

CViewOverviewStrip::~CViewOverviewStrip() { Stop(); }

int CViewOverviewStrip::Width() const
{
    CFrameworkLockGuard lock;
    const TDisplayOptions& options = m_Screen.DisplayOptions();
    // A hidden strip has width 0, so Rect is empty and Contains is always false.
    return options.showOverviewStrip ? options.overviewStripWidth : 0;
}

TRect CViewOverviewStrip::Rect() const
{
    CFrameworkLockGuard lock;
    const TSize client = m_Screen.ClientSize();
    // max keeps the left edge at 0 when the strip is wider than the client area.
    return TRect{std::max(0, client.cx - Width()), 0, client.cx, client.cy};
}

bool CViewOverviewStrip::Contains(TPoint point) const
{
    const TRect rect = Rect();
    return rect.Width() > 0 && point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Maps a byte to its row by proportion: with size 1000 and height 100, position 555 gives 555 *
// 100 / 1000 = 55. Positions past the end clamp to the last row.
int CViewOverviewStrip::RowOf(TPosition position, TPosition size, int height)
{
    if (size <= 0 || height <= 0)
        return 0;
    const TPosition row = std::clamp<TPosition>(position, 0, size - 1) * height / size;
    return static_cast<int>(std::min<TPosition>(row, height - 1));
}

TPosition CViewOverviewStrip::RowStart(int row, TPosition size, int height)
{
    if (height <= 0)
        return 0;
    // The first position whose RowOf is row: ceil(row * size / height).
    const TPosition r = std::clamp(row, 0, height);
    // With size 10 and height 4, row 1 starts at (10 + 3) / 4 = 3, and indeed RowOf(2) is 0 while
    // RowOf(3) is 1. Row height maps to size.
    return (r * size + height - 1) / height;
}

std::vector<CViewOverviewStrip::TStripText> CViewOverviewStrip::TextsNow() const
{
    std::vector<TStripText> texts;
    // Highlights keep their entry index for color. The find box text comes last with color 0,
    // because Paint draws it with the system highlight color.
    const auto& entries = m_Highlights.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        texts.push_back(TStripText{entries[i].text, entries[i].regex, false, CViewHighlight::MarkColor(i)});
    if (IFindBox* box = m_Screen.FindBox()) {
        if (std::wstring text = box->GetText(); !text.empty())
            texts.push_back(TStripText{std::move(text), m_Search.IsRegex(), true, 0});
    }
    return texts;
}

TPosition CViewOverviewStrip::MappedSize() const
{
    // The mapped size is never smaller than what was covered, so counted positions stay on the
    // strip.
    return std::max(m_Document.KnownFileSize(), m_iCovered);
}

void CViewOverviewStrip::Stop()
{
    CFrameworkLockGuard lock;
    // Stops the scan, the click's find and the filtered pass together.
    m_Scan.Reset();
    m_Find.Reset();
    m_Filtered.Stop();
}

void CViewOverviewStrip::Sync()
{
    CFrameworkLockGuard lock;
    m_Filtered.Sync(Width() > 0);
    // A hidden strip looks for no texts, which differs from any held texts and so drops the
    // running scan.
    std::vector<TStripText> texts = Width() > 0 ? TextsNow() : std::vector<TStripText>{};
    const std::wstring& path = m_Document.FileName();
    const File::ETextEncoding encoding = m_Document.Encoding();
    const TPosition size = m_Document.KnownFileSize();
    const File::TFileIdentity identity = m_Document.WatchedIdentity();
    // A pass starts over when what it counts changes, when the file shrinks below what was
    // covered, or when a stopped pass sees the size move.
    const bool startOver = texts != m_Texts || path != m_strPath || encoding != m_Encoding ||
                           identity != m_Identity || size < m_iCovered ||
                           (m_iStoppedAt >= 0 && size != m_iStoppedAt);
    if (startOver) {
        // A repaint is needed only when there were ticks to clear.
        const bool showedTicks = !m_Texts.empty();
        m_Scan.Reset();
        m_Texts = std::move(texts);
        m_strPath = path;
        m_Encoding = encoding;
        m_Identity = identity;
        m_Counts = COverviewCounts(m_Texts.size(), size);
        m_iCovered = 0;
        m_iStoppedAt = -1;
        if (showedTicks)
            m_Screen.Repaint();
    }
    // No pass starts while one runs or has stopped, when there is nothing to look for, no file,
    // UTF-16 text or decompression in progress, or no new bytes.
    if (m_Scan || m_iStoppedAt >= 0 || m_Texts.empty() || path.empty() || File::IsUtf16(encoding) ||
        m_Document.IsDecompressing() || size <= m_iCovered)
        return;
    // A new pass starts around the screen; a growing file's new bytes are scanned from the old end.
    const File::CLineArray& lines = m_Document.Lines();
    StartPass(startOver && !lines.IsEmpty() ? lines.FirstLineStart() : m_iCovered);
}

void CViewOverviewStrip::StartPass(TPosition start)
{
    std::vector<File::TOverviewText> texts;
    for (const TStripText& text : m_Texts)
        texts.push_back(File::TOverviewText{text.text, text.regex});
    // The pass builds on the counts so far, with scannedPrefix telling it that [0, m_iCovered) is
    // already done.
    COverviewCounts base = m_Counts;
    base.scannedPrefix = m_iCovered;
    m_iPassTo = m_Document.KnownFileSize();
    m_Scan = File::ScanOverview(m_strPath, std::move(texts), m_Encoding, std::move(base), m_iPassTo, start,
                                *this);
}

void CViewOverviewStrip::OnOverviewProgress(const File::TOverviewScan* scan)
{
    // Reports from a scan that has since been replaced or reset are ignored.
    if (scan != m_Scan.Get())
        return;
    m_Counts = scan->counts;
    m_Screen.Repaint();
}

void CViewOverviewStrip::OnOverviewEnd(const File::TOverviewScan* scan, const File::TEnd& end)
{
    if (scan != m_Scan.Get())
        return;
    m_Scan.Reset();
    // Only a pass that reached its end extends the covered range, up to the size it began with.
    if (end.Reached()) {
        m_Counts = scan->counts;
        m_iCovered = m_iPassTo;
    } else {
        // Tried again once the file's size moves (a replaced or shrunk file starts over then).
        m_iStoppedAt = m_Document.KnownFileSize();
    }
    m_Screen.Repaint();
}

void CViewOverviewStrip::Paint(IDrawing& drawing) const
{
    CFrameworkLockGuard lock;
    const TRect rect = Rect();
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    drawing.FillRect(rect, drawing.SystemColor(ESysColor::eScrollBar));
    const TPosition size = MappedSize();
    const int height = rect.Height();
    if (size <= 0)
        return;
    const TColor searchColor = drawing.SystemColor(ESysColor::eHighlight);
    // Each tick is one pixel high and inset by one pixel on both sides.
    const auto tick = [&](int row, TColor color) {
        drawing.FillRect(TRect{rect.left + 1, rect.top + row, rect.right - 1, rect.top + row + 1}, color);
    };
    for (int row = 0; row < height; ++row) {
        const TPosition from = RowStart(row, size, height);
        const TPosition to = RowStart(row + 1, size, height);
        // When the strip is taller than the file, some rows cover no bytes: with size 3 and height
        // 10, row 1 runs from 1 to 1.
        if (to <= from)
            continue;
        // Filtered ticks are drawn first, so highlight and search ticks paint over them.
        if (m_Filtered.Shown() && m_Filtered.Counts().CountIn(0, from, to) != 0)
            tick(row, kFilteredLineColor);
        // Later highlights over earlier ones, the search text over all, as on the screen.
        for (std::size_t t = 0; t < m_Texts.size() && t < m_Counts.Texts(); ++t) {
            // The loop stops at the shorter of the held texts and the counted texts.
            if (m_Counts.CountIn(t, from, to) != 0)
                tick(row, m_Texts[t].search ? searchColor : m_Texts[t].color);
        }
    }
}

std::wstring CViewOverviewStrip::ToolTipAt(TPoint point) const
{
    CFrameworkLockGuard lock;
    if (!Contains(point))
        return {};
    const TRect rect = Rect();
    const TPosition size = MappedSize();
    // With no texts, the tip explains how to get ticks instead of counting anything.
    if (m_Texts.empty())
        return L"Type a search text or add a highlight to see where it occurs in the file";
    if (File::IsUtf16(m_Encoding))
        return L"The overview shows nothing in a UTF-16 file";
    const TPosition from = RowStart(point.y - rect.top, size, rect.Height());
    const TPosition to = RowStart(point.y - rect.top + 1, size, rect.Height());
    std::wstring tip;
    for (std::size_t t = 0; t < m_Texts.size() && t < m_Counts.Texts(); ++t) {
        const uint32_t count = m_Counts.CountIn(t, from, to);
        if (count == 0)
            continue;
        tip += tip.empty() ? L"" : L"\n";
        // A saturated count is shown as a lower bound.
        tip += (m_Counts.SaturatedIn(t, from, to) ? L"At least " : L"") + std::to_wstring(count) +
               (count == 1 ? L" hit of '" : L" hits of '") + m_Texts[t].text + L"'";
    }
    if (tip.empty())
        tip = m_Counts.Scanned(from) || m_iCovered >= to ? L"No hits here" : L"Not looked at yet";
    return tip;
}

bool CViewOverviewStrip::OnClick(TPoint point)
{
    CFrameworkLockGuard lock;
    // Returning false leaves the click to the caller.
    if (!Contains(point) || m_strPath.empty())
        return false;
    const TRect rect = Rect();
    const TPosition size = MappedSize();
    const int row = point.y - rect.top;
    // The hit nearest the middle of the clicked row wins. On equal distance, the earlier text
    // wins, since only a strictly smaller distance replaces it.
    const TPosition middle = (RowStart(row, size, rect.Height()) + RowStart(row + 1, size, rect.Height())) / 2;
    std::size_t best = m_Texts.size();
    TPosition bestBin = -1;
    for (std::size_t t = 0; t < m_Texts.size() && t < m_Counts.Texts(); ++t) {
        const TPosition bin = m_Counts.NearestHitBin(t, middle);
        if (bin >= 0 && (bestBin < 0 || std::llabs(bin - middle) < std::llabs(bestBin - middle))) {
            best = t;
            bestBin = bin;
        }
    }
    if (bestBin < 0)
        return false;
    // A hit is counted in the bin of its last byte: the search starts a hit's length before it.
    const TStripText& text = m_Texts[best];
    // Plain text steps back four bytes per character of the text; a regex steps back the scan's
    // overlap.
    const TPosition back = text.regex ? static_cast<TPosition>(File::kOverviewOverlap)
                                      : static_cast<TPosition>(4 * text.text.size());
    const TPosition from = std::max<TPosition>(0, bestBin - back);
    m_Find.Reset();
    if (!text.regex) {
        m_Find = File::FindForward(m_strPath, text.text, from, false, m_Encoding, *this);
    } else if (auto compiled = File::CRegexPattern::Compile(text.text, true, m_Encoding); compiled.Ok()) {
        m_Find = File::FindForward(m_strPath, compiled.pattern, from, false, *this);
    }
    return true;
}

void CViewOverviewStrip::OnFound(const File::TFind* find, const std::wstring& path, TPosition matchStart,
                                 TPosition matchEnd)
{
    // Only the find this strip started last is acted on.
    if (find != m_Find.Get())
        return;
    // The text is taken before the handle is reset, so the message does not depend on the find
    // object afterwards.
    const std::wstring text = find->text;
    m_Find.Reset();
    // A match in a file the document no longer shows is ignored.
    if (path != m_Document.FileName())
        return;
    m_Document.SetFollowing(false);
    m_Document.ShowPosition(matchStart);
    m_Document.Select(matchStart, matchEnd, false);
    // As Find says it, so that the user knows which text the tick stood for.
    m_Screen.ShowMessage(TMessage::Told(CViewSearch::kFoundBitmap, CViewSearch::FoundSentence(text)));
    m_Screen.GiveFocus();
}

void CViewOverviewStrip::OnNotFound(const File::TFind* find, const File::TEnd&)
{
    // The handle is cleared only for the find that is still current.
    if (find == m_Find.Get())
        m_Find.Reset();
}
