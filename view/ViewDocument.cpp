#include "ViewDocument.h"

#include "CompressedSource.h"

#include <filesystem>

#include "ByteOrderMark.h"
#include "CompressedHead.h"
#include "DisplayOptions.h"
#include "EndMessage.h"
#include "FileStatus.h"
#include "FilterScreen.h"
#include "Filters.h"
#include "FrameworkLock.h"

#include <algorithm>
#include <chrono>
#include <climits>

using File::TPosition;

namespace {

constexpr int kFollowRepaintMs = 100;

// The last repaint while following a full screen; one for the process, like the tick it stands for.
std::chrono::steady_clock::time_point g_lastFollowRepaint;
bool g_bFollowRepaintTaken = false;

}  // namespace

CViewDocument::CViewDocument(IDocumentScreen& screen) : m_Screen(screen) {}

CViewDocument::~CViewDocument()
{
    StopAll();
}

// ============================================================================ state

const std::wstring& CViewDocument::FileName() const { return m_strFileName; }
const File::CLineArray& CViewDocument::Lines() const { return m_Lines; }
int CViewDocument::RowsToFill() const { CFrameworkLockGuard lock; return m_nRowsToFill; }
bool CViewDocument::IsFollowing() const { CFrameworkLockGuard lock; return m_bFollow; }
bool CViewDocument::IsFollowingFile() const { CFrameworkLockGuard lock; return m_bFollowFile; }
bool CViewDocument::IsReadingBackward() const { CFrameworkLockGuard lock; return bool(m_ReadBackward); }
bool CViewDocument::IsReadingForward() const { CFrameworkLockGuard lock; return bool(m_ReadForward); }
int CViewDocument::LongestLine() const { CFrameworkLockGuard lock; return m_nLongestLine; }
File::ETextEncoding CViewDocument::Encoding() const { CFrameworkLockGuard lock; return m_eEncoding; }
int CViewDocument::FilterMode() const { CFrameworkLockGuard lock; return m_eFilterMode; }
const TSelection& CViewDocument::Selection() const { return m_Selection; }

int CViewDocument::FindLineIndex(TPosition position) const
{
    CFrameworkLockGuard lock;
    return m_Lines.IndexOf(position);
}

TPosition CViewDocument::KnownFileSize() const
{
    CFrameworkLockGuard lock;
    // While a compressed file's pass runs, the head is all there is to read.
    if (m_CompressedPass && m_pHead)
        return TPosition(m_pHead->size());
    return m_Monitor ? m_Monitor.Get()->size : 0;
}

std::vector<int> CViewDocument::TakeDirtyLines()
{
    CFrameworkLockGuard lock;
    std::vector<int> dirty;
    for (int i = 0; i < m_Lines.GetCount(); ++i) {
        if (m_Lines[i]->dirty) {
            dirty.push_back(i);
            m_Lines[i]->dirty = false;
        }
    }
    return dirty;
}

bool CViewDocument::FiltersEnabled() const
{
    CFrameworkLockGuard lock;
    return CFilters::Instance().Enabled();
}

bool CViewDocument::AcceptLine(const std::wstring& text) const
{
    CFrameworkLockGuard lock;
    const CFilters& filters = CFilters::Instance();
    const bool accepted = filters.Accept(text);
    if (const std::wstring failure = filters.TakeMatchFailure(); !failure.empty())
        m_Screen.ShowMessage(TMessage::Told(TMessage::kBadImage, MatchFailureText(failure)));
    return accepted;
}

std::wstring CViewDocument::MatchFailureText(const std::wstring& engineWords)
{
    return L"The filter expressions could not be matched on a line (" + engineWords +
           L"); that line was taken to hold no match.";
}

bool CViewDocument::Drops(const std::wstring& text) const
{
    return FiltersEnabled() && m_eFilterMode != eBlur && !AcceptLine(text);
}

void CViewDocument::SetFilterMode(EFilterMode mode)
{
    CFrameworkLockGuard lock;
    m_eFilterMode = mode;
    m_Screen.CommandStatesMayHaveChanged();
}

bool CViewDocument::TopLineReachesTop() const
{
    return m_Lines.GetCount() + m_nRowsToFill >= m_Screen.GetScreenLines();
}

