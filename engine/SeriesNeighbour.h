#pragma once
// The file a walk through a series goes on into, whichever kind of series a file belongs to: a
// name that follows the trace series' rule (SeriesFile.h) goes by it, any other name by the
// rotated-set rule (RotatedSet.h). The two count in opposite directions: "next" in a trace
// series is the file written after this one, in a rotated set the copy made before it (so that
// Ctrl+F3 from "app.log" goes on into "app.log.1"). A time is looked for by Earlier and Later.

#include "LogrotateConfig.h"

#include <optional>
#include <string>

namespace File {

struct TSeriesStep {
    // The file belongs to a series: where the step finds no file, a walk through it ends (a file
    // of no series is, for a search, a world of its own that it wraps around in).
    bool inSeries = false;
    // The neighbour as spelled on disk; nothing at the series' end. A trace neighbour that
    // could not be found is still named (lower-cased, as its rule makes it), so that opening it
    // says it is missing.
    std::optional<std::wstring> path;
    // Why the series could not be looked at whole (a folder of a rotated set that could not be
    // listed); when no neighbour was found, the walk ends for this reason rather than as done.
    std::wstring problem;
};

// Ctrl+F3 and Ctrl+Shift+F3.
TSeriesStep NextFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig = kSystemLogrotateConfig);
TSeriesStep PreviousFileOfSeries(const std::wstring& path,
                                 const std::wstring& logrotateConfig = kSystemLogrotateConfig);

// The neighbour holding the lines written before, or after, the file's: its path only when it
// exists, as spelled on disk.
TSeriesStep EarlierFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig = kSystemLogrotateConfig);
TSeriesStep LaterFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig = kSystemLogrotateConfig);

}  // namespace File
