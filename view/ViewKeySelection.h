#pragma once
// Selection with the keyboard: Shift with the arrows, the page keys and Home/End moves the
// selection's free end by a line, by a screen or to an end of the file, keeping the end it was
// anchored at, and scrolls the moved end into view; Select All takes the whole file. What it
// selects are whole lines, as a click selects them. Lines come from the screen where it holds
// them (so Hide's dropped lines are passed over there), else from the file, so that keys
// repeated faster than the readers never wait for them. Framework lock taken by every entry.

#include "LineFile.h"

class CViewDocument;
class IViewScreen;

class CViewKeySelection {
public:
    enum class EMove { eLineUp, eLineDown, ePageUp, ePageDown, eFileStart, eFileEnd };

    CViewKeySelection(CViewDocument& document, IViewScreen& screen);

    // Without a selection, a line move selects the top line shown (moving down) or the bottom
    // one (moving up); the other moves start there too.
    void Extend(EMove move);
    void SelectAll();

    // How many lines the file is searched for one that the filters let through, off the
    // screen, before the move stops on a line they drop (a filter nothing passes must not
    // hold the keyboard up).
    static constexpr int kMaxDroppedLines = 4096;

private:
    struct TLine {
        File::TPosition start = -1;
        File::TPosition end = -1;
        bool Exists() const { return start >= 0; }
    };

    TLine LineAt(File::CLineFile& file, File::TPosition position) const;
    TLine NextLine(File::CLineFile& file, const TLine& line) const;
    TLine PreviousLine(File::CLineFile& file, const TLine& line) const;
    // Whether the filters in force drop the line read from the file (Hide and Block only).
    bool Dropped(File::CLineFile& file, const TLine& line) const;
    // Scrolls so that the line is wholly on the screen, the way the move went.
    void BringIntoView(const TLine& line, EMove move);
    // A held line whose row lies wholly inside the client area.
    bool WhollyShown(const TLine& line) const;

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
};
