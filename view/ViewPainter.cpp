/*
 * Paints one screen from a snapshot: the margin with its line bars and byte positions, then every
 * row's highlight marks, then every row's text with the selection. Paint returns the margin width
 * the positions need, and when that differs from the snapshot's it stops before any text, so the
 * caller can paint again with the new width. Each row is laid out in columns once, and every later
 * step maps a slot to x as x0 + charWidth * ColumnOf(slot). Each step also skips the slots whose
 * cells cannot reach the client area, so a long line costs about as much as its visible part.
 */
#include "ViewPainter.h"

#include "CaseFold.h"
#include "LineText.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace {

// The most characters one DrawText call takes, in plain chunks and in DrawCells' runs;
// DrawTextRange also skips chunks of this length that lie left of the window.
constexpr int kChunkLength = 500;

std::wstring FormatPosition(File::TPosition position)
{
    char buffer[32];
    // The position is printed as an unsigned 64-bit number; its ASCII digits widen one to one into
    // the wide string.
    std::snprintf(buffer, sizeof buffer, "%" PRIu64, uint64_t(position));
    return std::wstring(buffer, buffer + std::char_traits<char>::length(buffer));
}

}  // namespace

CViewPainter::CViewPainter(IDrawing& drawing, const TScreenSnapshot& screen)
    : m_Drawing(drawing), m_Screen(screen)
{
}

int CViewPainter::Paint()
{
    const TScreenSnapshot& screen = m_Screen;
    m_Drawing.SelectFont(screen.font);
    const TRect client{0, 0, screen.client.cx, screen.client.cy};
    // The margin takes the scroll bar's colour and the text area the window's, so the whole client
    // area is covered before anything is drawn on it.
    m_Drawing.FillRect(TRect{client.left, client.top, screen.marginWidth, client.bottom},
                       m_Drawing.SystemColor(ESysColor::eScrollBar));
    m_Drawing.FillRect(TRect{screen.marginWidth, client.top, client.right, client.bottom},
                       m_Drawing.SystemColor(ESysColor::eWindow));
    PaintLineMarks();

    if (screen.showFilePositions) {
        // The line bars and positions are already drawn when this returns early; only the text
        // waits for the repaint.
        const int wanted = PaintPositions();
        if (wanted != screen.marginWidth)
            return wanted;
    }

    // Text scrolled off to the left is clipped here, so it never paints over the margin.
    m_Drawing.SetClip(TRect{screen.marginWidth, client.top, client.right, client.bottom});
    // The 4 pixels leave a gap after the margin, and the horizontal offset moves column 0 left:
    // with margin 60 and offset 100, x0 = -36.
    const int x0 = screen.marginWidth - screen.horizontalOffset + 4;
    // Every mark of the screen lies under the text of every row.
    // Each row is laid out in columns once, and only as far as the client area's right edge.
    const int64_t lastColumn = (int64_t(client.right) - x0) / std::max(1, screen.charWidth) + 2;
    std::vector<CTextColumns> columns;
    columns.reserve(screen.rows.size());
    for (const TScreenRow& row : screen.rows)
        columns.emplace_back(row.text, screen.tabWidth, lastColumn, row.oneColumnSlots);
    if (!screen.highlights.empty())
        for (std::size_t i = screen.rows.size(); i-- > 0;)
            MarkLine(screen.rows[i], columns[i], x0);
    for (std::size_t i = screen.rows.size(); i-- > 0;)
        PaintLine(screen.rows[i], columns[i], x0);
    m_Drawing.ClearClip();
    return screen.marginWidth;
}

void CViewPainter::PaintLineMarks()
{
    for (const TScreenRow& row : m_Screen.rows)
        if (row.marked)
            m_Drawing.FillRect(TRect{0, row.rect.top + 1, kLineMarkWidth, row.rect.bottom - 1}, kLineMarkColor);
}

