#pragma once
// Highlighting: texts the user marks in colour on every line of the screen. "Highlight Text"
// appends the search text to the list: a plain text lower-cased A to Z and without CR or LF at
// its ends, or, with the find box's "Regular expression" switch on and the text the box's own, an
// expression as typed (one the engine refuses is said in the message bar and not added). "Clear
// All Highlighting" empties the list. The painter marks every occurrence on the screen, a plain
// text's case folded by the file's rule (PatternText.h), an expression's matches as the find box
// finds them (caseless), under all text, later highlights over earlier ones, in seven colours
// taken in turn. The expressions are compiled for both byte encodings when added, with the
// framework lock released, into one set each, so that painting compiles nothing and asks one
// scan per line for all of them; in UTF-16 files they mark nothing (expressions are not matched
// there). The list is never saved and survives opening another file. Every entry point runs
// under the framework lock unless it says otherwise.

#include "CommandIds.h"
#include "LineText.h"
#include "RegexForms.h"
#include "RegexLineMatches.h"
#include "ViewPainter.h"

#include <array>
#include <memory>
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

    struct THighlight {
        std::wstring text;
        bool regex = false;  // text is a regular expression

        bool operator==(const THighlight&) const = default;
    };

    CViewHighlight(CViewDocument& document, IViewScreen& screen, CViewSearch& search);
    ~CViewHighlight();

    // GUI thread, framework lock not held (an expression compiles without it).
    void HighlightText();
    void ClearAll();
    // Appends a plain text as it is given (already lower-cased) and repaints.
    void Add(std::wstring text);
    // Appends an expression and repaints; false, adding nothing, when the engine refuses it for
    // both byte encodings. Framework lock not held: it compiles without it.
    bool AddRegex(const std::wstring& expression);
    // With the focus in the find box: the box holds text; otherwise a selection exists that is
    // neither whole-line nor spans lines.
    bool CanHighlightText() const;
    bool CanClearAll() const;
    // The highlights in the order added, and their texts alone.
    const std::vector<THighlight>& Entries() const { return m_Highlights; }
    std::vector<std::wstring> Texts() const;
    // The highlights with their colours, as the painter marks them: plain texts as MarkTextsOf
    // makes them in the document's encoding, valid until the list or the encoding change; an
    // expression by its index in RegexMatcher()'s set, left out where it has none.
    std::vector<TScreenHighlight> Marks() const;
    // The matcher of the expressions for the document's encoding, or null when there are none.
    File::CRegexLineMatcher* RegexMatcher() const;
    // After a paint: the sentence for an expression the engine gave up on in a row (PCRE2's
    // match limit), whose marks there were left out; once per change of the list, else empty.
    std::wstring TakeMatchFailure();
    // Texts as they are looked for in a file of the encoding: each folded and in slot form
    // (PatternText.h), to be found in a line's slot text folded the same way.
    // The colour of the highlight at index, as the painter marks it.
    static TColor MarkColor(std::size_t index);
    static std::vector<std::wstring> MarkTextsOf(const std::vector<std::wstring>& texts,
                                                 File::ETextEncoding encoding);

private:
    // The expressions' set for one byte decoding: for each highlight its index in the set (-1:
    // a plain text, or refused in this decoding), and the matcher (null without expressions).
    struct TRegexMarks {
        std::vector<int> setIndex;
        std::unique_ptr<File::CRegexLineMatcher> matcher;
    };
    const TRegexMarks* RegexMarksOf(File::ETextEncoding encoding) const;

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    CViewSearch& m_Search;
    std::vector<THighlight> m_Highlights;
    std::vector<File::TRegexForms> m_Forms;  // one per highlight, all null for a plain text
    std::array<TRegexMarks, File::kRegexEncodings.size()> m_RegexMarks;  // as File::kRegexEncodings
    bool m_bFailureSaid = false;  // since the list last changed
    // MarkTextsOf(the texts) in m_MarkEncoding, made again when either changes; the marks point
    // into it.
    mutable std::vector<std::wstring> m_MarkTexts;
    mutable std::optional<File::ETextEncoding> m_MarkEncoding;  // none: to be made
};
