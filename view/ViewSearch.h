#pragma once
// The view's search: the one rule that picks a command's text (GetSearchText, shared with
// highlighting and the filters), the single search the view runs, and the find engine's reports
// turned into a selected hit on the screen and the message bar's texts and signs. It is the find
// engine's client itself and owns the running search. Commands run on the GUI thread, the
// reports on the engine's worker, both under the framework lock; a stopped search reports
// nothing more, so at most one search is ever heard.

#include "CommandIds.h"
#include "Find.h"
#include "MessageBar.h"
#include "RegexPattern.h"

#include <memory>
#include <string>

class CViewDocument;
class IViewScreen;

class CViewSearch : public File::IFind {
public:
    // Direction values of Start: 3 searches backward, anything else forward.
    enum EDirection { eFindBoxEnter = 0, eForward = 2, eBackward = 3 };

    static constexpr int kCommandFindBox = Ulka::Commands::ID_FIND_COMBO;  // Enter in the find box
    static constexpr int kCommandFindNext = Ulka::Commands::ID_FIND_NEXT;  // F3
    static constexpr int kCommandFindPrevious = Ulka::Commands::ID_FIND_PREVIOUS;  // Shift+F3
    static constexpr int kCommandFindNextAcrossFiles = Ulka::Commands::ID_FIND_NEXT_ACROSS_FILES;  // Ctrl+F3
    static constexpr int kCommandFindPreviousAcrossFiles = Ulka::Commands::ID_FIND_PREVIOUS_ACROSS_FILES;
    static constexpr int kCommandCancel = Ulka::Commands::ID_MESSAGE_BAR_CANCEL;  // the bar's button
    static constexpr int kCommandRegex = Ulka::Commands::ID_FIND_REGEX;  // Alt+R, the switch

    static constexpr unsigned kSearchingBitmap = TMessage::kInfoImage;
    static constexpr unsigned kFoundBitmap = TMessage::kGoodImage;
    static constexpr unsigned kNotFoundBitmap = TMessage::kBadImage;
    // What the message bar says of a hit of text (a plain text or an expression as typed); a
    // search that wrapped adds where to.
    static std::wstring FoundSentence(const std::wstring& text) { return L"'" + text + L"' was found."; }

    CViewSearch(CViewDocument& document, IViewScreen& screen);
    ~CViewSearch();
    CViewSearch(const CViewSearch&) = delete;
    CViewSearch& operator=(const CViewSearch&) = delete;

    // The find box's text when the focus is in it, or when the selection is whole-line or spans
    // lines; otherwise the selected text (in UTF-8 the characters its bytes decode to, as the
    // screen shows them), or the find box's text when nothing is selected. A
    // text that is not empty goes to the top of the find box's history, marked as a regular
    // expression when the switch is on and the text is the box's own (a selected text is a plain
    // one to the filters and highlights that ask). The selected text is cut to
    // IFindBox::kMaxHistoryText characters: with cut null the message bar then says so,
    // otherwise *cut tells the caller, who says it in its own messages. fromSelection, when
    // given, tells whether the text is the selection's.
    std::wstring GetSearchText(bool* cut = nullptr, bool* fromSelection = nullptr);

    // Stops a running search, then searches for GetSearchText from the selection (forward from
    // its end, backward from its start) or from the start or the end of the file. With the
    // switch on, the text is a regular expression: the match it selected leaves the box's text in
    // force, so that F3 walks from match to match; any other selected text is taken literally
    // (escaped, so that it goes into the box and the history as the expression that finds just
    // it); and an expression the engine refuses is said in the message bar and starts nothing.
    void Start(int direction, bool acrossFiles);
    void Cancel();
    // Stops a running search for a reason of the view's own (another file, a start-over): its
    // "Searching for" and Cancel button leave the message bar with it.
    void Stop();
    // Ends a running search without a word (the view stops everything, or moves to another file
    // and says so itself).
    void Drop();
    // Timer 7 with the command line's "search" (or "regex", regex true) value: the switch set
    // accordingly, the text into the find box, then Find Next.
    void StartupSearch(const std::wstring& text, bool regex = false);

    // The "Regular expression" switch (GUI thread). Choosing an entry of the find history sets it
    // to that entry's mark.
    bool IsRegex() const { return m_bRegex; }
    void SetRegex(bool regex) { m_bRegex = regex; }
    void ToggleRegex() { m_bRegex = !m_bRegex; }

    // The expression compiled for the document's encoding as the find box compiles it (caseless),
    // or null when the engine refuses it, which the message bar then says in the engine's words
    // (led by the cut notice of the running search when noted). Also for the regular expression
    // filters, which the switch makes too.
    std::shared_ptr<const File::CRegexPattern> CompileOrTell(const std::wstring& expression, bool noted = false);

    // The rule of Find Next and Find Previous (and the filters' Add): the find box holds text, or
    // a piece of one line is selected.
    bool HasTextToFind() const;

    static constexpr const wchar_t* kStillDecompressing =
        L"The file is still being decompressed; search it once it is shown.";
    static constexpr const wchar_t* kNothingToSearch =
        L"Nothing to search for, did you forget to type something in the search box?";
    // Told when a selection was longer than the text taken from it.
    static std::wstring SelectionCutText();

private:
    // IFind: the running search's reports (the engine's worker, framework lock held).
    void OnNotFound(const File::TFind* find, const File::TEnd& end) override;
    void OnFound(const File::TFind* find, const std::wstring& path, File::TPosition matchStart,
                 File::TPosition matchEnd) override;
    void OnProgress(const File::TFind* find, const std::wstring& path, int percent) override;

    // The running search's message, led by the cut notice when its text was cut.
    std::wstring Noted(const std::wstring& text) const;

    struct TTakenText {
        std::wstring text;
        bool fromSelection = false;
        bool cut = false;  // cut from a longer selection
    };
    // GetSearchText's rule, without touching the history; expressionOnItsHit: the box's text
    // also while the selection is the match the last expression search selected.
    TTakenText TakeSearchText(bool expressionOnItsHit);
    bool SelectionIsRegexHit() const;
    // The expression compiled for the document's encoding, from the cache when the text and the
    // encoding are those of the last compilation (F3 after F3 compiles nothing).
    const File::TRegexCompileResult& Compiled(const std::wstring& expression);

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    File::CFindHandle m_Find;        // the running search; empty once it ended
    bool m_bTextCut = false;         // its text was cut from a longer selection
    // Where it began and which way, so that a hit behind that place is told as a wrap; -1 for
    // a search that goes on across the files of a series instead of wrapping.
    File::TPosition m_iFrom = -1;
    bool m_bBackward = false;

    bool m_bRegex = false;  // the "Regular expression" switch
    // The match the last search for an expression selected (start -1: none); written by OnFound
    // on the worker, read by Start, both under the framework lock.
    struct TRegexHit {
        std::wstring path;
        File::TPosition start = -1;
        File::TPosition end = -1;
    } m_RegexHit;
    // The last compilation and what it was made of; GUI thread only.
    bool m_bHaveCompiled = false;
    std::wstring m_strCompiledText;
    File::ETextEncoding m_CompiledEncoding = File::ETextEncoding::eBytes;
    File::TRegexCompileResult m_Compiled;
};
