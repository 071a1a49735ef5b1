/*
 * Moves the selection by whole lines from the keyboard. Extend takes the anchor and caret lines
 * from the selection, or from the screen when there is none. It steps the caret with NextLine and
 * PreviousLine, scrolls it into view with BringIntoView, then selects from the anchor to it. Lines
 * come from the document's held lines where possible; otherwise LineAt reads them from a local
 * CLineFile, opened only on the first such read, and Dropped asks the filters about them. The file
 * object lives for one Extend call.
 */
#include "ViewKeySelection.h"

#include "FrameworkLock.h"
#include "ViewDocument.h"
#include "ViewScreen.h"

#include <algorithm>

using File::TPosition;

CViewKeySelection::CViewKeySelection(CViewDocument& document, IViewScreen& screen)
    : m_Document(document), m_Screen(screen)
{
}

CViewKeySelection::TLine CViewKeySelection::LineAt(File::CLineFile& file, TPosition position) const
{
    const File::CLineArray& lines = m_Document.Lines();
    // A line the screen holds needs no file access.
    const int index = lines.IndexOf(position);
    if (index >= 0)
        return {lines[index]->start, lines[index]->end};
    // Opened at the first line the screen does not hold: most moves never read the file.
    if (position < 0 || (!file.IsOpen() && !file.Open(m_Document.FileName())))
        return {};
    TLine line;
    // The line runs from the start at or before position to the offset after SkipLine. A failed
    // seek start or skip yields no line.
    line.start = file.LineStartAtOrBefore(position);
    file.Seek(line.start, File::ESeek::eBegin);
    if (line.start < 0 || !file.SkipLine())
        return {};
    line.end = file.Tell();
    return line;
}

bool CViewKeySelection::Dropped(File::CLineFile& file, const TLine& line) const
{
    // Only Hide and Block drop lines: with filters off or in Blur mode every line counts.
    if (!m_Document.FiltersEnabled() || m_Document.FilterMode() == CViewDocument::eBlur)
        return false;
    std::wstring text;
    // The filters judge the text the screen would hold.
    file.SetEncoding(m_Document.Encoding());
    file.Seek(line.start, File::ESeek::eBegin);
    // A line that cannot be read counts as kept.
    return file.ReadLine(text) && !m_Document.AcceptLine(CViewDocument::HeldText(text));
}

CViewKeySelection::TLine CViewKeySelection::NextLine(File::CLineFile& file, const TLine& line) const
{
    TLine next = line;
    // Up to kMaxDroppedLines + 1 file lines are tried. After that the last dropped line is
    // returned and the move stops on it.
    for (int dropped = 0; dropped <= kMaxDroppedLines; ++dropped) {
        const File::CLineArray& lines = m_Document.Lines();
        // Held lines follow each other on the screen even where Hide dropped lines between them.
        const int index = lines.IndexOf(next.start);
        // The next held line is taken directly, since the screen already skips the lines Hide
        // drops.
        if (index >= 0 && index + 1 < lines.GetCount())
            return {lines[index + 1]->start, lines[index + 1]->end};
        // At or past the known file size there is no next line.
        if (next.end < 0 || next.end >= m_Document.KnownFileSize())
            return {};
        next = LineAt(file, next.end);
        // Returned when missing, held by the screen or kept by the filters; a dropped line becomes
        // the start of the next try.
        if (!next.Exists() || lines.IndexOf(next.start) >= 0 || !Dropped(file, next))
            return next;
    }
    return next;
}

CViewKeySelection::TLine CViewKeySelection::PreviousLine(File::CLineFile& file, const TLine& line) const
{
    TLine previous = line;
    for (int dropped = 0; dropped <= kMaxDroppedLines; ++dropped) {
        const File::CLineArray& lines = m_Document.Lines();
        const int index = lines.IndexOf(previous.start);
        // Index 0 falls through, so the line before the first held one comes from the file.
        if (index > 0)
            return {lines[index - 1]->start, lines[index - 1]->end};
        if (previous.start <= 0)
            return {};
        // start - 1 is the last byte of the line before.
        previous = LineAt(file, previous.start - 1);
        if (!previous.Exists() || lines.IndexOf(previous.start) >= 0 || !Dropped(file, previous))
            return previous;
    }
    return previous;
}

bool CViewKeySelection::WhollyShown(const TLine& line) const
{
    const int index = m_Document.Lines().IndexOf(line.start);
    if (index < 0)
        return false;
    const TRect rect = m_Screen.GetLineRect(index);
    // Wholly shown means the row's top is at or below 0 and its bottom within the client height.
    return rect.top >= 0 && rect.bottom <= m_Screen.ClientSize().cy;
}

