#pragma once
// The view's selection as one value: two byte positions kept in file order, so that every user
// reads the selected range the same way, and which end the user moved last (a drag upwards
// leaves its anchor below). Survives scrolling, as it names bytes, not rows.

#include "LineFile.h"

#include <string>

struct TSelection {
    File::TPosition from = -1;  // first selected byte; -1 without a selection
    File::TPosition to = -1;    // one past the last selected byte
    bool backwards = false;     // made from `to` towards `from` (a drag upwards, Shift+click above)
    bool wholeLines = false;    // whole lines, chosen by a click in the text or the margin
    bool multiLine = false;     // spans lines, or may (see the view's Select)

    // The selection between two ends in either order.
    static TSelection Between(File::TPosition start, File::TPosition end, bool wholeLines)
    {
        TSelection selection;
        selection.backwards = end < start;
        selection.from = selection.backwards ? end : start;
        selection.to = selection.backwards ? start : end;
        selection.wholeLines = wholeLines;
        return selection;
    }

    bool Exists() const { return from != -1; }
    // The ends in the order they were made: where the selection began and where it was taken to.
    File::TPosition Start() const { return backwards ? to : from; }
    File::TPosition End() const { return backwards ? from : to; }
    // A piece of one line's text: what a search or a highlight can take.
    bool IsTextOnOneLine() const { return Exists() && !wholeLines && !multiLine; }
};

// Both ends lie on one line: seen on the held lines, or else in at most IFindBox::kMaxHistoryText
// bytes of the file at path. Unknown counts as spanning lines.
bool IsKnownOneLine(const File::CLineArray& lines, const std::wstring& path, File::TPosition from,
                    File::TPosition to);
