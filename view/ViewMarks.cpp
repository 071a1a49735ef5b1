/*
 * Keeps the marked lines of the document's file, each held by the byte position where the line
 * starts and the first bytes of that line, tied to the path in m_strPath. Load reads the stored
 * set for the path, and Load and FollowDocument reopen the file with the document's encoding and
 * drop any mark whose line no longer matches. Toggle, Go and GoTo work on the lines that the
 * document's selection covers, and every change goes through Store to the settings before Changed
 * repaints and refreshes the command states. The operations that touch the marks take the
 * framework lock.
 */
#include "ViewMarks.h"

#include "FileTextUtf8.h"
#include "FrameworkLock.h"
#include "LineText.h"
#include "MessageBar.h"
#include "ViewDocument.h"
#include "ViewScreen.h"

#include <algorithm>

using File::TPosition;

// Chooses the singular wording for exactly one mark, so 3 gives "3 marks no longer match their
// lines and were dropped."
std::wstring CViewMarks::DroppedText(std::size_t count)
{
    if (count == 1)
        return L"1 mark no longer matches its line and was dropped.";
    return std::to_wstring(count) + L" marks no longer match their lines and were dropped.";
}

std::wstring CViewMarks::TooManyText()
{
    return L"A file keeps at most " + std::to_wstring(kMaxMarks) + L" marks; the selection was not marked.";
}

CViewMarks::CViewMarks(CViewDocument& document, IViewScreen& screen, IViewSettings& settings)
    : m_Document(document), m_Screen(screen), m_Settings(settings)
{
}

// ============================================================================ the file

void CViewMarks::Forget()
{
    CFrameworkLockGuard lock;
    // An empty path means no marks are held, so FollowDocument does nothing until Load or Toggle
    // sets a path again.
    m_strPath.clear();
    m_Marks.clear();
}

void CViewMarks::Load()
{
    CFrameworkLockGuard lock;
    // The path is set before reading, because Store and OpenFile later work under the same path.
    m_strPath = m_Document.FileName();
    m_Marks = MarkStore::Read(m_Settings, m_strPath);
    // Nothing is stored for this file, so there is no need to open it.
    if (m_Marks.empty())
        return;
    File::CLineFile file;
    // A file that cannot be opened passes null, so every mark counts as mismatched, the store is
    // rewritten empty and the message gives the count.
    DropMismatched(OpenFile(file) ? &file : nullptr);
}

void CViewMarks::DropMismatched(File::CLineFile* file)
{
    std::size_t dropped = 0;
    // erase returns the next element, so the iterator only moves on by hand when a mark is kept.
    for (auto mark = m_Marks.begin(); mark != m_Marks.end();) {
        // The line still starts there and still begins with the bytes it had.
        const bool matches = file && file->IsLineStart(mark->first) &&
                             file->PeekBytes(mark->first, mark->second.size()) == mark->second;
        // The check compares only as many bytes as were stored, so a mark on a 10-byte line
        // compares 10 bytes, not kCheckBytes.
        if (matches) {
            ++mark;
        } else {
            mark = m_Marks.erase(mark);
            ++dropped;
        }
    }
    // A compressed file's marks come after its screen and its commands' states were settled.
    Changed();
    if (dropped == 0)
        return;
    // The store is rewritten only when something was dropped, so a clean Load writes nothing.
    MarkStore::Write(m_Settings, m_strPath, m_Marks);
    m_Screen.ShowMessage(TMessage::Told(TMessage::kBadImage, DroppedText(dropped)));
}

void CViewMarks::FollowDocument()
{
    CFrameworkLockGuard lock;
    if (m_strPath.empty())
        return;
    // After a move, the marks are written under the new path, and the old path's entry is left as
    // it was.
    if (m_strPath != m_Document.FileName()) {
        // The held lines have the same positions in the moved file.
        m_strPath = m_Document.FileName();
        if (!m_Marks.empty())
            Store();
    }
    // What the path shows now may be the file truncated and written again, or another file put
    // in its place. A path that names no file yet (a rotation that has not made the new one)
    // keeps them until it does.
    File::CLineFile file;
    // Unlike Load, a path that cannot be opened now keeps the marks rather than dropping them all.
    if (!m_Marks.empty() && OpenFile(file))
        DropMismatched(&file);
}

void CViewMarks::StartAfresh()
{
    CFrameworkLockGuard lock;
    m_strPath = m_Document.FileName();
    // The stored entry is not rewritten here; the next Store overwrites it with whatever is marked
    // then.
    m_Marks.clear();
    m_Screen.Repaint();
    m_Screen.CommandStatesMayHaveChanged();
}