void CViewKeySelection::BringIntoView(const TLine& line, EMove move)
{
    if (WhollyShown(line))
        return;
    const File::CLineArray& lines = m_Document.Lines();
    const int index = lines.IndexOf(line.start);
    // A held line partly shown is cut off at the top or at the bottom.
    const bool below = index >= 0 ? m_Screen.GetLineRect(index).top >= 0
                                  : !lines.IsEmpty() && line.start >= lines.LastLineEnd();
    switch (move) {
    case EMove::eFileStart:
        m_Document.GoToTop();
        return;
    case EMove::eFileEnd:
        m_Document.GoToEnd();
        return;
    case EMove::ePageDown:
    case EMove::ePageUp:
        if (below)
            m_Document.PageDown();
        else
            m_Document.PageUp();
        return;
    case EMove::eLineDown:
    case EMove::eLineUp:
        // The line next to the screen comes with one step; a line further away (the selection
        // was scrolled off) is shown where a search shows its hit.
        if (below && (index >= 0 || line.start == lines.LastLineEnd()))
            m_Document.LineDown();
        else if (!below && !lines.IsEmpty() && (index >= 0 || line.end == lines.FirstLineStart()))
            m_Document.LineUp();
        else
            m_Document.ShowPosition(line.start);
        return;
    }
}

void CViewKeySelection::Extend(EMove move)
{
    CFrameworkLockGuard lock;
    if (m_Document.FileName().empty())
        return;
    File::CLineFile file;

    const TSelection& selection = m_Document.Selection();
    TLine anchor;
    TLine caret;
    if (selection.Exists()) {
        // Example: from 100 to 250, forward: the anchor is the line holding byte 100, the caret
        // the line holding byte 249. Backwards swaps them.
        const TPosition last = std::max(selection.from, selection.to - 1);
        anchor = LineAt(file, selection.backwards ? last : selection.from);
        caret = LineAt(file, selection.backwards ? selection.from : last);
    } else {
        // The first wholly shown line, or the last one for the moves upwards.
        const File::CLineArray& lines = m_Document.Lines();
        // Moves upwards start from the bottom wholly shown line, searching held lines from the
        // last.
        const bool up = move == EMove::eLineUp || move == EMove::ePageUp || move == EMove::eFileStart;
        for (int i = 0; i < lines.GetCount(); ++i) {
            const int index = up ? lines.GetCount() - 1 - i : i;
            const TLine held{lines[index]->start, lines[index]->end};
            if (WhollyShown(held)) {
                anchor = held;
                break;
            }
        }
        caret = anchor;
    }
    if (!anchor.Exists() || !caret.Exists())
        return;

    const bool startedWithout = !selection.Exists();
    TLine moved = caret;
    const auto step = [&](bool down) {
        const TLine next = down ? NextLine(file, moved) : PreviousLine(file, moved);
        if (next.Exists())
            moved = next;
        return next.Exists();
    };
    switch (move) {
    case EMove::eLineDown:
        // Without a selection, a line move only selects its starting line.
        if (!startedWithout)
            step(true);
        break;
    case EMove::eLineUp:
        if (!startedWithout)
            step(false);
        break;
    case EMove::ePageDown:
    case EMove::ePageUp:
        // Example: 30 screen lines give up to 29 steps, stopping early where no line follows.
        for (int n = m_Screen.GetScreenLines() - 1; n > 0 && step(move == EMove::ePageDown);)
            --n;
        break;
    case EMove::eFileStart:
        moved = LineAt(file, 0);
        break;
    case EMove::eFileEnd: {
        const TPosition size = m_Document.KnownFileSize();
        // For an empty file, moved stays the caret line.
        if (size > 0)
            moved = LineAt(file, size - 1);
        break;
    }
    }
    if (!moved.Exists())
        return;

    // Scrolls first, then selects. With the moved line above the anchor, the selection runs from
    // the anchor's end to the moved line's start. Example: anchor 100-150, moved 40-100 gives
    // Select(150, 40).
    BringIntoView(moved, move);
    // After the scroll: a selection ends following, which the move to the end switched on.
    if (moved.start >= anchor.start)
        m_Document.Select(anchor.start, moved.end, true);
    else
        m_Document.Select(anchor.end, moved.start, true);
}

void CViewKeySelection::SelectAll()
{
    CFrameworkLockGuard lock;
    const TPosition size = m_Document.KnownFileSize();
    // Nothing for no file name or an empty file; otherwise the bytes 0 to size.
    if (m_Document.FileName().empty() || size <= 0)
        return;
    m_Document.Select(0, size, true);
}
