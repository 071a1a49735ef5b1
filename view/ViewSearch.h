#pragma once
// The view's search commands: the one rule that picks a command's text (GetSearchText, shared
// with highlighting and the filters), starting and cancelling the single search the view runs,
// and the find engine's reports turned into a selected hit on the screen and the message bar's
// texts and signs. Commands run on the GUI thread, the reports on the engine's worker, both under
// the framework lock; a stopped search reports nothing more, so at most one search is ever heard.

#include "LineFile.h"
#include "MessageBar.h"

#include <string>

class CUlkaView;
namespace File {
struct TFind;
}

class CViewSearch {
public:
    // Direction values of StartSearch: 3 searches backward, anything else forward.
    enum EDirection { eFindBoxEnter = 0, eForward = 2, eBackward = 3 };

    static constexpr int kCommandFindBox = 32776;                 // Enter in the find box
    static constexpr int kCommandFindNext = 32784;                // F3
    static constexpr int kCommandFindPrevious = 32786;            // Shift+F3
    static constexpr int kCommandFindNextAcrossFiles = 32852;     // Ctrl+F3
    static constexpr int kCommandFindPreviousAcrossFiles = 32854; // Ctrl+Shift+F3
    static constexpr int kCommandCancel = 220;                    // the message bar's button

    static constexpr unsigned kSearchingBitmap = TMessage::kInfoImage;
    static constexpr unsigned kFoundBitmap = TMessage::kGoodImage;
    static constexpr unsigned kNotFoundBitmap = TMessage::kBadImage;

    // The find box's text when the focus is in it, or when the selection is whole-line or spans
    // lines; otherwise the selected text, or the find box's text when nothing is selected. A
    // text that is not empty goes to the top of the find box's history. The selected text is
    // cut to IFindBox::kMaxHistoryText characters: with cut null the message bar then says so,
    // otherwise *cut tells the caller, who says it in its own messages.
    static std::wstring GetSearchText(CUlkaView& view, bool* cut = nullptr);

    // Stops a running search, then searches for GetSearchText from the selection (forward from
    // its end, backward from its start) or from the start or the end of the file.
    static void StartSearch(CUlkaView& view, int direction, bool acrossFiles);
    static void CancelSearch(CUlkaView& view);
    // Stops a running search for a reason of the view's own (another file, a start-over): its
    // "Searching for" and Cancel button leave the message bar with it.
    static void StopSearch(CUlkaView& view);
    // Timer 7 with the command line's "search" value: into the find box, then Find Next.
    static void StartupSearch(CUlkaView& view, const std::wstring& text);

    // The search commands above; false for any other id.
    static bool HandlesCommand(int id);
    static bool IsCommandEnabled(CUlkaView& view, int id);
    static bool OnCommand(CUlkaView& view, int id);

    // The engine's reports (its worker, framework lock held).
    static void OnNotFound(CUlkaView& view, File::TFind* find);
    static void OnFound(CUlkaView& view, File::TFind* find, const std::wstring& path,
                        File::TPosition matchStart, File::TPosition matchEnd);
    static void OnProgress(CUlkaView& view, File::TFind* find, const std::wstring& path, int percent);

    static constexpr const wchar_t* kNothingToSearch =
        L"Nothing to search for, did you forget to type something in the search box?";
    // Told when a selection was longer than the text taken from it.
    static std::wstring SelectionCutText();

private:
    // A selection exists that is neither whole-line nor spans lines.
    static bool HasOneLineSelection(const CUlkaView& view);
    // The running search's message, led by the cut notice when its text was cut.
    static std::wstring Noted(const CUlkaView& view, const std::wstring& text);
};
