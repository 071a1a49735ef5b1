#include "UlkaView.h"

#include "ApplicationInfo.h"
#include "EndMessage.h"
#include "FileStatus.h"
#include "FilterScreen.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "MessageBar.h"
#include "ViewCommands.h"
#include "ViewFilters.h"
#include "ViewFindBox.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewInput.h"
#include "ScreenSnapshot.h"
#include "ViewSearch.h"
#include "ViewTimeJump.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

using File::TPosition;

namespace {

CUlkaView* g_pView = nullptr;

constexpr int kFollowRepaintMs = 100;

// The last repaint while following a full screen; one for the process, like the tick it stands for.
std::chrono::steady_clock::time_point g_lastFollowRepaint;
bool g_bFollowRepaintTaken = false;

const wchar_t* const kFontFamilies[] = {L"Lucida Console", L"DejaVu Sans Mono"};

TFont MakeFont(int height)
{
    return TFont{{std::begin(kFontFamilies), std::end(kFontFamilies)}, height};
}

}  // namespace

// ============================================================================ construction

CUlkaView::CUlkaView(IViewWindow& window, IViewSettings& settings)
    : m_Window(window),
      m_Settings(settings),
      m_Gui(window),
      m_Font(MakeFont(kDefaultFontHeight)),
      m_strDisplayName(L"Ulka Viewer"),
      m_strVersionText(Qel::Ng::GetVersionText()),
      m_pSearch(std::make_unique<CViewSearch>(*this)),
      m_pHighlights(std::make_unique<CViewHighlight>(*this)),
      m_pFilters(std::make_unique<CViewFilters>(*this)),
      m_pTimeJump(std::make_unique<CViewTimeJump>(*this)),
      m_pInput(std::make_unique<CViewInput>(*this, window)),
      m_pCommands(std::make_unique<CViewCommands>(*this))
{
    CFrameworkLockGuard lock;
    g_pView = this;
    m_DisplayOptions = TDisplayOptions::Read(m_Settings);
    m_szClient = m_Window.GetClientSize();
    // Measured here, on the GUI thread, so that callbacks on workers find the metrics cached.
    GetLineHeight();
    GetCharWidth();
}

CUlkaView::~CUlkaView()
{
    CFrameworkLockGuard lock;
    StopAll();
    if (g_pView == this)
        g_pView = nullptr;
}

CUlkaView* CUlkaView::Instance() { return g_pView; }

void CUlkaView::SetApplicationInfo(std::wstring displayName, std::wstring versionText)
{
    CFrameworkLockGuard lock;
    m_strDisplayName = std::move(displayName);
    m_strVersionText = std::move(versionText);
}

void CUlkaView::OnCreate(const TCommandLine& commandLine)
{
    CFrameworkLockGuard lock;
    m_szClient = m_Window.GetClientSize();
    UpdateTitle();
    if (!commandLine.fileToOpen.empty())
        OpenFile(commandLine.fileToOpen);
    if (commandLine.liveUpdate)
        m_Window.StartTimer(eTimerLiveUpdate, 200);
    // The trace file it opens takes the place of the command line's file.
    if (commandLine.networkTracePort && m_onNetworkTrace)
        m_onNetworkTrace(*commandLine.networkTracePort);
    m_strStartupSearch = commandLine.searchText;
    m_Window.StartTimer(eTimerTitle, 1000);
    m_Window.StartTimer(eTimerStartupSearch, 200);
}

// ============================================================================ window requests

void CUlkaView::InvalidateDirtyLines()
{
    CFrameworkLockGuard lock;
    if (!m_Gui.IsGuiThread()) {
        m_Gui.Run([this] { InvalidateDirtyLines(); });
        return;
    }
    for (int i = 0; i < m_Lines.GetCount(); ++i) {
        File::CLine* line = m_Lines[i];
        if (!line->dirty)
            continue;
        // The line's highlight marks reach into the rows around it.
        TRect rect = GetLineRect(i);
        rect.top -= CViewPainter::kMarkOverhang;
        rect.bottom += CViewPainter::kMarkOverhang;
        m_Window.InvalidateRect(rect);
        line->dirty = false;
    }
}

