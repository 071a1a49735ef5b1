/*
 * Steps through a file's series by one of two rules. The trace series name rule is tried first.
 * Only a name that does not fit it is placed in its logrotate set. Earlier and Later choose the
 * direction each rule needs, then keep the neighbour only if it exists.
 */
#include "SeriesNeighbour.h"

#include "FileStatus.h"
#include "PathLookup.h"
#include "RemotePath.h"
#include "RotatedSet.h"
#include "SeriesFile.h"

namespace File {

namespace {

enum class EStep { eNext, ePrevious };

TSeriesStep Step(const std::wstring& path, EStep step, const std::wstring& logrotateConfig)
{
    const std::optional<std::wstring> trace =
        step == EStep::eNext ? NextSeriesFile(path) : PreviousSeriesFile(path);
    if (trace) {
        const std::optional<std::wstring> onDisk = FindPathIgnoringCase(*trace);
        // When no case-insensitive match is found, the computed name is kept, so opening it shows
        // that the file is missing; a trace file is always reported as part of a series.
        return {true, onDisk ? onDisk : trace, {}};
    }
    const TRotatedNeighbours rotated = RotatedNeighboursOf(path, logrotateConfig);
    // In a rotated set "next" is the older copy, so the step is mapped onto older and newer.
    return {rotated.inSet, step == EStep::eNext ? rotated.older : rotated.newer, rotated.unlisted};
}

TSeriesStep ExistingStep(const std::wstring& path, EStep step, const std::wstring& logrotateConfig)
{
    TSeriesStep found = Step(path, step, logrotateConfig);
    // A remote name is not looked up by case: the host is asked whether it is there as spelled.
    if (found.path && IsSshUrl(*found.path))
        found.path = StatusOf(*found.path).Exists() ? found.path : std::nullopt;
    else if (found.path)
        found.path = FindPathIgnoringCase(*found.path);
    return found;
}

}  // namespace

TSeriesStep NextFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig)
{
    return Step(path, EStep::eNext, logrotateConfig);
}

TSeriesStep PreviousFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig)
{
    return Step(path, EStep::ePrevious, logrotateConfig);
}

TSeriesStep EarlierFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig)
{
    // A trace series counts up, so its earlier file is the previous sequence. In a rotated set the
    // earlier file is the older neighbour, which is "next".
    const bool trace = NextSeriesFile(path).has_value();
    return ExistingStep(path, trace ? EStep::ePrevious : EStep::eNext, logrotateConfig);
}

TSeriesStep LaterFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig)
{
    const bool trace = NextSeriesFile(path).has_value();
    return ExistingStep(path, trace ? EStep::eNext : EStep::ePrevious, logrotateConfig);
}

}  // namespace File
