/*
 * Implements the text view: the document, its parts and the window meet here, with every entry
 * point taking the framework lock before it reads or changes the view's state. The parts are built
 * in member order, each after the ones it is handed (the strip after search and highlights, the
 * command router last with references to all). Document callbacks may arrive on workers, so those
 * that touch the window queue themselves onto the GUI thread through m_Gui and return at once.
 * Rows are laid out from the client bottom upwards using the cached client size and font metrics.
 * Painting settles the margin width, and the scroll bars are only updated once that width holds.
 */
#include "UlkaView.h"

#include "ApplicationInfo.h"
#include "FrameworkLock.h"
#include "MessageBar.h"
#include "RemoteOpen.h"
#include "RemotePath.h"
#include "ScreenSnapshot.h"
#include "ShownPath.h"
#include "ViewCommands.h"
#include "ViewFilters.h"
#include "ViewFindBox.h"
#include "ViewFollow.h"
#include "ViewHighlight.h"
#include "ViewInput.h"
#include "ViewMarks.h"
#include "ViewOverviewStrip.h"
#include "ViewSearch.h"
#include "ViewShell.h"
#include "ViewTimeJump.h"

#include <algorithm>
#include <climits>

using File::TPosition;

namespace {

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
      m_pSearch(std::make_unique<CViewSearch>(m_Document, *this)),
      m_pHighlights(std::make_unique<CViewHighlight>(m_Document, *this, *m_pSearch)),
      m_pFilters(std::make_unique<CViewFilters>(m_Document, *this, *m_pSearch)),
      m_pTimeJump(std::make_unique<CViewTimeJump>(m_Document, *this)),
      m_pMarks(std::make_unique<CViewMarks>(m_Document, *this, settings)),
      m_pOverviewStrip(std::make_unique<CViewOverviewStrip>(m_Document, *this, *m_pSearch, *m_pHighlights)),
      m_pInput(std::make_unique<CViewInput>(m_Document, *this, window)),
      m_pRemoteOpen(std::make_unique<CRemoteOpen>(m_Document, *this, window, settings)),
      m_pCommands(std::make_unique<CViewCommands>(
          TViewCommandParts{m_Document, *this, *m_pSearch, *m_pHighlights, *m_pFilters, *m_pTimeJump, *m_pMarks,
                            *m_pRemoteOpen}))
{
    // The lock covers the whole set-up, so no callback sees options, encoding or size half read.
    CFrameworkLockGuard lock;
    m_DisplayOptions = TDisplayOptions::Read(m_Settings);
    m_Document.SetEncoding(EncodingFor(m_DisplayOptions.encoding));
    m_szClient = m_Window.GetClientSize();
    // Measured here, on the GUI thread, so that callbacks on workers find the metrics cached.
    GetLineHeight();
    GetCharWidth();
}

CUlkaView::~CUlkaView()
{
    CFrameworkLockGuard lock;
    m_pRemoteOpen->GiveUp();
    StopAll();
}

void CUlkaView::OpenPath(const std::wstring& path)
{
    CFrameworkLockGuard lock;
    // A remote path leaves the document alone: the file shown stays until the host answers.
    if (File::IsSshUrl(path)) {
        m_pRemoteOpen->Open(path);
        return;
    }
    // A local file chosen meanwhile wins over a host still being connected to.
    m_pRemoteOpen->GiveUp();
    m_Document.OpenFile(path);
}

void CUlkaView::SetApplicationInfo(std::wstring displayName, std::wstring versionText)
{
    CFrameworkLockGuard lock;
    m_strDisplayName = std::move(displayName);
    m_strVersionText = std::move(versionText);
}

void CUlkaView::SetMessageBar(IMessageBar* bar)
{
    CFrameworkLockGuard lock;
    m_pMessageBar = bar;
}

void CUlkaView::SetFindBox(IFindBox* box)
{
    CFrameworkLockGuard lock;
    m_pFindBox = box;
}

void CUlkaView::SetCommandStateObserver(ICommandStateObserver* observer)
{
    CFrameworkLockGuard lock;
    m_pCommandStates = observer;
}

void CUlkaView::SetShell(IViewShell* shell)
{
    CFrameworkLockGuard lock;
    m_pShell = shell;
}

void CUlkaView::OnCreate(const TCommandLine& commandLine)
{
    CFrameworkLockGuard lock;
    // Read again here, as the window may have been sized since construction.
    m_szClient = m_Window.GetClientSize();
    UpdateTitle();
    if (!commandLine.fileToOpen.empty())
        OpenPath(commandLine.fileToOpen);
    // One-shot: OnTimer stops this timer at its first tick and queues the check.
    if (commandLine.liveUpdate)
        m_Window.StartTimer(eTimerLiveUpdate, 200);
    // The trace file it opens takes the place of the command line's file.
    if (commandLine.networkTracePort && m_pShell)
        m_pShell->StartNetworkTrace(*commandLine.networkTracePort);
    // Kept for the startup-search timer, which runs it once after the open has begun; an empty
    // text starts no search.
    m_strStartupSearch = commandLine.searchText;
    m_bStartupSearchIsRegex = commandLine.searchIsRegex;
    // Repeats every second; OnTimer never stops it, so the title and the strip keep pace.
    m_Window.StartTimer(eTimerTitle, 1000);
    m_Window.StartTimer(eTimerStartupSearch, 200);
}

void CUlkaView::StopAll()
{
    CFrameworkLockGuard lock;
    m_Document.StopAll();
    m_pSearch->Drop();
    m_pTimeJump->Stop();
    m_pOverviewStrip->Stop();
}

// ============================================================================ the document's requests

void CUlkaView::Repaint()
{
    // No lock: m_Gui takes the request from whatever thread calls.
    m_Gui.InvalidateAll();
}

void CUlkaView::InvalidateDirtyLines()
{
    CFrameworkLockGuard lock;
    // On a worker the call is queued, not waited for; the queued call takes the lock again on the
    // GUI thread.
    if (!m_Gui.IsGuiThread()) {
        m_Gui.Run([this] { InvalidateDirtyLines(); });
        return;
    }
    for (int index : m_Document.TakeDirtyLines()) {
        // The line's highlight marks reach into the rows around it.
        TRect rect = GetLineRect(index);
        rect.top -= CViewPainter::kMarkOverhang;
        rect.bottom += CViewPainter::kMarkOverhang;
        m_Window.InvalidateRect(rect);
    }
}

void CUlkaView::ScrollRows(int rows)
{
    CFrameworkLockGuard lock;
    // The window moves its pixels by whole rows; only the uncovered part needs painting.
    m_Gui.ScrollContents(0, rows * GetLineHeight());
    // The strip stands still while the text scrolls under it: its moved pixels are painted again.
    if (m_pOverviewStrip->Width() > 0)
        m_Gui.Run([this] { m_Window.InvalidateRect(m_pOverviewStrip->Rect()); });
}

std::wstring CUlkaView::ToolTipAt(TPoint point) const
{
    CFrameworkLockGuard lock;
    if (m_pOverviewStrip->Contains(point))
        return m_pOverviewStrip->ToolTipAt(point);
    // Only over the margin, and only when the margin shows positions of decompressed text.
    if (point.x >= MarginWidth() || !m_Document.ShowsDecompressedText() || !DisplayOptions().showFilePositions)
        return {};
    return kDecompressedPositionsTip;
}

void CUlkaView::UpdateTitle()
{
    CFrameworkLockGuard lock;
    if (!m_Gui.IsGuiThread()) {
        m_Gui.Run([this] { UpdateTitle(); });
        return;
    }
    // E.g. "user@host:/var/log/x - name version", plus whatever suffix the shell adds.
    std::wstring title;
    if (!m_Document.FileName().empty())
        title = ShownPath(m_Document.FileName()) + L" - " + m_strDisplayName + L" " + m_strVersionText;
    else
        title = m_strDisplayName + L" " + m_strVersionText;
    if (m_pShell)
        title += m_pShell->TitleSuffix();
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
    // Worked example: w 8, scroll 800 gives first 100; a client 900 wide, margin 20, no strip
    // gives (900-20-0-8)/8 = 109 columns.
    const int visible = (m_szClient.cx - m_nMarginWidth - m_pOverviewStrip->Width() - 8) / w;
    int64_t pos;
    // Going left, column 50 gives 8*(50-109+5) = -432, clamped to 0; going right, column 250 gives
    // 8*245 = 1960, putting it five columns from the left edge.
    if (column < first)
        pos = int64_t(w) * (int64_t(column) - visible + 5);
    else if (column > first + visible)
        pos = int64_t(w) * (int64_t(column) - 5);
    else
        return;
    m_Window.SetScrollPos(EScrollBar::eHorizontal, int(std::clamp<int64_t>(pos, 0, INT_MAX)));
    m_Window.InvalidateAll();
}

void CUlkaView::CommandStatesMayHaveChanged()
{
    CFrameworkLockGuard lock;
    if (m_pCommandStates)
        m_pCommandStates->CommandStatesMayHaveChanged();
}

void CUlkaView::FileOpening()
{
    CFrameworkLockGuard lock;
    // Everything tied to the old file stops before the new one is read, and its marks are dropped.
    m_pSearch->Stop();
    m_pTimeJump->Stop();
    m_pMarks->Forget();
    HideMessage();
}

void CUlkaView::FileOpened(const std::wstring& path, bool exists)
{
    CFrameworkLockGuard lock;
    // Only a file that exists goes on the recent list.
    if (exists)
        m_Gui.AddRecentFile(path);
    // The settings are the GUI thread's; a compressed file opens on its pass's worker.
    m_Gui.Run([this] { m_pMarks->Load(); });
    GiveFocus();
}

void CUlkaView::FileChanged()
{
    CFrameworkLockGuard lock;
    CViewFollow::OnFileChanged(m_Document, *this, *m_pSearch);
    // A moved file followed takes its marks along; a truncated or replaced one checks them.
    m_Gui.Run([this] { m_pMarks->FollowDocument(); });
}

void CUlkaView::NewFileAppeared()
{
    CFrameworkLockGuard lock;
    // Taken before the follow logic, which may switch to the new file; the comparison below tells
    // whether it did.
    const std::wstring shown = m_Document.FileName();
    CViewFollow::OnNewFileAppeared(m_Document, *m_pSearch);
    // The new file under the old path holds other lines than the copy whose marks are held.
    if (m_Document.FileName() != shown)
        m_Gui.Run([this] { m_pMarks->StartAfresh(); });
}

// ============================================================================ geometry

int CUlkaView::GetLineHeight() const
{
    CFrameworkLockGuard lock;
    // Measured once and cached; "yL" spans ascender and descender, and the floor of 1 keeps every
    // division by the row height defined.
    if (m_nLineHeight == 0)
        m_nLineHeight = std::max(1, m_Window.MeasureText(m_Font, L"yL").cy);
    return m_nLineHeight;
}

int CUlkaView::GetCharWidth() const
{
    CFrameworkLockGuard lock;
    // Half the width of the two-character sample, as the font is fixed pitch.
    if (m_nCharWidth == 0)
        m_nCharWidth = std::max(1, m_Window.MeasureText(m_Font, L"yL").cx / 2);
    return m_nCharWidth;
}

bool CUlkaView::TopRowIsCut() const
{
    CFrameworkLockGuard lock;
    // E.g. 500 pixels with 16-pixel rows leaves 4 over: the top row is cut.
    return std::max(0, m_szClient.cy) % GetLineHeight() != 0;
}

int CUlkaView::GetScreenLines() const
{
    CFrameworkLockGuard lock;
    const int height = std::max(0, m_szClient.cy);
    const int rowHeight = GetLineHeight();
    // Rounded up: (500+15)/16 = 32 rows, the last partly shown; never fewer than 1, even with no
    // height.
    return std::max(1, (height + rowHeight - 1) / rowHeight);
}

TRect CUlkaView::GetLineRect(int index) const
{
    CFrameworkLockGuard lock;
    const int rowHeight = GetLineHeight();
    const int count = m_Document.Lines().GetCount();
    TRect rect;
    rect.left = 0;
    rect.right = m_szClient.cx;
    rect.bottom = m_szClient.cy - rowHeight * (count - 1 - index) - rowHeight * m_Document.RowsToFill();
    rect.top = rect.bottom - rowHeight;
    return rect;
}

TSize CUlkaView::ClientSize() const
{
    CFrameworkLockGuard lock;
    return m_szClient;
}

double CUlkaView::VerticalFraction() const
{
    CFrameworkLockGuard lock;
    return m_Window.GetScrollInfo(EScrollBar::eVertical).pos / double(kScrollRange);
}

int CUlkaView::HorizontalPosition() const
{
    CFrameworkLockGuard lock;
    return m_Window.GetScrollInfo(EScrollBar::eHorizontal).pos;
}

int CUlkaView::HorizontalMaximum() const
{
    // Clamped so that a line of hundreds of millions of characters cannot overflow the range.
    return int(std::min<int64_t>(int64_t(m_Document.LongestLine()) * GetCharWidth() + 8, INT_MAX));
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
    const File::CLineArray& lines = m_Document.Lines();
    if (!lines.IsEmpty()) {
        m_Window.SetScrollRange(EScrollBar::eVertical, 0, kScrollRange, 0);
        // The thumb sits where the held lines sit in the bytes known so far.
        const double size = double(m_Document.KnownFileSize());
        const double before = double(lines.FirstLineStart()) / size;
        const double after = (size - double(lines.LastLineEnd())) / size;
        int position = 0;
        // E.g. size 1000, lines from 200 to 900: before 0.2, after 0.1, so the thumb sits two
        // thirds down; an empty file or one wholly held keeps 0.
        if (size > 0 && after + before != 0)
            position = int(std::clamp(kScrollRange * before / (after + before), 0.0, double(kScrollRange)));
        m_Gui.SetScrollPos(EScrollBar::eVertical, position);
    }
    // The page is the text's width between the margin and the strip, never below 0.
    m_Window.SetScrollRange(EScrollBar::eHorizontal, 0, HorizontalMaximum(),
                            std::max(0, m_szClient.cx - m_nMarginWidth - m_pOverviewStrip->Width()));
}

int CUlkaView::MarginWidth() const
{
    CFrameworkLockGuard lock;
    return m_nMarginWidth;
}

const TFont& CUlkaView::Font() const { return m_Font; }

int CUlkaView::FontHeight() const
{
    CFrameworkLockGuard lock;
    return m_nFontHeight;
}

void CUlkaView::SetFontHeight(int height)
{
    CFrameworkLockGuard lock;
    m_nFontHeight = height;
    m_Font = MakeFont(height);
    // Zeroed and measured again at once, as at construction, so workers keep finding the metrics
    // cached.
    m_nLineHeight = 0;
    m_nCharWidth = 0;
    GetLineHeight();
    GetCharWidth();
    // A new row height changes how many lines one screen holds.
    m_Document.FitLines();
    Repaint();
}

const TDisplayOptions& CUlkaView::DisplayOptions() const { return m_DisplayOptions; }

void CUlkaView::SetDisplayOptions(const TDisplayOptions& options)
{
    CFrameworkLockGuard lock;
    // Compared before the options are replaced: the decoder is only reset when the encoding
    // differs.
    const bool decodingChanges = options.encoding != m_DisplayOptions.encoding;
    m_DisplayOptions = options;
    m_DisplayOptions.Write(m_Settings);
    if (decodingChanges)
        m_Document.SetEncoding(EncodingFor(options.encoding));
    // With positions shown, the next paint sets the margin's width.
    if (!m_DisplayOptions.showFilePositions)
        m_nMarginWidth = kDefaultMarginWidth;
    Repaint();
    CommandStatesMayHaveChanged();
}

// ============================================================================ window events

void CUlkaView::OnSize()
{
    CFrameworkLockGuard lock;
    m_szClient = m_Window.GetClientSize();
    // The document refits the lines it holds to the rows the new size gives.
    m_Document.FitLines();
}

void CUlkaView::OnTimer(int id)
{
    CFrameworkLockGuard lock;
    switch (id) {
    case eTimerTitle:
        UpdateTitle();
        m_pOverviewStrip->Sync();  // the find box's text may have changed without a paint
        break;
    case eTimerStartupSearch:
        // Stopped at its first tick, so the startup search runs once.
        m_Window.StopTimer(id);
        if (!m_strStartupSearch.empty())
            m_pSearch->StartupSearch(m_strStartupSearch, m_bStartupSearchIsRegex);
        break;
    case eTimerLiveUpdate:
        m_Window.StopTimer(id);
        m_Gui.Run([this] {
            if (m_pShell)
                m_pShell->CheckForLiveUpdate();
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
    // A command the router does not know reads as unchecked.
    return m_pCommands->Query(unsigned(id), state) && state.checked;
}

// ============================================================================ focus and messages

void CUlkaView::GiveFocus()
{
    m_Gui.SetFocus();
}

IFindBox* CUlkaView::FindBox() const
{
    CFrameworkLockGuard lock;
    return m_pFindBox;
}

IMessageBar* CUlkaView::MessageBar() const
{
    CFrameworkLockGuard lock;
    return m_pMessageBar;
}

void CUlkaView::ShowMessage(const TMessage& message)
{
    CFrameworkLockGuard lock;
    m_Document.ForgetFileProblem();  // the bar speaks of something else from now on
    if (m_pMessageBar)
        m_pMessageBar->Show(message);
}

void CUlkaView::HideMessage()
{
    CFrameworkLockGuard lock;
    if (m_pMessageBar)
        m_pMessageBar->Hide();
}

// ============================================================================ painting

void CUlkaView::OnPaint(IDrawing& drawing)
{
    CFrameworkLockGuard lock;
    // The painter returns the margin width its positions needed.
    const int marginWidth = CViewPainter(drawing, TakeScreenSnapshot(m_Document, *this, *m_pHighlights, *m_pMarks)).Paint();
    m_pOverviewStrip->Sync();
    m_pOverviewStrip->Paint(drawing);
    // A failed highlight match is shown once; taking it clears it.
    if (const std::wstring failure = m_pHighlights->TakeMatchFailure(); !failure.empty())
        ShowMessage(TMessage::Told(TMessage::kBadImage, failure));
    // A new margin width moves every column: the whole window is painted again, and the scroll
    // bars, whose page depends on the margin, wait for the paint that finds the width unchanged.
    if (marginWidth != m_nMarginWidth) {
        m_nMarginWidth = marginWidth;
        m_Window.InvalidateAll();
        return;
    }
    UpdateScrollBars();
}