void CUlkaView::UpdateTitle()
{
    CFrameworkLockGuard lock;
    if (!m_Gui.IsGuiThread()) {
        m_Gui.Run([this] { UpdateTitle(); });
        return;
    }
    std::wstring title;
    if (!m_strFileName.empty())
        title = m_strFileName + L" - " + m_strDisplayName + L" " + m_strVersionText;
    else
        title = m_strDisplayName + L" " + m_strVersionText;
    if (m_titleSuffix)
        title += m_titleSuffix();
    m_Window.SetTitle(title);
}

void CUlkaView::EnsureColumnVisible(int column)
{
    CFrameworkLockGuard lock;
    if (!m_Gui.IsGuiThread()) {
        m_Gui.Run([this, column] { EnsureColumnVisible(column); });
        return;
    }
    const int w = GetCharWidth();
    const int first = HorizontalPosition() / w;
    const int visible = (m_szClient.cx - m_nMarginWidth - 8) / w;
    int64_t pos;
    if (column < first)
        pos = int64_t(w) * (int64_t(column) - visible + 5);
    else if (column > first + visible)
        pos = int64_t(w) * (int64_t(column) - 5);
    else
        return;
    m_Window.SetScrollPos(EScrollBar::eHorizontal, int(std::clamp<int64_t>(pos, 0, INT_MAX)));
    m_Window.InvalidateAll();
}

// ============================================================================ geometry

int CUlkaView::GetLineHeight() const
{
    if (m_nLineHeight == 0)
        m_nLineHeight = std::max(1, m_Window.MeasureText(m_Font, L"yL").cy);
    return m_nLineHeight;
}

int CUlkaView::GetCharWidth() const
{
    if (m_nCharWidth == 0)
        m_nCharWidth = std::max(1, m_Window.MeasureText(m_Font, L"yL").cx / 2);
    return m_nCharWidth;
}

bool CUlkaView::TopRowIsCut() const
{
    return std::max(0, m_szClient.cy) % GetLineHeight() != 0;
}

int CUlkaView::GetScreenLines() const
{
    const int height = std::max(0, m_szClient.cy);
    const int rowHeight = GetLineHeight();
    return std::max(1, (height + rowHeight - 1) / rowHeight);
}

TRect CUlkaView::GetLineRect(int index) const
{
    const int rowHeight = GetLineHeight();
    const int count = m_Lines.GetCount();
    TRect rect;
    rect.left = 0;
    rect.right = m_szClient.cx;
    rect.bottom = m_szClient.cy - rowHeight * (count - 1 - index) - rowHeight * m_nRowsToFill;
    rect.top = rect.bottom - rowHeight;
    return rect;
}

int CUlkaView::FindLineIndex(TPosition position) const
{
    return m_Lines.IndexOf(position);
}

TPosition CUlkaView::KnownFileSize() const
{
    return m_Monitor ? m_Monitor.Get()->size : 0;
}

bool CUlkaView::FiltersEnabled() const { return CFilters::Instance().Enabled(); }

bool CUlkaView::AcceptLine(const std::wstring& text) const { return CFilters::Instance().Accept(text); }

// ============================================================================ reads

bool CUlkaView::StartBackwardRead(TPosition position, File::ESeek origin, TPosition findPosition)
{
    m_ReadBackward.Reset();
    m_bReadingBackFromEnd = origin == File::ESeek::eEnd;
    m_iFindPosition = findPosition;
    m_ReadBackward = File::ReadBackward::Start(m_strFileName, *this, position, origin, LineScreen());
    return bool(m_ReadBackward);
}

bool CUlkaView::StartForwardRead(TPosition position)
{
    m_ReadForward.Reset();
    m_ReadForward = File::ReadForward::Start(m_strFileName, *this, position, File::ESeek::eBegin, LineScreen());
    return bool(m_ReadForward);
}

std::shared_ptr<const File::ILineScreen> CUlkaView::LineScreen()
{
    // Blur keeps every line, so nothing may be passed over unseen.
    if (m_eFilterMode == eBlur)
        return nullptr;
    // Made once per state of the filter set, not at every scroll step: making one compiles a
    // search pattern for every filter text.
    if (!m_pLineScreen || !m_pLineScreen->IsCurrent())
        m_pLineScreen = CFilters::Instance().MakeScreen();
    return m_pLineScreen;
}

