#include "ViewOverviewFiltered.h"

#include "FilterScreen.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewScreen.h"

using File::COverviewCounts;
using File::TPosition;

namespace {

// Ticks appear as the pass goes, without a repaint per line.
constexpr auto kRepaintEvery = std::chrono::milliseconds(30);

}  // namespace

CViewOverviewFiltered::CViewOverviewFiltered(CViewDocument& document, IViewScreen& screen)
    : m_Document(document), m_Screen(screen)
{
}

CViewOverviewFiltered::~CViewOverviewFiltered() { Stop(); }

void CViewOverviewFiltered::Stop()
{
    CFrameworkLockGuard lock;
    m_Read.Reset();
}

CViewOverviewFiltered::TKey CViewOverviewFiltered::KeyNow() const
{
    const CFilters& filters = CFilters::Instance();
    TKey key;
    key.mode = m_Document.FilterMode();
    key.path = m_Document.FileName();
    key.encoding = m_Document.Encoding();
    key.identity = m_Document.WatchedIdentity();
    key.generation = filters.Generation();
    // Blur keeps every line on the screen; the text of a UTF-16 file has no overview.
    key.on = filters.Enabled() && key.mode != CViewDocument::eBlur &&
             (filters.AnyActive() || filters.FilterOutLinesWithoutTracing()) && !key.path.empty() &&
             !File::IsUtf16(key.encoding) && !m_Document.IsDecompressing();
    return key;
}

void CViewOverviewFiltered::Sync(bool shown)
{
    CFrameworkLockGuard lock;
    TKey key = shown ? KeyNow() : TKey{};
    const TPosition size = m_Document.KnownFileSize();
    if (key != m_Key || size < m_iCovered || (m_iStoppedAt >= 0 && size != m_iStoppedAt)) {
        const bool showedTicks = m_Key.on;
        m_Read.Reset();
        m_Key = std::move(key);
        m_Counts = COverviewCounts(1, size);
        m_iCovered = 0;
        m_iLastStart = m_iLastEnd = -1;
        m_bLastCounted = false;
        m_iStoppedAt = -1;
        if (showedTicks)
            m_Screen.Repaint();
        if (m_Key.on)
            StartRead(0, 0);
        return;
    }
    if (!m_Key.on || m_Read || m_iStoppedAt >= 0 || size <= m_iCovered)
        return;
    // The file grew: the last line read may have gone on, so it is read again (and counted once).
    if (m_iLastStart >= 0 && m_iLastEnd >= m_iCovered)
        StartRead(m_iLastStart, m_bLastCounted ? m_iLastStart + 1 : m_iLastStart);
    else
        StartRead(m_iCovered, m_iCovered);
}

void CViewOverviewFiltered::StartRead(TPosition from, TPosition countFrom)
{
    m_iCountFrom = countFrom;
    m_iPassTo = m_Document.KnownFileSize();
    m_Counts.Cover(m_iPassTo);
    m_Read = File::ReadForward::Start(m_Key.path, *this, from, File::ESeek::eBegin, m_Key.encoding,
                                      CFilters::Instance().MakeScreen());
    // No reader and no end told: nothing to read from there, or the file cannot be opened (tried
    // again once its size moves).
    if (!m_Read && m_iStoppedAt < 0) {
        if (from >= m_iPassTo)
            m_iCovered = m_iPassTo;
        else
            m_iStoppedAt = m_iPassTo;
    }
}

void CViewOverviewFiltered::OnLine(const std::wstring& text, TPosition start, TPosition end)
{
    m_iLastEnd = end;
    if (start < m_iCountFrom)
        return;  // the last line of the previous read, counted then
    m_iLastStart = start;
    m_bLastCounted = m_Document.AcceptLine(text);
    if (!m_bLastCounted)
        return;
    m_Counts.Add(0, start);
    const auto now = std::chrono::steady_clock::now();
    if (now - m_LastRepaint >= kRepaintEvery) {
        m_LastRepaint = now;
        m_Screen.Repaint();
    }
}

void CViewOverviewFiltered::OnEnd(const File::TEnd& end)
{
    m_Read.Reset();
    if (end.Reached())
        m_iCovered = m_iPassTo;
    else
        m_iStoppedAt = m_Document.KnownFileSize();  // tried again once the size moves
    m_Screen.Repaint();
}