bool CViewDocument::TopLinePassesTop() const
{
    return m_Lines.GetCount() + m_nRowsToFill > m_Screen.GetScreenLines() - (m_Screen.TopRowIsCut() ? 1 : 0);
}

// ============================================================================ reads

bool CViewDocument::StartBackwardRead(TPosition position, File::ESeek origin, TPosition findPosition)
{
    m_ReadBackward.Reset();
    // Until the pass is done a read of the text would wait for it, on whatever thread asks:
    // the head decoded for the first screen is read instead, or nothing.
    if (m_CompressedPass && !m_pHead)
        return false;
    m_bReadingBackFromEnd = origin == File::ESeek::eEnd;
    m_iFindPosition = findPosition;
    m_ReadBackward = m_CompressedPass ? File::ReadBackward::StartOnSource(HeadOpener(), *this, position, origin, m_eEncoding,
                                                                          LineScreen())
                                      : File::ReadBackward::Start(m_strFileName, *this, position, origin, m_eEncoding,
                                                                  LineScreen());
    return bool(m_ReadBackward);
}

bool CViewDocument::StartForwardRead(TPosition position)
{
    m_ReadForward.Reset();
    if (m_CompressedPass && !m_pHead)
        return false;
    m_ReadForward = m_CompressedPass ? File::ReadForward::StartOnSource(HeadOpener(), *this, position, File::ESeek::eBegin,
                                                                        m_eEncoding, LineScreen())
                                     : File::ReadForward::Start(m_strFileName, *this, position, File::ESeek::eBegin,
                                                                m_eEncoding, LineScreen());
    return bool(m_ReadForward);
}

File::TSourceOpener CViewDocument::HeadOpener() const
{
    return [head = m_pHead] { return File::MemorySource(head); };
}

std::shared_ptr<const File::ILineScreen> CViewDocument::LineScreen()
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

void CViewDocument::StartReadingFromEnd()
{
    // Rows left waiting by an earlier screen would float the new end above the bottom.
    m_nRowsToFill = 0;
    StartBackwardRead(0, File::ESeek::eEnd);
}

bool CViewDocument::ReadOnBelow()
{
    const File::CLine& last = *m_Lines[m_Lines.GetCount() - 1];
    // Read from its start, a line that may have gone on comes again whole and replaces itself;
    // read from its end, its rest would be taken for a line start and skipped.
    return StartForwardRead(last.start == m_iOpenLineStart ? last.start : last.end);
}

void CViewDocument::NoteLastLine(bool readAtEnd)
{
    const File::CLine& last = *m_Lines[m_Lines.GetCount() - 1];
    // A monitor that lags behind the reader only makes a finished line count as open, which
    // costs one line read again; a reader that ran past the monitor's last report is restarted
    // by the next report before it can hand out a line.
    m_iOpenLineStart = readAtEnd || last.end >= KnownFileSize() ? last.start : -1;
}

bool CViewDocument::FillRowsAboveFromBelow()
{
    if (m_Lines.IsEmpty() || m_Lines.FirstLineStart() != 0)
        return false;
    // The file's first line goes to the top row, or to the one below it when the top row is cut
    // off, as Home puts it.
    const int emptyAbove = m_Screen.GetScreenLines() - m_Lines.GetCount() - m_nRowsToFill - (m_Screen.TopRowIsCut() ? 1 : 0);
    // A file that ends on the screen stays where it was composed: from its end, at the bottom.
    if (emptyAbove <= 0 || m_Lines.LastLineEnd() >= KnownFileSize() || !ReadOnBelow())
        return false;
    m_nRowsToFill += emptyAbove;
    m_Screen.Repaint();
    return true;
}

void CViewDocument::FillRowsAbove()
{
    // A backward read under way fills them; one that could not start (a position at the file's
    // start has nothing before it) or ended at the file's start leaves them to the rows below.
    if (m_ReadBackward || m_Lines.IsEmpty())
        return;
    const int emptyAbove = m_Screen.GetScreenLines() - m_Lines.GetCount() - m_nRowsToFill;
    // Home's layout, the file's first line in row 1, is a full screen.
    if (m_Lines.FirstLineStart() == 0) {
        if (emptyAbove > 1)
            FillRowsAboveFromBelow();
    } else if (emptyAbove > 0) {
        StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
    }
}

