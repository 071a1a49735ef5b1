#pragma once
// Highlighting: texts the user marks in colour on every line of the screen. "Highlight Text"
// appends the search text (lower-cased A to Z, without CR or LF at its ends) to the list, "Clear
// All Highlighting" empties it; the painter marks every occurrence on the screen, its case folded
// by the file's rule (PatternText.h), under all text,
// later highlights over earlier ones, in seven colours taken in turn. The list is never saved
// and survives opening another file. Every entry point runs under the framework lock.

#include "CommandIds.h"
#include "LineText.h"
#include "ViewPainter.h"

#include <optional>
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
    // The texts with their colours, as the painter marks them: MarkTextsOf in the document's
    // encoding, valid until the texts or the encoding change.
    std::vector<TScreenHighlight> Marks() const;
    // Texts as they are looked for in a file of the encoding: each folded and in slot form
    // (PatternText.h), to be found in a line's slot text folded the same way.
    static std::vector<std::wstring> MarkTextsOf(const std::vector<std::wstring>& texts,
                                                 File::ETextEncoding encoding);

private:
    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    std::vector<std::wstring> m_Texts;
    // MarkTextsOf(m_Texts) in m_MarkEncoding, made again when either changes; the marks point
    // into it.
    mutable std::vector<std::wstring> m_MarkTexts;
    mutable std::optional<File::ETextEncoding> m_MarkEncoding;  // none: to be made
};