// ============================================================================ commands

bool CViewMarks::OpenFile(File::CLineFile& file) const
{
    // An empty path fails at once, without trying to open anything.
    if (m_strPath.empty() || !file.Open(m_strPath))
        return false;
    // The file then reads with the document's encoding.
    file.SetEncoding(m_Document.Encoding());
    return true;
}

std::string CViewMarks::CheckBytesOf(File::CLineFile& file, const TLineExtent& line) const
{
    // line.end is where the next line starts, so a 100-byte line keeps 32 bytes and a 10-byte line
    // keeps all 10.
    const std::size_t wanted = std::size_t(std::min<TPosition>(TPosition(kCheckBytes), line.end - line.start));
    return std::string(file.PeekBytes(line.start, wanted));
}

std::vector<CViewMarks::TLineExtent> CViewMarks::SelectedLines(File::CLineFile& file) const
{
    const TSelection& selection = m_Document.Selection();
    std::vector<TLineExtent> lines;
    if (!selection.Exists())
        return lines;
    // Lines are walked from the start of the line that holds selection.from.
    TLineExtent line{file.LineStartAtOrBefore(selection.from), -1};
    // A selection that ends at a line's start does not reach into that line; an empty one
    // stands for the line it is in.
    const TPosition limit = std::max(selection.to, line.start + 1);
    while (line.start < limit) {
        file.Seek(line.start, File::ESeek::eBegin);
        // SkipLine fails at the end of the file, which ends the walk there.
        if (!file.SkipLine())
            break;
        line.end = file.Tell();
        lines.push_back(line);
        // Up to one line more than kMaxMarks is returned, enough for Toggle's limit check to see
        // the overflow without walking a huge selection.
        if (lines.size() > kMaxMarks)
            break;
        line.start = line.end;
    }
    return lines;
}

void CViewMarks::Toggle()
{
    CFrameworkLockGuard lock;
    if (m_strPath != m_Document.FileName())
        m_strPath = m_Document.FileName();
    File::CLineFile file;
    if (!m_Document.Selection().Exists() || !OpenFile(file)) {
        m_Screen.ShowMessage(TMessage::Told(TMessage::kInfoImage, kNothingSelected));
        return;
    }
    const std::vector<TLineExtent> lines = SelectedLines(file);
    if (lines.empty()) {
        m_Screen.ShowMessage(TMessage::Told(TMessage::kInfoImage, kNothingSelected));
        return;
    }
    // When every selected line is already marked, the toggle unmarks them all; otherwise it marks
    // the rest.
    const bool allMarked =
        std::all_of(lines.begin(), lines.end(), [this](const TLineExtent& line) { return m_Marks.count(line.start) > 0; });
    if (allMarked) {
        for (const TLineExtent& line : lines)
            m_Marks.erase(line.start);
    } else {
        // Only new marks count toward the limit: with 999 marks and 3 selected lines of which 1 is
        // marked, 999 + 2 = 1001 exceeds 1000 and nothing is marked.
        std::size_t added = 0;
        for (const TLineExtent& line : lines)
            added += m_Marks.count(line.start) == 0;
        if (m_Marks.size() + added > kMaxMarks) {
            m_Screen.ShowMessage(TMessage::Told(TMessage::kBadImage, TooManyText()));
            return;
        }
        // emplace leaves a line that is already marked with its stored bytes.
        for (const TLineExtent& line : lines)
            m_Marks.emplace(line.start, CheckBytesOf(file, line));
    }
    Store();
    Changed();
}

void CViewMarks::GoToNext() { Go(true); }
void CViewMarks::GoToPrevious() { Go(false); }

void CViewMarks::Go(bool forward)
{
    CFrameworkLockGuard lock;
    if (m_Marks.empty()) {
        m_Screen.ShowMessage(TMessage::Told(TMessage::kInfoImage, kNoMarks));
        return;
    }
    const TSelection& selection = m_Document.Selection();
    bool wrapped = false;
    TPosition target = -1;
    if (forward) {
        // After the line the selection starts in; from the file's start without a selection.
        auto next = selection.Exists() ? m_Marks.upper_bound(selection.from) : m_Marks.begin();
        if (next == m_Marks.end()) {
            next = m_Marks.begin();
            // Wrapping without a selection is not reported, since starting from the first mark is
            // then the expected result.
            wrapped = selection.Exists();
        }
        target = next->first;
    } else {
        File::CLineFile file;
        // The line start is needed because selection.from may lie inside a marked line. With marks
        // at 0, 100 and 200 and the selection inside the line at 100, lower_bound gives 100 and
        // prev gives 0.
        const TPosition lineStart =
            selection.Exists() && OpenFile(file) ? file.LineStartAtOrBefore(selection.from) : -1;
        // Without a selection, or when the file cannot be opened, the search starts from the end
        // and lands on the last mark without a wrap message.
        auto previous = lineStart >= 0 ? m_Marks.lower_bound(lineStart) : m_Marks.end();
        // No mark lies before the line, so it goes to the last mark and reports the wrap.
        if (previous == m_Marks.begin()) {
            previous = m_Marks.end();
            wrapped = true;
        }
        target = std::prev(previous)->first;
    }
    GoTo(target);
    if (wrapped)
        m_Screen.ShowMessage(TMessage::Told(TMessage::kInfoImage, forward ? kWrappedToFirst : kWrappedToLast));
}