void CUlkaView::StartReadingFromEnd()
{
    // Rows left waiting by an earlier screen would float the new end above the bottom.
    m_nRowsToFill = 0;
    StartBackwardRead(0, File::ESeek::eEnd);
}

bool CUlkaView::ReadOnBelow()
{
    const File::CLine& last = *m_Lines[m_Lines.GetCount() - 1];
    // Read from its start, a line that may have gone on comes again whole and replaces itself;
    // read from its end, its rest would be taken for a line start and skipped.
    return StartForwardRead(last.start == m_iOpenLineStart ? last.start : last.end);
}

void CUlkaView::NoteLastLine(bool readAtEnd)
{
    const File::CLine& last = *m_Lines[m_Lines.GetCount() - 1];
    // A monitor that lags behind the reader only makes a finished line count as open, which
    // costs one line read again; a reader that ran past the monitor's last report is restarted
    // by the next report before it can hand out a line.
    m_iOpenLineStart = readAtEnd || last.end >= KnownFileSize() ? last.start : -1;
}

bool CUlkaView::FillRowsAboveFromBelow()
{
    if (m_Lines.IsEmpty() || m_Lines.FirstLineStart() != 0)
        return false;
    // The file's first line goes to the top row, or to the one below it when the top row is cut
    // off, as Home puts it.
    const int emptyAbove = GetScreenLines() - m_Lines.GetCount() - m_nRowsToFill - (TopRowIsCut() ? 1 : 0);
    // A file that ends on the screen stays where it was composed: from its end, at the bottom.
    if (emptyAbove <= 0 || m_Lines.LastLineEnd() >= KnownFileSize() || !ReadOnBelow())
        return false;
    m_nRowsToFill += emptyAbove;
    Repaint();
    return true;
}

void CUlkaView::FillRowsAbove()
{
    // A backward read under way fills them; one that could not start (a position at the file's
    // start has nothing before it) or ended at the file's start leaves them to the rows below.
    if (m_ReadBackward || m_Lines.IsEmpty())
        return;
    const int emptyAbove = GetScreenLines() - m_Lines.GetCount() - m_nRowsToFill;
    // Home's layout, the file's first line in row 1, is a full screen.
    if (m_Lines.FirstLineStart() == 0) {
        if (emptyAbove > 1)
            FillRowsAboveFromBelow();
    } else if (emptyAbove > 0) {
        StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
    }
}

void CUlkaView::StopReading()
{
    CFrameworkLockGuard lock;
    m_ReadBackward.Reset();
    m_ReadForward.Reset();
}

void CUlkaView::StopMonitor()
{
    m_Monitor.Reset();
}

void CUlkaView::StopAll()
{
    CFrameworkLockGuard lock;
    StopReading();
    StopMonitor();
    m_pSearch->Drop();
    m_pTimeJump->Stop();
}

void CUlkaView::OpenFile(const std::wstring& path)
{
    CFrameworkLockGuard lock;
    SetFollowing(true);
    SetFollowingFile(true);
    StopReading();
    StopMonitor();
    m_pSearch->Stop();
    m_pTimeJump->Stop();
    m_strFileName = path;
    StartReadingFromEnd();
    m_Monitor = File::StartMonitor(path, *this);
    m_Lines.RemoveAll();
    if (File::StatusOf(path).Exists())
        m_Gui.AddRecentFile(path);
    m_nLongestLine = 0;
    m_Selection = TSelection();
    // What the bar said was about the previous file: a search's hit, a move, a problem.
    HideMessage();
    m_FileProblem.OnOpen(m_pMessageBar, m_strFileName);
    UpdateTitle();
    Repaint();
    GiveFocus();
    CommandStatesMayHaveChanged();  // another file: Delete, Go to Time, Copy
}

// ============================================================================ following

void CUlkaView::GoOnInMovedFile(const std::wstring& newPath)
{
    CFrameworkLockGuard lock;
    // The held lines stay: they have the same positions in the moved file.
    StopReading();
    StopMonitor();
    m_pSearch->Drop();
    m_strFileName = newPath;
    m_Monitor = File::StartMonitor(newPath, *this);
    // Lines written after the old monitor's last report are in the moved file already, and
    // the new monitor counts from its present size: read on to it now.
    if (m_bFollow || m_nRowsToFill > 0)
        ReadOnBelow();
    UpdateTitle();
}