void CViewDocument::StopReading()
{
    CFrameworkLockGuard lock;
    m_ReadBackward.Reset();
    m_ReadForward.Reset();
}

void CViewDocument::StopMonitor()
{
    m_Monitor.Reset();
    ForgetNewFile();
}

void CViewDocument::StopAll()
{
    CFrameworkLockGuard lock;
    StopReading();
    StopMonitor();
    m_CompressedPass.Reset();
    m_pHead.reset();
}

void CViewDocument::OpenFile(const std::wstring& path)
{
    CFrameworkLockGuard lock;
    SetFollowing(true);
    SetFollowingFile(true);
    StopReading();
    StopMonitor();
    m_CompressedPass.Reset();
    m_pHead.reset();
    // What the bar said was about the previous file: a search's hit, a move, a problem.
    m_Screen.FileOpening();
    m_strFileName = path;
    m_Lines.RemoveAll();
    m_nLongestLine = 0;
    m_Selection = TSelection();
    m_bDecompressedText = File::IsCompressedFile(path);
    if (m_bDecompressedText && File::NeedsCompressedPass(path)) {
        // The readers would each decompress it on their own thread, silently and for good.
        m_Screen.ShowMessage(TMessage::Running(DecompressingText(0)));
        m_Screen.UpdateTitle();
        m_Screen.Repaint();
        m_Screen.CommandStatesMayHaveChanged();
        m_CompressedPass = File::StartCompressedPass(path, *this);
        if (m_CompressedPass)
            ShowHead();
        return;
    }
    OpenReadableFile();
}

void CViewDocument::ShowHead()
{
    std::string head = File::ReadCompressedHead(m_strFileName, kHeadBytes);
    if (head.empty())
        return;
    TakeEncoding(File::EncodingByMark(reinterpret_cast<const unsigned char*>(head.data()), head.size(),
                                      m_eAskedEncoding));
    // A head cut in a line ends at the last whole one, which is not the file's end.
    if (head.size() == kHeadBytes) {
        const std::size_t lastFeed = head.rfind('\n');
        if (lastFeed != std::string::npos)
            head.resize(lastFeed + (m_eEncoding == File::ETextEncoding::eUtf16Le ? 2 : 1));
    }
    m_pHead = std::make_shared<const std::string>(std::move(head));
    // From the top, as Home shows a file: not followed, or the lines would scroll through it.
    SetFollowing(false);
    StartForwardRead(0);
    m_nRowsToFill = m_Screen.GetScreenLines() - 1;
}

void CViewDocument::OpenReadableFile(bool fromEnd)
{
    TakeEncodingOfFile();
    if (fromEnd)
        StartReadingFromEnd();
    m_Monitor = File::StartMonitor(m_strFileName, *this);
    m_FileProblem.OnOpen(m_Screen.MessageBar(), m_strFileName);
    m_Screen.FileOpened(m_strFileName, File::StatusOf(m_strFileName).Exists());
    m_Screen.UpdateTitle();
    m_Screen.Repaint();
    m_Screen.CommandStatesMayHaveChanged();  // another file: Delete, Go to Time, Copy
}

bool CViewDocument::ShowsDecompressedText() const
{
    CFrameworkLockGuard lock;
    return m_bDecompressedText;
}

bool CViewDocument::IsDecompressing() const
{
    CFrameworkLockGuard lock;
    return static_cast<bool>(m_CompressedPass);
}

void CViewDocument::CancelDecompressing()
{
    CFrameworkLockGuard lock;
    if (!m_CompressedPass)
        return;
    m_CompressedPass.Reset();
    m_pHead.reset();
    StopReading();
    m_Lines.RemoveAll();
    m_nRowsToFill = 0;
    m_Screen.Repaint();
    m_Screen.ShowMessage(TMessage::Told(TMessage::kInfoImage, L"Decompressing canceled: the file is not shown."));
}

std::wstring CViewDocument::DecompressingText(int percent) const
{
    return L"Decompressing " + std::filesystem::path(m_strFileName).filename().wstring() + L"... " +
           std::to_wstring(percent) + L"%";
}

void CViewDocument::OnPassProgress(const File::TCompressedPass*, int percent)
{
    m_Screen.ShowMessage(TMessage::Running(DecompressingText(percent)));
}