int CViewPainter::PaintPositions()
{
    int widest = 0;
    m_Drawing.SetTextColor(kPositionTextColor);
    for (auto row = m_Screen.rows.rbegin(); row != m_Screen.rows.rend(); ++row) {
        const std::wstring text = FormatPosition(row->start);
        // The 8 pixels are the 4 before the text plus 4 after it; with no rows the function
        // returns 0.
        widest = std::max(widest, m_Drawing.MeasureText(text).cx + 8);
        m_Drawing.DrawText(text, TRect{4, row->rect.top, m_Screen.marginWidth, row->rect.bottom});
    }
    return widest;
}

void CViewPainter::MarkLine(const TScreenRow& row, const CTextColumns& columns, int x0)
{
    const int64_t w = m_Screen.charWidth;
    const int clientWidth = m_Screen.client.cx;
    const int64_t clientRight = clientWidth;
    const int64_t length = int64_t(row.text.size());
    const int top = row.rect.top;
    const int bottom = row.rect.bottom;
    // Only the characters whose marks can reach into the client area are looked at (case-folded
    // once per highlight): an occurrence that starts at or after lastStart begins right of the
    // client area.
    const int64_t firstSlot = int64_t(columns.SlotAt((-int64_t(x0) - kMarkOverhang) / w - 1));
    const int64_t lastStart =
        std::min<int64_t>(int64_t(columns.SlotAt((clientRight - x0 + kMarkOverhang) / w + 1)) + 1, length + 1);
    // The expressions' matches, found for all of them in one go, in the set's order.
    m_RegexMarks.clear();
    // The matches are found for the row once and shared by every expression highlight in the loop
    // below.
    if (m_Screen.regexMatcher) {
        try {
            m_Screen.regexMatcher->Matches(row.text, std::size_t(std::max<int64_t>(0, firstSlot)),
                                           std::size_t(std::max<int64_t>(0, lastStart)), m_RegexMarks);
        } catch (const std::exception&) {
            // Vectorscan failed or memory ran out (PCRE2 giving up is told by the highlights):
            // the row goes without the expressions' marks rather than without its text.
            m_RegexMarks.clear();
        }
    }
    for (const TScreenHighlight& highlight : m_Screen.highlights) {
        if (highlight.regexIndex >= 0) {
            for (const File::TRegexMark& mark : m_RegexMarks)
                if (mark.index == std::size_t(highlight.regexIndex))
                    DrawMark(columns, x0, top, bottom, mark.from, mark.to, highlight.color);
            continue;
        }
        const int64_t L = int64_t(highlight.text.size());
        // The window is widened by the highlight's length on both sides, so an occurrence that
        // straddles firstSlot or lastStart is still found whole.
        const int64_t from = std::max<int64_t>(0, firstSlot - L);
        const int64_t to = std::min(length, lastStart + L);
        if (from > to)
            continue;
        std::wstring window(row.text.substr(size_t(from), size_t(to - from)));
        // Only the window is case-folded; highlight.text is already folded (see TScreenHighlight).
        File::FoldCaseInPlace(window);
        for (std::size_t s = 0; s <= window.size();) {
            const std::size_t found = window.find(highlight.text, s);
            if (found == std::wstring::npos)
                break;
            const std::size_t p = std::size_t(from) + found;
            if (x0 + w * columns.ColumnOf(p) - kMarkOverhang >= clientRight)
                break;
            DrawMark(columns, x0, top, bottom, p, p + std::size_t(L), highlight.color);
            // The next search starts one slot later, not after the match, so overlapping
            // occurrences are each marked.
            s = found + 1;
        }
    }
}

void CViewPainter::DrawMark(const CTextColumns& columns, int x0, int top, int bottom, std::size_t from,
                            std::size_t to, TColor color)
{
    const int64_t w = m_Screen.charWidth;
    const int clientWidth = m_Screen.client.cx;
    const int64_t left = x0 + w * columns.ColumnOf(from) - kMarkOverhang;
    const int64_t right = x0 + w * columns.ColumnOf(to) + kMarkOverhang;
    // A mark wholly left of x 0 or at or beyond the client's right edge draws nothing.
    if (left >= clientWidth || right <= 0)
        return;
    const TRect mark{EdgeX(left, clientWidth), top - kMarkOverhang, EdgeX(right, clientWidth), bottom + kMarkOverhang};
    m_Drawing.FillRoundRect(mark, kMarkCorner, kMarkCorner, color);
}