void CUlkaView::ReloadFromEnd()
{
    CFrameworkLockGuard lock;
    m_Lines.RemoveAll();
    m_FileProblem.OnFileChanged(m_pMessageBar, m_strFileName);
    Repaint();
    if (!m_ReadBackward)
        StartReadingFromEnd();
}

void CUlkaView::RemoveAllLines()
{
    CFrameworkLockGuard lock;
    m_Lines.RemoveAll();
    m_nRowsToFill = 0;
    m_FileProblem.ExpectDeletion();
    Repaint();
    CommandStatesMayHaveChanged();
}

// ============================================================================ vertical movement

bool CUlkaView::CanScrollUp() const
{
    if (m_Lines.IsEmpty())
        return false;
    const int top = GetLineRect(0).top;
    // A top line exactly at the client top is where a full screen's backward read was cancelled:
    // more may lie above. Only a gap above it, with no read held, means the file's start was met.
    if (!m_ReadBackward && top > 0)
        return false;
    return m_Lines.FirstLineStart() != 0 || top < 0;
}

bool CUlkaView::CanScrollDown() const
{
    if (m_Lines.GetCount() <= 2 || m_Lines.LastLineEnd() == KnownFileSize())
        return false;
    // Rows left empty at the bottom are the end of a short file, or the rows earlier steps down
    // opened and the forward reader still fills: a full screen with a read under way takes more
    // steps (a wheel notch is several, keys repeat faster than reads), and should the file end
    // first, the reader's end moves it back to the bottom.
    return m_nRowsToFill <= 0 || (m_ReadForward && m_Lines.GetCount() + m_nRowsToFill >= GetScreenLines());
}

void CUlkaView::LineUp()
{
    CFrameworkLockGuard lock;
    if (!CanScrollUp())
        return;
    // Taken first: with a single line held, removing the bottom line removes the top one too.
    const TPosition topStart = m_Lines.FirstLineStart();
    if (m_nRowsToFill != 0)
        --m_nRowsToFill;
    else
        m_Lines.RemoveLine(m_Lines.GetCount() - 1);
    SetFollowing(false);
    m_Gui.ScrollContents(0, GetLineHeight());
    if (!m_ReadBackward)
        StartBackwardRead(topStart, File::ESeek::eBegin);
}

void CUlkaView::LineDown()
{
    CFrameworkLockGuard lock;
    if (!CanScrollDown())
        return;
    if (GetLineRect(0).top < 0)
        m_Lines.RemoveLine(0);
    if (!ReadOnBelow())
        return;
    m_Gui.ScrollContents(0, -GetLineHeight());
    ++m_nRowsToFill;
}

void CUlkaView::PageUp()
{
    CFrameworkLockGuard lock;
    if (!CanScrollUp())
        return;
    StopReading();
    if (StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin))
        m_Lines.RemoveLines(1, m_Lines.GetCount() - 1);
    m_nRowsToFill = 0;
    SetFollowing(false);
    Repaint();
}

void CUlkaView::PageDown()
{
    CFrameworkLockGuard lock;
    if (!CanScrollDown())
        return;
    StopReading();
    StartForwardRead(m_Lines[m_Lines.GetCount() - 1]->start);
    m_nRowsToFill = GetScreenLines();
    m_Lines.RemoveAll();
    Repaint();
}

void CUlkaView::GoToTop()
{
    CFrameworkLockGuard lock;
    if (!m_Lines.IsEmpty() && m_Lines.FirstLineStart() == 0)
        return;
    StopReading();
    m_Lines.RemoveAll();
    StartForwardRead(0);
    m_nRowsToFill = GetScreenLines() - 1;
    SetFollowing(false);
    Repaint();
}

void CUlkaView::GoToEnd()
{
    CFrameworkLockGuard lock;
    const bool endShown = m_Monitor && !m_Lines.IsEmpty() && m_Lines.LastLineEnd() == m_Monitor.Get()->size;
    if (!m_bFollow) {
        SetFollowing(true);
        if (endShown)
            return;
        StopReading();
        m_Lines.RemoveAll();
        StartReadingFromEnd();
        Repaint();
    } else if (m_Monitor && !m_Lines.IsEmpty() && !endShown) {
        StopReading();
        m_Lines.RemoveAll();
        StartReadingFromEnd();
    }
}

