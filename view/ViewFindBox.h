#pragma once
// The toolbar's find box as the view logic sees it: its text, whether the keyboard focus is in
// its edit field, and its history of search texts, each marked whether it is a regular
// expression (the switch's state lives in the view's search, not here). GUI thread only (the search, filter and
// highlight commands ask it); the shell's CFindComboButton implements it, tests play it.

#include <cstddef>
#include <string>

class IFindBox {
public:
    // The longest text the history keeps, and the most a text taken from a selection holds:
    // a selection may span gigabytes, and the history is saved to the settings file.
    static constexpr std::size_t kMaxHistoryText = 4096;

    virtual ~IFindBox() = default;

    virtual std::wstring GetText() = 0;
    virtual bool HasFocus() = 0;
    // Puts text at the top of the history (by the history's prefix rule), shows it in the edit
    // field all selected, and saves the history. Does nothing for an empty text; a text longer
    // than kMaxHistoryText is shown but kept out of the history. regex: the entry's mark, which
    // choosing the entry later gives back to the switch.
    virtual void AddToFindHistory(const std::wstring& text, bool regex) = 0;
};