void CViewPainter::PaintLine(const TScreenRow& row, const CTextColumns& columns, int x0)
{
    const std::wstring_view text = row.text;
    const int top = row.rect.top;
    const int bottom = row.rect.bottom;
    // Lines the filters reject are drawn in the fixed grey instead of the system text colour.
    const TColor normal = row.accepted ? m_Drawing.SystemColor(ESysColor::eWindowText) : kRejectedTextColor;
    m_Drawing.SetTextColor(normal);
    if (m_Screen.selectionFrom == -1) {
        DrawTextRange(text, columns, 0, text.size(), x0, top, bottom);
        return;
    }
    const File::TPosition lo = m_Screen.selectionFrom;
    const File::TPosition hi = m_Screen.selectionTo;
    const File::TPosition s = row.start;
    const File::TPosition e = row.end;
    const int clientRight = m_Screen.client.cx;
    const TColor highlight = m_Drawing.SystemColor(ESysColor::eHighlight);
    const TColor highlightText = m_Drawing.SystemColor(ESysColor::eHighlightText);

    if (m_Screen.wholeLines) {
        // In whole-line mode a row is selected when its start lies in [lo, hi); the fill begins 4
        // pixels left of x0, the gap after the margin.
        if (lo <= s && s < hi) {
            m_Drawing.FillRect(TRect{x0 - 4, top, clientRight, bottom}, highlight);
            m_Drawing.SetTextColor(highlightText);
            DrawTextRange(text, columns, 0, text.size(), x0, top, bottom);
            m_Drawing.SetTextColor(normal);
        } else {
            DrawTextRange(text, columns, 0, text.size(), x0, top, bottom);
        }
        return;
    }

    // Segments one after the other, each a range of slots of the held text: no part of a line is
    // copied or measured whole.
    const int64_t length = int64_t(text.size());
    const int64_t w = m_Screen.charWidth;
    // The segment is clamped to [0, length], so a selection that reaches beyond the held text only
    // colours what is held; an empty segment draws nothing.
    auto segment = [&](int64_t from, int64_t to, bool selected) {
        from = std::clamp<int64_t>(from, 0, length);
        to = std::clamp<int64_t>(to, from, length);
        if (from == to)
            return;
        if (selected) {
            const int64_t left = x0 + w * columns.ColumnOf(std::size_t(from));
            const int64_t right = x0 + w * columns.ColumnOf(std::size_t(to));
            m_Drawing.FillRect(TRect{EdgeX(left, clientRight), top, EdgeX(right, clientRight), bottom}, highlight);
            m_Drawing.SetTextColor(highlightText);
            DrawTextRange(text, columns, size_t(from), size_t(to), x0, top, bottom);
            m_Drawing.SetTextColor(normal);
        } else {
            DrawTextRange(text, columns, size_t(from), size_t(to), x0, top, bottom);
        }
    };
    // Slots are bytes from the line's start.
    if (s <= lo && hi <= e) {
        segment(0, lo - s, false);
        segment(lo - s, hi - s, true);
        segment(hi - s, length, false);
    } else if (s <= lo && hi > e) {
        segment(0, lo - s, false);
        segment(lo - s, length, true);
    } else if (s > lo && hi <= e) {
        segment(0, hi - s, true);
        segment(hi - s, length, false);
    } else {
        // Only reached when the selection starts before the row and ends after the row's end, so
        // the whole row is selected.
        segment(0, length, true);
    }
}