void CUlkaView::GoToFraction(double fraction)
{
    CFrameworkLockGuard lock;
    fraction = std::clamp(fraction, 0.0, 1.0);
    StopReading();
    const TPosition position = TPosition(double(KnownFileSize()) * fraction);
    m_Lines.RemoveAll();
    Repaint();
    StartBackwardRead(position, File::ESeek::eBegin);
    StartForwardRead(position);
    SetFollowing(false);
    m_nRowsToFill = int(GetScreenLines() * (1.0 - fraction));
}

void CUlkaView::ShowPosition(TPosition position)
{
    CFrameworkLockGuard lock;
    const int index = FindLineIndex(position);
    if (index >= 0) {
        EnsureColumnVisible(int(std::min<TPosition>(position - m_Lines[index]->start, INT_MAX)));
        if (m_DisplayOptions.keepSearchResultsCentered) {
            const int half = GetScreenLines() / 2;
            if (half < index) {
                StopReading();
                for (int n = index - half; n > 0; --n)
                    LineDown();
            } else if (index < half) {
                StopReading();
                for (int n = half - index; n > 0; --n)
                    LineUp();
            }
        }
        return;
    }
    StopReading();
    const int screen = GetScreenLines();
    if (m_DisplayOptions.keepSearchResultsCentered)
        m_nRowsToFill = screen - screen * 50 / 100;
    else if (m_Lines.IsEmpty() || position <= m_Lines.FirstLineStart())
        m_nRowsToFill = screen * 10 / 100;
    else
        m_nRowsToFill = screen - screen * 10 / 100;
    m_Lines.RemoveAll();
    StartBackwardRead(position, File::ESeek::eBegin, position);
    StartForwardRead(position);
}

void CUlkaView::ApplyFilters(bool enabled)
{
    CFrameworkLockGuard lock;
    // Whoever changed the filter set (a command, the overview's check boxes) comes through here.
    CommandStatesMayHaveChanged();
    CFilters& filters = CFilters::Instance();
    if (enabled != filters.Enabled()) {
        filters.SetEnabled(enabled);
        if (m_eFilterMode == eBlur) {
            Repaint();
            return;
        }
    }
    if (m_strFileName.empty())
        return;
    StopReading();
    const double fraction = m_Window.GetScrollInfo(EScrollBar::eVertical).pos / double(kScrollRange);
    const int keep = m_Selection.Exists() ? FindLineIndex(m_Selection.Start()) : -1;
    if (m_bFollow) {
        m_Lines.RemoveAll();
        SetFollowing(false);
        GoToEnd();
    } else if (!m_Selection.Exists()) {
        GoToFraction(fraction);
    } else {
        // The selection's first line stays in its row; the rest is read around it. A start off
        // the screen keeps the top line in its row (one row higher, each change of the filters
        // would push the screen up a line, and lines above the top would pile up).
        const int screen = GetScreenLines();
        const int row = screen + std::max(keep, 0) - m_nRowsToFill - m_Lines.GetCount();
        if (keep > 0)
            m_Lines.RemoveLines(0, keep);
        if (m_Lines.GetCount() > 1)
            m_Lines.RemoveLines(1, m_Lines.GetCount() - 1);
        m_nRowsToFill = std::max(0, screen - row - 1);
        if (m_Lines.IsEmpty()) {
            GoToFraction(fraction);
        } else if (FiltersEnabled() && m_eFilterMode != eBlur && !AcceptLine(m_Lines[0]->text)) {
            // A line the filters now drop is never shown: the lines that pass are read around
            // its place, the first one after it landing in its row.
            const TPosition place = m_Lines.FirstLineStart();
            m_Lines.RemoveAll();
            m_nRowsToFill = std::min(screen, m_nRowsToFill + 1);
            StartBackwardRead(place, File::ESeek::eBegin);
            StartForwardRead(place);
        } else {
            // A kept line partly above the top has no rows above it to fill.
            if (GetLineRect(0).top > 0)
                StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
            if (m_nRowsToFill > 0)
                ReadOnBelow();
        }
    }
    Repaint();
}

