#pragma once
// Paints one screen of the text view from a snapshot of what it shows: the margin with the lines'
// byte positions and the marked lines' bars, the highlight marks, and the line texts with the selection. It knows nothing of
// the view that composed the screen and changes nothing but the drawing surface; what the view has
// to act on afterwards (a margin width that no longer fits) comes back as the result.

#include "Drawing.h"
#include "Geometry.h"
#include "LineFile.h"
#include "RegexLineMatches.h"
#include "TextColumns.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A held line as the screen shows it. The text is the view's held text (at most
// File::kLineHeadChars characters and the mark); it is borrowed, so the snapshot is painted while
// the lines it was taken from stay as they are.
struct TScreenRow {
    std::wstring_view text;
    File::TPosition start = 0;
    File::TPosition end = 0;
    TRect rect;            // the whole row across the client area
    bool accepted = true;  // the filters' verdict; a rejected line is drawn in grey
    std::size_t oneColumnSlots = 0;  // leading slots known to take one column each
    bool marked = false;   // the user marked the line: a bar in the margin says so
};

// A highlight text, folded and in slot form as a line's slot text holds it once folded
// (CViewHighlight::MarkTextsOf), or a regular expression by its index in the snapshot's
// regexMatcher set, with the colour of its marks.
struct TScreenHighlight {
    std::wstring_view text;
    TColor color = 0;
    int regexIndex = -1;  // -1: a plain text
};

// Everything one paint needs, taken under the framework lock.
struct TScreenSnapshot {
    TSize client;
    TFont font;
    int charWidth = 1;         // the font is fixed-pitch: every column is this wide
    int tabWidth = kDefaultTabWidth;
    int marginWidth = 0;
    int horizontalOffset = 0;  // pixels of the lines scrolled off the left of the text area
    bool showFilePositions = false;
    std::vector<TScreenRow> rows;  // top to bottom
    // The selection in file order, [from, to); from == -1: none. With wholeLines every line that
    // starts inside it is selected as a whole row.
    File::TPosition selectionFrom = -1;
    File::TPosition selectionTo = -1;
    bool wholeLines = false;
    std::vector<TScreenHighlight> highlights;  // later ones are drawn over earlier ones
    // Finds the expressions' matches in the visible part of a row; null when no highlight is an
    // expression. Borrowed, and used by one paint at a time.
    File::CRegexLineMatcher* regexMatcher = nullptr;
};

class CViewPainter {
public:
    // Marks reach this far around the marked characters, with corners of this ellipse; a line's
    // repaint reaches as far into the rows around it.
    static constexpr int kMarkOverhang = 4;
    static constexpr int kMarkCorner = 12;
    static constexpr TColor kRejectedTextColor = Rgb(192, 192, 192);
    static constexpr TColor kPositionTextColor = Rgb(0, 0, 0);
    // A marked line's bar at the margin's left edge, under its position text.
    static constexpr TColor kLineMarkColor = Rgb(30, 110, 220);
    static constexpr int kLineMarkWidth = 3;

    CViewPainter(IDrawing& drawing, const TScreenSnapshot& screen);

    // Paints the screen and returns the margin width it needs. With the file positions shown that
    // is the widest position plus 8 (0 without rows); when it differs from the snapshot's the
    // paint ends after the margin, drawing no line text, for the view to paint again with it.
    int Paint();

private:
    // Returns the margin width the positions need.
    int PaintPositions();
    void PaintLineMarks();
    // Draws one line's highlight marks, before any text of the screen: x0 is the x of the line's
    // first character. Only the part of the line whose marks can reach into the client width is
    // searched and drawn, so a line of any length costs no more than its visible part.
    void MarkLine(const TScreenRow& row, const CTextColumns& columns, int x0);
    // Draws the mark of slots [from, to) of a row.
    void DrawMark(const CTextColumns& columns, int x0, int top, int bottom, std::size_t from, std::size_t to,
                  TColor color);
    void PaintLine(const TScreenRow& row, const CTextColumns& columns, int x0);
    // Draws the characters of slots [from, to) of text, each in the cells its columns give, x0
    // being the x of column 0. Only the slots whose cells reach into the client width are touched.
    void DrawTextRange(std::wstring_view text, const CTextColumns& columns, std::size_t from, std::size_t to,
                       int64_t x0, int top, int bottom);
    // Draws text whose first column is at x: printable ASCII in runs of one call, any other
    // character alone in its cells (with the zero-width ones after it), so that a glyph from a
    // fallback font of another width never moves the rest of the line.
    void DrawCells(std::wstring_view text, const CTextColumns& columns, std::size_t from, std::size_t to,
                   int64_t x0, int top, int bottom);

    IDrawing& m_Drawing;
    const TScreenSnapshot& m_Screen;
    std::vector<File::TRegexMark> m_RegexMarks;  // one row's, kept to spare allocations
};