void CViewMarks::GoTo(TPosition lineStart)
{
    CFrameworkLockGuard lock;
    File::CLineFile file;
    // If the file cannot be read, the selection collapses to the line's start.
    TPosition end = lineStart;
    if (OpenFile(file)) {
        file.Seek(lineStart, File::ESeek::eBegin);
        if (file.SkipLine())
            end = file.Tell();
    }
    // Following is turned off so that the view stays on the mark.
    m_Document.SetFollowing(false);
    m_Document.ShowPosition(lineStart);
    m_Document.Select(lineStart, end, true);
    m_Screen.GiveFocus();
}

// ============================================================================ what is marked

bool CViewMarks::HasAny() const
{
    CFrameworkLockGuard lock;
    return !m_Marks.empty();
}

bool CViewMarks::IsMarked(TPosition lineStart) const
{
    CFrameworkLockGuard lock;
    return m_Marks.count(lineStart) > 0;
}

std::vector<TPosition> CViewMarks::Positions() const
{
    CFrameworkLockGuard lock;
    std::vector<TPosition> positions;
    // Positions come out in the container's iteration order.
    positions.reserve(m_Marks.size());
    for (const auto& mark : m_Marks)
        positions.push_back(mark.first);
    return positions;
}

std::vector<CViewMarks::TListedMark> CViewMarks::List() const
{
    CFrameworkLockGuard lock;
    std::vector<TListedMark> list;
    File::CLineFile file;
    const bool readable = OpenFile(file);
    for (const auto& mark : m_Marks) {
        // The text stays empty when the file cannot be read or the line cannot be read.
        TListedMark listed{mark.first, {}};
        std::wstring text;
        file.Seek(mark.first, File::ESeek::eBegin);
        if (readable && file.ReadLine(text, nullptr, kListedChars))
            listed.text = File::VisibleText(text);
        list.push_back(std::move(listed));
    }
    return list;
}

bool CViewMarks::MarkedLinesText(std::string& text, std::wstring& why) const
{
    CFrameworkLockGuard lock;
    text.clear();
    File::CLineFile file;
    if (!OpenFile(file)) {
        why = L"Cannot read " + m_strPath + L".";
        return false;
    }
    const File::ETextEncoding encoding = m_Document.Encoding();
    std::string bytes;
    for (const auto& mark : m_Marks) {
        file.Seek(mark.first, File::ESeek::eBegin);
        bytes.clear();
        bool lineEnded = false;
        // Reads the line in pieces of up to 1 << 20 bytes until its end, so a long line is copied
        // whole.
        while (!lineEnded && file.ReadLinePiece(bytes, std::size_t(1) << 20, lineEnded)) {
        }
        const std::size_t start = text.size();
        // Reserves three output bytes per input byte, then trims the buffer to what the encoder
        // wrote.
        text.resize(start + 3 * bytes.size());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const File::TFileTextStep step =
            File::IsUtf16(encoding)
                ? File::EncodeUtf16FileTextUtf8(p, bytes.size(), text.data() + start, false,
                                                encoding == File::ETextEncoding::eUtf16Be)
                : File::EncodeFileTextUtf8(p, bytes.size(), text.data() + start, false);
        text.resize(start + step.written);
        // Every line ends with LF, whatever line end the file uses.
        text.push_back('\n');
    }
    return true;
}

// ============================================================================ keeping them

void CViewMarks::Store()
{
    // With no path there is nowhere to store the marks, so nothing is written.
    if (!m_strPath.empty())
        MarkStore::Write(m_Settings, m_strPath, m_Marks);
}

void CViewMarks::Changed()
{
    // Callers use this after the marks change so that the marks are repainted and the command
    // states follow.
    m_Screen.Repaint();
    m_Screen.CommandStatesMayHaveChanged();
}