void CUlkaView::FitLines()
{
    CFrameworkLockGuard lock;
    const int screen = GetScreenLines();
    if (m_Lines.GetCount() + m_nRowsToFill > screen) {
        m_ReadBackward.Reset();
        while (m_Lines.GetCount() + m_nRowsToFill > screen && m_Lines.GetCount() + m_nRowsToFill != 1) {
            if (m_Lines.GetCount() == 1 || (m_Lines.IsEmpty() && m_nRowsToFill > 0))
                --m_nRowsToFill;
            else
                m_Lines.RemoveLine(0);
        }
    } else if (m_Lines.GetCount() + m_nRowsToFill < screen && !m_ReadBackward && !m_Lines.IsEmpty()) {
        if (!FillRowsAboveFromBelow())
            StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
    }
}

// ============================================================================ reader callbacks

void CUlkaView::OnLineBefore(const std::wstring& lineText, TPosition start, TPosition end)
{
    std::wstring text = HeldText(lineText);
    m_nLongestLine = std::max<int>(m_nLongestLine, int(text.size()));
    if (FiltersEnabled() && m_eFilterMode != eBlur && !AcceptLine(text))
        return;
    if (m_iFindPosition >= 0 && start <= m_iFindPosition && m_iFindPosition < end)
        EnsureColumnVisible(int(std::min<TPosition>(m_iFindPosition - start, INT_MAX)));
    const bool firstLine = m_Lines.IsEmpty();
    m_Lines.InsertLineAtTop(std::move(text), start, end);
    if (firstLine) {
        // Read back from the end, the first line is the one that reached it.
        NoteLastLine(m_bReadingBackFromEnd);
        // Growth reported while nothing was held found no line to read on from.
        if (m_bFollow && end < KnownFileSize() && !m_ReadForward)
            ReadOnBelow();
    }
    if (GetLineRect(0).top <= 0) {
        m_ReadBackward.Reset();
        if (start == 0 && GetLineRect(0).top < 0 && !m_bFollow && m_Lines.GetCount() > 1) {
            // The file's first line would sit in the cut-off top row, with nothing above it to
            // scroll to: the screen moves down a row, as one more LineUp would. While following,
            // the file's last line keeps the bottom row instead.
            if (m_nRowsToFill > 0)
                --m_nRowsToFill;
            else
                m_Lines.RemoveLine(m_Lines.GetCount() - 1);
            Repaint();
        }
    }
    InvalidateDirtyLines();
}

void CUlkaView::OnStartReached(const File::TEnd& end)
{
    m_ReadBackward.Reset();
    if (const auto message = EndMessage(end, m_strFileName))
        ShowMessage(*message);
    FillRowsAboveFromBelow();
    Repaint();
}

void CUlkaView::OnLine(const std::wstring& lineText, TPosition start, TPosition end)
{
    std::wstring text = HeldText(lineText);
    m_nLongestLine = std::max<int>(m_nLongestLine, int(text.size()));
    if (FiltersEnabled() && m_eFilterMode != eBlur && !AcceptLine(text))
        return;
    if (!m_Lines.IsEmpty() && m_Lines[m_Lines.GetCount() - 1]->start == start) {
        // The last line read again from its start: it has gone on since it was held.
        File::CLine& last = *m_Lines[m_Lines.GetCount() - 1];
        last.text = std::move(text);
        last.end = end;
        last.dirty = true;
        NoteLastLine(false);
        InvalidateDirtyLines();
        return;
    }
    if (m_nRowsToFill >= 1) {
        m_Lines.AddLine(std::move(text), start, end);
        NoteLastLine(false);
        --m_nRowsToFill;
        if (!m_bFollow && m_nRowsToFill == 0) {
            m_ReadForward.Reset();
            FillRowsAbove();
        }
        InvalidateDirtyLines();
        return;
    }
    if (!m_bFollow)
        return;
    if (!m_Lines.IsEmpty() && GetLineRect(0).top <= 0)
        m_Lines.RemoveLine(0);
    m_Lines.AddLine(std::move(text), start, end);
    NoteLastLine(false);
    const auto now = std::chrono::steady_clock::now();
    if (!g_bFollowRepaintTaken) {
        g_bFollowRepaintTaken = true;
        g_lastFollowRepaint = now;
    }
    if (now - g_lastFollowRepaint > std::chrono::milliseconds(kFollowRepaintMs)) {
        Repaint();
        g_lastFollowRepaint = now;
    }
}

