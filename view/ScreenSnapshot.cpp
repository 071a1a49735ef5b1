/*
 * Copies into one TScreenSnapshot the view's geometry and display options, one row per held line
 * with its filter and mark state, the selection and the highlights, so the painter reads neither
 * document nor view.
 */
#include "ScreenSnapshot.h"

#include "ViewDocument.h"
#include "ViewHighlight.h"
#include "ViewMarks.h"
#include "ViewScreen.h"

TScreenSnapshot TakeScreenSnapshot(const CViewDocument& document, const IViewScreen& view,
                                   const CViewHighlight& highlights, const CViewMarks& marks)
{
    TScreenSnapshot screen;
    screen.client = view.ClientSize();
    screen.font = view.Font();
    screen.charWidth = view.GetCharWidth();
    screen.marginWidth = view.MarginWidth();
    screen.horizontalOffset = view.HorizontalPosition();
    screen.showFilePositions = view.DisplayOptions().showFilePositions;
    screen.tabWidth = view.DisplayOptions().tabWidth;
    const File::CLineArray& lines = document.Lines();
    screen.rows.reserve(std::size_t(lines.GetCount()));
    for (int i = 0; i < lines.GetCount(); ++i) {
        const File::CLine& line = *lines[i];
        // With filters off every row counts as accepted; otherwise the document's filter judges
        // the line's text.
        const bool accepted = !document.FiltersEnabled() || document.AcceptLine(line.text);
        screen.rows.push_back(TScreenRow{line.text, line.start, line.end, view.GetLineRect(i), accepted, line.oneColumnSlots,
                                         marks.IsMarked(line.start)});
    }
    const TSelection& selection = document.Selection();
    // Without a selection, from and to keep their defaults, but wholeLines is copied either way.
    if (selection.Exists()) {
        screen.selectionFrom = selection.from;
        screen.selectionTo = selection.to;
    }
    screen.wholeLines = selection.wholeLines;
    screen.highlights = highlights.Marks();
    // The regex matcher is taken only when some highlight refers to a regex.
    for (const TScreenHighlight& highlight : screen.highlights)
        if (highlight.regexIndex >= 0)
            screen.regexMatcher = highlights.RegexMatcher();
    return screen;
}