void CViewDocument::OnPassEnd(const File::TCompressedPass*, const File::TEnd& end)
{
    m_CompressedPass.Reset();
    m_pHead.reset();
    m_Screen.FileOpening();  // the progress leaves the bar
    // The end is shown, unless the user went elsewhere from the file's first screen meanwhile.
    const bool moved = !m_Lines.IsEmpty() && !m_bFollow && m_Lines.FirstLineStart() != 0;
    StopReading();
    if (moved) {
        SetFollowing(false);
        OpenReadableFile(false);
        RereadFromTopLine();
    } else {
        m_Lines.RemoveAll();
        SetFollowing(true);
        OpenReadableFile(true);
    }
    if (end.reason != File::EEndReason::eEndReached) {
        m_Screen.ShowMessage(TMessage::Told(TMessage::kBadImage, L"The compressed file could not be read: " + end.text));
        return;
    }
    // Where the text ends early, and why.
    const File::TOpenedSource opened = File::OpenByteSource(m_strFileName);
    if (const File::ICompressedSource* compressed = opened.source ? opened.source->Compressed() : nullptr)
        if (const std::wstring damage = compressed->Damage(); !damage.empty())
            m_Screen.ShowMessage(TMessage::Told(TMessage::kBadImage, damage));
}

bool CViewDocument::TakeEncodingOfFile()
{
    // The mark is looked at once per reading from scratch: a file's first bytes do not change
    // while it grows.
    return TakeEncoding(File::EncodingByMark(m_strFileName, m_eAskedEncoding));
}

bool CViewDocument::TakeEncoding(File::ETextEncoding encoding)
{
    if (encoding == m_eEncoding)
        return false;
    m_eEncoding = encoding;
    // The filters match the held text and the raw bytes in the same decoding.
    CFilters::Instance().SetEncoding(encoding);
    m_Screen.CommandStatesMayHaveChanged();
    m_Screen.UpdateTitle();
    return true;
}

void CViewDocument::SetEncoding(File::ETextEncoding encoding)
{
    CFrameworkLockGuard lock;
    m_eAskedEncoding = encoding;
    if (m_CompressedPass)
        return;  // taken when the decompressed file opens
    if (!TakeEncodingOfFile())
        return;
    if (m_strFileName.empty())
        return;
    if (m_Lines.IsEmpty()) {
        // The readings that are to bring the first lines would bring them in the old encoding.
        if (m_ReadForward)
            StartForwardRead(m_ReadForward.Get()->position);
        if (m_ReadBackward) {
            const File::ReadBackward::TRequest& reading = *m_ReadBackward.Get();
            StartBackwardRead(reading.position, reading.origin, m_iFindPosition);
        }
        return;
    }
    RereadFromTopLine();
}

void CViewDocument::RereadFromTopLine()
{
    // The same rows from the same top line, as PageDown fills a screen: the forward reading
    // puts its first line in the top line's row.
    const TPosition top = m_Lines.FirstLineStart();
    const int rows = m_Lines.GetCount() + m_nRowsToFill;
    StopReading();
    m_Lines.RemoveAll();
    m_nRowsToFill = rows;
    if (!StartForwardRead(top)) {
        // The file no longer reaches the top line: its end is shown instead.
        StartReadingFromEnd();
    }
    m_Screen.Repaint();
}

// ============================================================================ following

void CViewDocument::WaitInCopyForNewFile(const std::wstring& copy)
{
    CFrameworkLockGuard lock;
    const std::wstring path = m_strFileName;
    GoOnInMovedFile(copy);
    m_strNewFilePath = path;
    m_NewFileMonitor = File::StartMonitor(path, *this);
    // Its first look reports nothing: bytes already there are looked at here.
    if (m_NewFileMonitor && m_NewFileMonitor.Get()->size > 0)
        m_Screen.NewFileAppeared();
}

bool CViewDocument::IsWaitingForNewFile() const
{
    CFrameworkLockGuard lock;
    return static_cast<bool>(m_NewFileMonitor);
}

void CViewDocument::ShowNewFile()
{
    CFrameworkLockGuard lock;
    if (!m_NewFileMonitor)
        return;
    StopReading();
    // Its watcher goes on as the file's monitor: what it has seen needs no second look.
    m_Monitor = std::move(m_NewFileMonitor);
    m_strFileName = std::exchange(m_strNewFilePath, std::wstring());
    m_Lines.RemoveAll();
    m_nLongestLine = 0;
    m_Selection = TSelection();
    SetFollowing(true);
    TakeEncodingOfFile();
    StartReadingFromEnd();
    m_Screen.UpdateTitle();
    m_Screen.Repaint();
    m_Screen.CommandStatesMayHaveChanged();
}