void CUlkaView::OnEnd(const File::TEnd& end)
{
    m_ReadForward.Reset();
    if (const auto message = EndMessage(end, m_strFileName))
        ShowMessage(*message);
    // The file ended before the rows below were filled: its end goes to the bottom row and the
    // rows this opens above are read, unless the file's start is on the screen too.
    if (m_nRowsToFill > 0 && (m_Lines.IsEmpty() || m_Lines.FirstLineStart() != 0)) {
        m_nRowsToFill = 0;
        if (!m_Lines.IsEmpty() && !m_ReadBackward)
            StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
    }
    Repaint();
}

void CUlkaView::OnFileGrown(const File::TMonitor*, TPosition oldSize, TPosition newSize)
{
    m_FileProblem.OnFileGrown(m_pMessageBar);
    if (oldSize <= 0)
        CommandStatesMayHaveChanged();  // something to delete now
    if (!m_bFollow && m_nRowsToFill <= 0)
        return;
    if (!m_Lines.IsEmpty()) {
        if (!SkipAhead(newSize))
            ReadOnBelow();
    } else if (!m_ReadBackward && !m_ReadForward) {
        StartReadingFromEnd();
    }
}

bool CUlkaView::SkipAhead(TPosition newSize)
{
    // Only while following a screen that shows every line: lines that Hide drops may leave the
    // screen's last lines anywhere in the growth. Rows still waiting to be filled are filled anew
    // from the new place, which a growth report that comes while they fill must not stop.
    if (!m_bFollow || (FiltersEnabled() && m_eFilterMode != eBlur))
        return false;
    // Twice the bytes the screen holds now, so that a screen's worth of lines lies in them. The
    // screen is filled from its top as after PageDown, and scrolls once it is full; should the
    // new lines be too long to fill it, the end of the file moves to the bottom and the rows
    // above are read backward, as after any forward read that ends early.
    const TPosition screenBytes = 2 * std::max<TPosition>(m_Lines.LastLineEnd() - m_Lines.FirstLineStart(), 4096);
    const TPosition from = newSize - screenBytes;
    if (from - m_Lines.LastLineEnd() < kSkipAheadBytes)
        return false;
    StopReading();
    m_Lines.RemoveAll();
    m_nRowsToFill = GetScreenLines();
    // Read from inside a line, the reader starts at the next line start.
    if (!StartForwardRead(from))
        StartReadingFromEnd();
    return true;
}

void CUlkaView::OnFileChanged(const File::TMonitor*)
{
    CommandStatesMayHaveChanged();  // a vanished or shrunk file's size
    CViewFollow::OnFileChanged(*this);
}

int CUlkaView::HorizontalPosition() const
{
    return m_Window.GetScrollInfo(EScrollBar::eHorizontal).pos;
}

int CUlkaView::HorizontalMaximum() const
{
    // Clamped so that a line of hundreds of millions of characters cannot overflow the range.
    return int(std::min<int64_t>(int64_t(m_nLongestLine) * GetCharWidth() + 8, INT_MAX));
}

void CUlkaView::SetHorizontalPosition(int pos)
{
    CFrameworkLockGuard lock;
    m_Gui.SetScrollPos(EScrollBar::eHorizontal, pos);
    Repaint();
}

void CUlkaView::UpdateScrollBars()
{
    CFrameworkLockGuard lock;
    if (!m_Lines.IsEmpty()) {
        m_Window.SetScrollRange(EScrollBar::eVertical, 0, kScrollRange, 0);
        const double size = double(KnownFileSize());
        const double before = double(m_Lines.FirstLineStart()) / size;
        const double after = (size - double(m_Lines.LastLineEnd())) / size;
        int position = 0;
        if (size > 0 && after + before != 0)
            position = int(std::clamp(kScrollRange * before / (after + before), 0.0, double(kScrollRange)));
        m_Gui.SetScrollPos(EScrollBar::eVertical, position);
    }
    m_Window.SetScrollRange(EScrollBar::eHorizontal, 0, HorizontalMaximum(),
                            std::max(0, m_szClient.cx - m_nMarginWidth));
}

void CUlkaView::SetFontHeight(int height)
{
    CFrameworkLockGuard lock;
    m_nFontHeight = height;
    m_Font = MakeFont(height);
    m_nLineHeight = 0;
    m_nCharWidth = 0;
    GetLineHeight();
    GetCharWidth();
    FitLines();
    Repaint();
}

