#pragma once
// Highlighting: texts the user marks in colour on every line of the screen. "Highlight Text"
// appends the search text (lower-cased A to Z, without CR or LF at its ends) to the list, "Clear
// All Highlighting" empties it; the painter marks every occurrence on the screen under all text,
// later highlights over earlier ones, in seven colours taken in turn. The list is never saved
// and survives opening another file. Every entry point runs under the framework lock.

#include "CommandIds.h"
#include "ViewPainter.h"

#include <string>
#include <vector>

class CViewDocument;
class CViewSearch;
class IViewScreen;

class CViewHighlight {
public:
    static constexpr int kCommandClearAll = Ulka::Commands::ID_HIGHLIGHT_CLEAR_ALL;
    static constexpr int kCommandHighlightText = Ulka::Commands::ID_HIGHLIGHT_TEXT;  // Ctrl+Alt+H

    CViewHighlight(CViewDocument& document, IViewScreen& screen, CViewSearch& search);

    void HighlightText();
    void ClearAll();
    // Appends a text as it is given (already lower-cased) and repaints.
    void Add(std::wstring text);
    // With the focus in the find box: the box holds text; otherwise a selection exists that is
    // neither whole-line nor spans lines.
    bool CanHighlightText() const;
    bool CanClearAll() const;
    // The texts in the order added.
    const std::vector<std::wstring>& Texts() const { return m_Texts; }
    // The texts with their colours, as the painter marks them.
    std::vector<TScreenHighlight> Marks() const;

private:
    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    std::vector<std::wstring> m_Texts;
};
