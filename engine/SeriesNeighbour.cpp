#include "SeriesNeighbour.h"

#include "PathLookup.h"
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
        return {true, onDisk ? onDisk : trace};
    }
    const TRotatedNeighbours rotated = RotatedNeighboursOf(path, logrotateConfig);
    return {rotated.inSet, step == EStep::eNext ? rotated.older : rotated.newer};
}

std::optional<std::wstring> ExistingStep(const std::wstring& path, EStep step, const std::wstring& logrotateConfig)
{
    const TSeriesStep found = Step(path, step, logrotateConfig);
    return found.path ? FindPathIgnoringCase(*found.path) : std::nullopt;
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

std::optional<std::wstring> EarlierFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig)
{
    const bool trace = NextSeriesFile(path).has_value();
    return ExistingStep(path, trace ? EStep::ePrevious : EStep::eNext, logrotateConfig);
}

std::optional<std::wstring> LaterFileOfSeries(const std::wstring& path, const std::wstring& logrotateConfig)
{
    const bool trace = NextSeriesFile(path).has_value();
    return ExistingStep(path, trace ? EStep::eNext : EStep::ePrevious, logrotateConfig);
}

}  // namespace File