void CViewDocument::ForgetNewFile()
{
    CFrameworkLockGuard lock;
    m_NewFileMonitor.Reset();
    m_strNewFilePath.clear();
}

File::TFileIdentity CViewDocument::WatchedIdentity() const
{
    CFrameworkLockGuard lock;
    return m_Monitor ? m_Monitor.Get()->identity : File::TFileIdentity();
}

const std::wstring& CViewDocument::LogrotateConfig() const
{
    return m_strLogrotateConfig;
}

void CViewDocument::SetLogrotateConfig(const std::wstring& path)
{
    CFrameworkLockGuard lock;
    m_strLogrotateConfig = path;
}

void CViewDocument::GoOnInMovedFile(const std::wstring& newPath)
{
    CFrameworkLockGuard lock;
    // The held lines stay: they have the same positions in the moved file.
    StopReading();
    StopMonitor();
    m_strFileName = newPath;
    m_Monitor = File::StartMonitor(newPath, *this);
    // Lines written after the old monitor's last report are in the moved file already, and
    // the new monitor counts from its present size: read on to it now.
    if (m_bFollow || m_nRowsToFill > 0)
        ReadOnBelow();
    m_Screen.UpdateTitle();
}

void CViewDocument::ReloadFromEnd()
{
    CFrameworkLockGuard lock;
    m_Lines.RemoveAll();
    m_FileProblem.OnFileChanged(m_Screen.MessageBar(), m_strFileName);
    m_Screen.Repaint();
    if (!m_ReadBackward) {
        TakeEncodingOfFile();  // another file may have taken the name
        StartReadingFromEnd();
    }
}

void CViewDocument::ForgetFileProblem()
{
    CFrameworkLockGuard lock;
    m_FileProblem.Forget();
}

void CViewDocument::RemoveAllLines()
{
    CFrameworkLockGuard lock;
    m_Lines.RemoveAll();
    m_nRowsToFill = 0;
    m_FileProblem.ExpectDeletion();
    m_Screen.Repaint();
    m_Screen.CommandStatesMayHaveChanged();
}

// ============================================================================ vertical movement

bool CViewDocument::CanScrollUp() const
{
    if (m_Lines.IsEmpty())
        return false;
    // A top line exactly at the client top is where a full screen's backward read was cancelled:
    // more may lie above. Only a gap above it, with no read held, means the file's start was met.
    if (!m_ReadBackward && !TopLineReachesTop())
        return false;
    return m_Lines.FirstLineStart() != 0 || TopLinePassesTop();
}

bool CViewDocument::CanScrollDown() const
{
    if (m_Lines.GetCount() <= 2 || m_Lines.LastLineEnd() == KnownFileSize())
        return false;
    // Rows left empty at the bottom are the end of a short file, or the rows earlier steps down
    // opened and the forward reader still fills: a full screen with a read under way takes more
    // steps (a wheel notch is several, keys repeat faster than reads), and should the file end
    // first, the reader's end moves it back to the bottom.
    return m_nRowsToFill <= 0 || (m_ReadForward && m_Lines.GetCount() + m_nRowsToFill >= m_Screen.GetScreenLines());
}

void CViewDocument::LineUp()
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
    m_Screen.ScrollRows(1);
    if (!m_ReadBackward)
        StartBackwardRead(topStart, File::ESeek::eBegin);
}

void CViewDocument::LineDown()
{
    CFrameworkLockGuard lock;
    if (!CanScrollDown())
        return;
    if (TopLinePassesTop())
        m_Lines.RemoveLine(0);
    if (!ReadOnBelow())
        return;
    m_Screen.ScrollRows(-1);
    ++m_nRowsToFill;
}

void CViewDocument::PageUp()
{
    CFrameworkLockGuard lock;
    if (!CanScrollUp())
        return;
    StopReading();
    if (StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin))
        m_Lines.RemoveLines(1, m_Lines.GetCount() - 1);
    m_nRowsToFill = 0;
    SetFollowing(false);
    m_Screen.Repaint();
}

