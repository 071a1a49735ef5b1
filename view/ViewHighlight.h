#pragma once
// Highlighting: texts the user marks in colour on every line of the screen. "Highlight Text"
// appends the search text (lower-cased A to Z, without CR or LF at its ends) to the view's list,
// "Clear All Highlighting" empties it; the painter asks MarkLine for each line it draws, before
// any text, and later highlights paint over earlier ones. The list is never saved and survives
// opening another file. Every entry point runs under the framework lock.

#include "Drawing.h"

#include <string>

class CUlkaView;

class CViewHighlight {
public:
    static constexpr int kCommandClearAll = 32794;
    static constexpr int kCommandHighlightText = 32795;  // Ctrl+Alt+H
    // Marks reach this far around the marked characters, with corners of this ellipse.
    static constexpr int kMarkOverhang = 4;
    static constexpr int kMarkCorner = 12;

    static void HighlightText(CUlkaView& view);
    static void ClearAll(CUlkaView& view);
    // With the focus in the find box: the box holds text; otherwise a selection exists that is
    // neither whole-line nor spans lines.
    static bool CanHighlightText(CUlkaView& view);
    static bool CanClearAll(CUlkaView& view);

    static bool HandlesCommand(int id) { return id == kCommandClearAll || id == kCommandHighlightText; }
    static bool IsCommandEnabled(CUlkaView& view, int id);
    // False for any other id.
    static bool OnCommand(CUlkaView& view, int id);

    // Draws the marks of every occurrence (overlapping ones too) of every highlight in one line:
    // x0 is the x of the line's first character, top and bottom its row's edges. Only the part of the
    // line whose marks can reach into the client width is searched and drawn, so a line of any
    // length costs no more than its visible part.
    static void MarkLine(CUlkaView& view, IDrawing& drawing, const std::wstring& lineText, int x0,
                         int top, int bottom);
};
