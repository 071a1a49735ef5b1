#include "ScreenSnapshot.h"

#include "UlkaView.h"
#include "ViewHighlight.h"

TScreenSnapshot TakeScreenSnapshot(const CUlkaView& view)
{
    TScreenSnapshot screen;
    screen.client = view.ClientSize();
    screen.font = view.Font();
    screen.charWidth = view.GetCharWidth();
    screen.marginWidth = view.MarginWidth();
    screen.horizontalOffset = view.HorizontalPosition();
    screen.showFilePositions = view.DisplayOptions().showFilePositions;
    const File::CLineArray& lines = view.Lines();
    screen.rows.reserve(std::size_t(lines.GetCount()));
    for (int i = 0; i < lines.GetCount(); ++i) {
        const File::CLine& line = *lines[i];
        const bool accepted = !view.FiltersEnabled() || view.AcceptLine(line.text);
        screen.rows.push_back(TScreenRow{line.text, line.start, line.end, view.GetLineRect(i), accepted});
    }
    const TSelection& selection = view.Selection();
    if (selection.Exists()) {
        screen.selectionFrom = selection.from;
        screen.selectionTo = selection.to;
    }
    screen.wholeLines = selection.wholeLines;
    screen.highlights = view.Highlights().Marks();
    return screen;
}