void CViewPainter::DrawTextRange(std::wstring_view text, const CTextColumns& columns, std::size_t from,
                                 std::size_t to, int64_t x0, int top, int bottom)
{
    const int64_t w = m_Screen.charWidth;
    const int clientWidth = m_Screen.client.cx;
    const int64_t clientRight = clientWidth;
    to = std::min(to, text.size());
    if (from >= to)
        return;
    // A plain row takes one column per slot, so x follows from the slot index without asking the
    // columns.
    if (columns.IsPlain()) {
        int64_t x = x0 + int64_t(from) * w;
        // Whole chunks left of the window are stepped over in one step.
        if (x < 0) {
            const int64_t chunkWidth = kChunkLength * w;
            // The skip never passes `to`, because it counts only whole chunks inside the range.
            // With x -9000 and width 8 (4000 pixels per chunk), two chunks are stepped over if the
            // range holds them.
            const int64_t skipped = std::min<int64_t>((-x) / chunkWidth, int64_t(to - from) / kChunkLength);
            from += std::size_t(skipped) * kChunkLength;
            x += skipped * chunkWidth;
        }
        // The loop ends once a chunk starts at or beyond the right edge.
        for (std::size_t k = from; k < to && x < clientRight; k += kChunkLength) {
            const std::size_t length = std::min<std::size_t>(kChunkLength, to - k);
            const int64_t right = x + int64_t(length) * w;
            if (right > 0)
                m_Drawing.DrawText(std::wstring(text.substr(k, length)),
                                   TRect{EdgeX(x, clientWidth), top, EdgeX(right, clientWidth), bottom});
            x = right;
        }
        return;
    }
    // The slots whose cells lie wholly left or right of the client area are stepped over.
    from = std::max(from, columns.SlotAt((-x0) / w));
    // The +1 and +1 keep the slot whose cell straddles the right edge.
    to = std::min(to, columns.SlotAt((clientRight - x0) / w + 1) + 1);
    if (from >= to)
        return;
    DrawCells(text, columns, from, to, x0, top, bottom);
}

void CViewPainter::DrawCells(std::wstring_view text, const CTextColumns& columns, std::size_t from,
                             std::size_t to, int64_t x0, int top, int bottom)
{
    const int clientWidth = m_Screen.client.cx;
    const int64_t w = m_Screen.charWidth;
    const auto draw = [&](std::size_t first, std::size_t end, const std::wstring& glyphs) {
        const int64_t left = x0 + w * columns.ColumnOf(first);
        const int64_t right = x0 + w * columns.ColumnOf(end);
        m_Drawing.DrawText(glyphs, TRect{EdgeX(left, clientWidth), top, EdgeX(right, clientWidth), bottom});
    };
    const auto inRun = [](wchar_t c) { return IsPlainCharacter(c); };
    // A zero-width character (a combining mark) is drawn with the character before it.
    const auto combines = [&](wchar_t c) {
        // A combining character is one that is not a following byte, a tab or a plain character,
        // and whose column width is 0.
        return !File::IsFollowingByte(c) && c != L'\t' && !inRun(c) && CharColumns(c) == 0;
    };
    std::size_t i = from;
    while (i < to) {
        const wchar_t c = text[i];
        // Tabs and following bytes draw no glyph of their own; a tab's cells stay blank.
        if (c == L'\t' || File::IsFollowingByte(c)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        std::wstring glyphs(1, c);
        if (inRun(c)) {
            // A run of plain characters is capped at kChunkLength, like the plain path's chunks.
            while (end < to && inRun(text[end]) && end - i < std::size_t(kChunkLength))
                glyphs.push_back(text[end++]);
            // The run's last letter goes with the mark that follows it.
            if (end < to && end - i > 1 && combines(text[end])) {
                // The run's last letter is left for the next pass, where it is drawn with its
                // mark. A run of one keeps its letter, because the single-character branch below
                // already takes in the marks that follow it.
                --end;
                glyphs.pop_back();
            }
        }
        if (end == i + 1) {
            // The character's following bytes and the zero-width characters after it share its cells.
            for (; end < to; ++end) {
                const wchar_t next = text[end];
                if (File::IsFollowingByte(next))
                    continue;
                if (!combines(next))
                    break;
                glyphs.push_back(next);
            }
        }
        // The glyphs fill the cells from ColumnOf(i) to ColumnOf(end), so a fallback glyph of
        // another width stays inside them.
        draw(i, end, glyphs);
        i = end;
    }
}