void CViewDocument::PageDown()
{
    CFrameworkLockGuard lock;
    if (!CanScrollDown())
        return;
    StopReading();
    StartForwardRead(m_Lines[m_Lines.GetCount() - 1]->start);
    m_nRowsToFill = m_Screen.GetScreenLines();
    m_Lines.RemoveAll();
    m_Screen.Repaint();
}

void CViewDocument::GoToTop()
{
    CFrameworkLockGuard lock;
    if (!m_Lines.IsEmpty() && m_Lines.FirstLineStart() == 0)
        return;
    StopReading();
    m_Lines.RemoveAll();
    StartForwardRead(0);
    m_nRowsToFill = m_Screen.GetScreenLines() - 1;
    SetFollowing(false);
    m_Screen.Repaint();
}

void CViewDocument::GoToEnd()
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
        m_Screen.Repaint();
    } else if (m_Monitor && !m_Lines.IsEmpty() && !endShown) {
        StopReading();
        m_Lines.RemoveAll();
        StartReadingFromEnd();
    }
}

void CViewDocument::GoToFraction(double fraction)
{
    CFrameworkLockGuard lock;
    fraction = std::clamp(fraction, 0.0, 1.0);
    StopReading();
    const TPosition position = TPosition(double(KnownFileSize()) * fraction);
    m_Lines.RemoveAll();
    m_Screen.Repaint();
    StartBackwardRead(position, File::ESeek::eBegin);
    StartForwardRead(position);
    SetFollowing(false);
    m_nRowsToFill = int(m_Screen.GetScreenLines() * (1.0 - fraction));
}

