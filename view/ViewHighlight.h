#pragma once
// Highlighting: texts the user marks in colour on every line of the screen. "Highlight Text"
// appends the search text (lower-cased A to Z, without CR or LF at its ends) to the view's list,
// "Clear All Highlighting" empties it; the painter marks every occurrence on the screen under all
// text, later highlights over earlier ones. The list is never saved and survives opening another
// file. Every entry point runs under the framework lock.

#include <string>

class CUlkaView;

class CViewHighlight {
public:
    static constexpr int kCommandClearAll = 32794;
    static constexpr int kCommandHighlightText = 32795;  // Ctrl+Alt+H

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

};