// ============================================================================ window events

void CUlkaView::OnSize()
{
    CFrameworkLockGuard lock;
    m_szClient = m_Window.GetClientSize();
    FitLines();
}

void CUlkaView::OnTimer(int id)
{
    CFrameworkLockGuard lock;
    switch (id) {
    case eTimerTitle:
        UpdateTitle();
        break;
    case eTimerStartupSearch:
        m_Window.StopTimer(id);
        if (!m_strStartupSearch.empty())
            m_pSearch->StartupSearch(m_strStartupSearch);
        break;
    case eTimerLiveUpdate:
        m_Window.StopTimer(id);
        m_Gui.Run([this] {
            if (m_onLiveUpdateCheck)
                m_onLiveUpdateCheck();
        });
        break;
    default:
        break;
    }
}

void CUlkaView::OnCommand(int id)
{
    m_pCommands->Execute(unsigned(id));
}

bool CUlkaView::IsCommandChecked(int id) const
{
    TCommandState state;
    return m_pCommands->Query(unsigned(id), state) && state.checked;
}

void CUlkaView::SetFollowing(bool follow)
{
    if (follow == m_bFollow)
        return;
    m_bFollow = follow;
    CommandStatesMayHaveChanged();
}

void CUlkaView::SetFollowingFile(bool followFile)
{
    if (followFile == m_bFollowFile)
        return;
    m_bFollowFile = followFile;
    CommandStatesMayHaveChanged();
}

void CUlkaView::SetFilterMode(EFilterMode mode)
{
    m_eFilterMode = mode;
    CommandStatesMayHaveChanged();
}

void CUlkaView::CommandStatesMayHaveChanged()
{
    if (m_pCommandStates)
        m_pCommandStates->CommandStatesMayHaveChanged();
}

void CUlkaView::SetDisplayOptions(const TDisplayOptions& options)
{
    CFrameworkLockGuard lock;
    m_DisplayOptions = options;
    m_DisplayOptions.Write(m_Settings);
    if (!m_DisplayOptions.showFilePositions)
        m_nMarginWidth = kDefaultMarginWidth;
    Repaint();
    CommandStatesMayHaveChanged();
}

// ============================================================================ selection and messages

void CUlkaView::SetSelection(TPosition start, TPosition end, bool wholeLines)
{
    CFrameworkLockGuard lock;
    m_Selection = start == -1 ? TSelection() : TSelection::Between(start, end, wholeLines);
    m_Selection.wholeLines = wholeLines;
    CommandStatesMayHaveChanged();
}

void CUlkaView::Select(TPosition start, TPosition end, bool wholeLines)
{
    CFrameworkLockGuard lock;
    if (start == -1) {
        m_Selection = TSelection();
        m_Selection.wholeLines = wholeLines;
    } else {
        m_Selection = TSelection::Between(start, end, wholeLines);
        m_Selection.multiLine = !wholeLines && !IsKnownOneLine(m_Lines, m_strFileName, m_Selection.from, m_Selection.to);
        SetFollowing(false);
    }
    Repaint();
    CommandStatesMayHaveChanged();  // Copy, Find Next, the filters' and highlights' Add
}

void CUlkaView::ShowMessage(const TMessage& message)
{
    m_FileProblem.Forget();  // the bar speaks of something else from now on
    if (m_pMessageBar)
        m_pMessageBar->Show(message);
}

void CUlkaView::HideMessage()
{
    if (m_pMessageBar)
        m_pMessageBar->Hide();
}

std::wstring CUlkaView::HeldText(const std::wstring& text)
{
    if (text.size() <= File::kLineHeadChars)
        return text;
    std::wstring head(text, 0, File::kLineHeadChars);
    head += File::kLineGoesOnMark;
    return head;
}

// ============================================================================ painting

void CUlkaView::OnPaint(IDrawing& drawing)
{
    CFrameworkLockGuard lock;
    const int marginWidth = CViewPainter(drawing, TakeScreenSnapshot(*this)).Paint();
    if (marginWidth != m_nMarginWidth) {
        m_nMarginWidth = marginWidth;
        m_Window.InvalidateAll();
        return;
    }
    UpdateScrollBars();
}