void CViewDocument::ShowPosition(TPosition position)
{
    CFrameworkLockGuard lock;
    const int index = FindLineIndex(position);
    if (index >= 0) {
        m_Screen.EnsureColumnVisible(ColumnOf(*m_Lines[index], position));
        if (m_Screen.DisplayOptions().keepSearchResultsCentered) {
            const int half = m_Screen.GetScreenLines() / 2;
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
    const int screen = m_Screen.GetScreenLines();
    if (m_Screen.DisplayOptions().keepSearchResultsCentered)
        m_nRowsToFill = screen - screen * 50 / 100;
    else if (m_Lines.IsEmpty() || position <= m_Lines.FirstLineStart())
        m_nRowsToFill = screen * 10 / 100;
    else
        m_nRowsToFill = screen - screen * 10 / 100;
    m_Lines.RemoveAll();
    StartBackwardRead(position, File::ESeek::eBegin, position);
    StartForwardRead(position);
}

void CViewDocument::ApplyFilters(bool enabled)
{
    CFrameworkLockGuard lock;
    // Whoever changed the filter set (a command, the overview's check boxes) comes through here.
    m_Screen.CommandStatesMayHaveChanged();
    CFilters& filters = CFilters::Instance();
    if (enabled != filters.Enabled()) {
        filters.SetEnabled(enabled);
        if (m_eFilterMode == eBlur) {
            m_Screen.Repaint();
            return;
        }
    }
    if (m_strFileName.empty())
        return;
    StopReading();
    const double fraction = m_Screen.VerticalFraction();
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
        const int screen = m_Screen.GetScreenLines();
        const int row = screen + std::max(keep, 0) - m_nRowsToFill - m_Lines.GetCount();
        if (keep > 0)
            m_Lines.RemoveLines(0, keep);
        if (m_Lines.GetCount() > 1)
            m_Lines.RemoveLines(1, m_Lines.GetCount() - 1);
        m_nRowsToFill = std::max(0, screen - row - 1);
        if (m_Lines.IsEmpty()) {
            GoToFraction(fraction);
        } else if (Drops(m_Lines[0]->text)) {
            // A line the filters now drop is never shown: the lines that pass are read around
            // its place, the first one after it landing in its row.
            const TPosition place = m_Lines.FirstLineStart();
            m_Lines.RemoveAll();
            m_nRowsToFill = std::min(screen, m_nRowsToFill + 1);
            StartBackwardRead(place, File::ESeek::eBegin);
            StartForwardRead(place);
        } else {
            // A kept line partly above the top has no rows above it to fill.
            if (!TopLineReachesTop())
                StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
            if (m_nRowsToFill > 0)
                ReadOnBelow();
        }
    }
    m_Screen.Repaint();
}

void CViewDocument::FitLines()
{
    CFrameworkLockGuard lock;
    const int screen = m_Screen.GetScreenLines();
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

int CViewDocument::ColumnOf(const File::CLine& line, TPosition position) const
{
    const CTextColumns columns(line.text, m_Screen.DisplayOptions().tabWidth);
    return int(std::min<int64_t>(columns.ColumnOf(std::size_t(std::max<TPosition>(position - line.start, 0))), INT_MAX));
}

int CViewDocument::WidthBound(const std::wstring& text) const
{
    // Only a TAB takes more columns than bytes (a wide character has three or four bytes for its
    // two columns), so a line without one needs no column count.
    if (text.find(L'\t') == std::wstring::npos)
        return int(text.size());
    return int(std::min<int64_t>(CTextColumns(text, m_Screen.DisplayOptions().tabWidth).Width(), INT_MAX));
}

// ============================================================================ reader callbacks

void CViewDocument::OnLineBefore(const std::wstring& lineText, TPosition start, TPosition end)
{
    std::wstring text = HeldText(lineText);
    m_nLongestLine = std::max(m_nLongestLine, WidthBound(text));
    if (Drops(text))
        return;
    if (m_iFindPosition >= 0 && start <= m_iFindPosition && m_iFindPosition < end)
        m_Screen.EnsureColumnVisible(ColumnOf(File::CLine{text, start, end}, m_iFindPosition));
    const bool firstLine = m_Lines.IsEmpty();
    m_Lines.InsertLineAtTop(std::move(text), start, end);
    if (firstLine) {
        // Read back from the end, the first line is the one that reached it.
        NoteLastLine(m_bReadingBackFromEnd);
        // Growth reported while nothing was held found no line to read on from.
        if (m_bFollow && end < KnownFileSize() && !m_ReadForward)
            ReadOnBelow();
    }
    if (TopLineReachesTop()) {
        m_ReadBackward.Reset();
        if (start == 0 && TopLinePassesTop() && !m_bFollow && m_Lines.GetCount() > 1) {
            // The file's first line would sit in the cut-off top row, with nothing above it to
            // scroll to: the screen moves down a row, as one more LineUp would. While following,
            // the file's last line keeps the bottom row instead.
            if (m_nRowsToFill > 0)
                --m_nRowsToFill;
            else
                m_Lines.RemoveLine(m_Lines.GetCount() - 1);
            m_Screen.Repaint();
        }
    }
    m_Screen.InvalidateDirtyLines();
}

void CViewDocument::OnStartReached(const File::TEnd& end)
{
    m_ReadBackward.Reset();
    if (const auto message = EndMessage(end, m_strFileName))
        m_Screen.ShowMessage(*message);
    FillRowsAboveFromBelow();
    m_Screen.Repaint();
}

void CViewDocument::OnLine(const std::wstring& lineText, TPosition start, TPosition end)
{
    std::wstring text = HeldText(lineText);
    m_nLongestLine = std::max(m_nLongestLine, WidthBound(text));
    if (Drops(text))
        return;
    if (!m_Lines.IsEmpty() && m_Lines[m_Lines.GetCount() - 1]->start == start) {
        // The last line read again from its start: it has gone on since it was held.
        File::CLine& last = *m_Lines[m_Lines.GetCount() - 1];
        last.text = std::move(text);
        last.oneColumnSlots = File::OneColumnPrefix(last.text);
        last.end = end;
        last.dirty = true;
        NoteLastLine(false);
        m_Screen.InvalidateDirtyLines();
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
        m_Screen.InvalidateDirtyLines();
        return;
    }
    if (!m_bFollow)
        return;
    if (!m_Lines.IsEmpty() && TopLineReachesTop())
        m_Lines.RemoveLine(0);
    m_Lines.AddLine(std::move(text), start, end);
    NoteLastLine(false);
    const auto now = std::chrono::steady_clock::now();
    if (!g_bFollowRepaintTaken) {
        g_bFollowRepaintTaken = true;
        g_lastFollowRepaint = now;
    }
    if (now - g_lastFollowRepaint > std::chrono::milliseconds(kFollowRepaintMs)) {
        m_Screen.Repaint();
        g_lastFollowRepaint = now;
    }
}

void CViewDocument::OnEnd(const File::TEnd& end)
{
    m_ReadForward.Reset();
    if (const auto message = EndMessage(end, m_strFileName))
        m_Screen.ShowMessage(*message);
    // The file ended before the rows below were filled: its end goes to the bottom row and the
    // rows this opens above are read, unless the file's start is on the screen too.
    if (m_nRowsToFill > 0 && (m_Lines.IsEmpty() || m_Lines.FirstLineStart() != 0)) {
        m_nRowsToFill = 0;
        if (!m_Lines.IsEmpty() && !m_ReadBackward)
            StartBackwardRead(m_Lines.FirstLineStart(), File::ESeek::eBegin);
    }
    m_Screen.Repaint();
}

void CViewDocument::OnFileGrown(const File::TMonitor* monitor, TPosition oldSize, TPosition newSize)
{
    if (m_NewFileMonitor && monitor == m_NewFileMonitor.Get()) {
        m_Screen.NewFileAppeared();
        return;
    }
    m_FileProblem.OnFileGrown(m_Screen.MessageBar());
    if (oldSize <= 0)
        m_Screen.CommandStatesMayHaveChanged();  // something to delete now
    if (!m_bFollow && m_nRowsToFill <= 0)
        return;
    if (!m_Lines.IsEmpty()) {
        if (!SkipAhead(newSize))
            ReadOnBelow();
    } else if (!m_ReadBackward && !m_ReadForward) {
        StartReadingFromEnd();
    }
}

bool CViewDocument::SkipAhead(TPosition newSize)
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
    m_nRowsToFill = m_Screen.GetScreenLines();
    // Read from inside a line, the reader starts at the next line start.
    if (!StartForwardRead(from))
        StartReadingFromEnd();
    return true;
}

void CViewDocument::OnFileChanged(const File::TMonitor* monitor)
{
    // The new file waited for went away or was replaced again: the next one is waited for.
    if (m_NewFileMonitor && monitor == m_NewFileMonitor.Get())
        return;
    m_Screen.CommandStatesMayHaveChanged();  // a vanished or shrunk file's size
    m_Screen.FileChanged();
}

// A remote file's host that cannot be reached keeps the screen's lines; the monitor goes on from
// the last size once it can again, and reports the growth meanwhile as growth.
void CViewDocument::OnFileUnreachable(const File::TMonitor* monitor, const std::wstring& text)
{
    if (monitor == m_Monitor.Get())
        m_FileProblem.OnUnreachable(m_Screen.MessageBar(), text);
}

void CViewDocument::OnFileReachable(const File::TMonitor* monitor)
{
    if (monitor == m_Monitor.Get())
        m_FileProblem.OnReachable(m_Screen.MessageBar());
}

// ============================================================================ following and selection

void CViewDocument::SetFollowing(bool follow)
{
    CFrameworkLockGuard lock;
    if (follow == m_bFollow)
        return;
    m_bFollow = follow;
    m_Screen.CommandStatesMayHaveChanged();
}

void CViewDocument::SetFollowingFile(bool followFile)
{
    CFrameworkLockGuard lock;
    if (followFile == m_bFollowFile)
        return;
    m_bFollowFile = followFile;
    m_Screen.CommandStatesMayHaveChanged();
}

void CViewDocument::SetSelection(TPosition start, TPosition end, bool wholeLines)
{
    CFrameworkLockGuard lock;
    m_Selection = start == -1 ? TSelection() : TSelection::Between(start, end, wholeLines);
    m_Selection.wholeLines = wholeLines;
    m_Screen.CommandStatesMayHaveChanged();
}

void CViewDocument::Select(TPosition start, TPosition end, bool wholeLines)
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
    m_Screen.Repaint();
    m_Screen.CommandStatesMayHaveChanged();  // Copy, Find Next, the filters' and highlights' Add
}

std::wstring CViewDocument::HeldText(const std::wstring& text)
{
    if (text.size() <= File::kLineHeadChars)
        return text;
    // As the decoder cuts a head: before a character that would not fit whole, whose first
    // slot is the last one before the following bytes at the cut.
    std::size_t length = File::kLineHeadChars;
    while (length > 0 && File::IsFollowingByte(text[length]))
        --length;
    std::wstring head(text, 0, length);
    head += File::kLineGoesOnMark;
    return head;
}
