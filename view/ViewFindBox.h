#pragma once
// The toolbar's find box as the view logic sees it: its text, whether the keyboard focus is in
// its edit field, and its history of search texts. GUI thread only (the search, filter and
// highlight commands ask it); the shell's CFindComboButton implements it, tests play it.

#include <string>

class IFindBox {
public:
    virtual ~IFindBox() = default;

    virtual std::wstring GetText() = 0;
    virtual bool HasFocus() = 0;
    // Puts text at the top of the history (by the history's prefix rule), shows it in the edit
    // field all selected, and saves the history. Does nothing for an empty text.
    virtual void AddToFindHistory(const std::wstring& text) = 0;
};
