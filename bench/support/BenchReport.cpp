/*
 * Formats and prints the benchmark results. Each result is one "bench NAME: VALUE UNIT" line on
 * stdout, optionally followed by a peer's value and a ratio, and is flushed at once. Median and
 * Percentile interpolate between the sorted samples.
 */
#include "BenchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Bench {

namespace {

double UnitScale(const std::string& unit)
{
    if (unit == "ms")
        return 1e3;
    if (unit == "us")
        return 1e6;
    return 1.0;
}

void PrintLine(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Each line is flushed right away, so lines from the parent and its child processes appear in
    // the order they were printed.
    std::fflush(stdout);
}

std::string Figure(const std::string& name, double value, const std::string& unit)
{
    return "bench " + name + ": " + FormatValue(value) + " " + unit;
}

std::string PeerPart(const std::string& peer, double value, const std::string& unit, double ratio)
{
    return " | " + peer + ": " + FormatValue(value) + " " + unit + " | ratio: " + FormatValue(ratio);
}

}  // namespace

std::string FormatValue(double value)
{
    if (!std::isfinite(value))
        return "nan";
    const double magnitude = std::fabs(value);
    int decimals = 0;
    if (magnitude == 0)
        decimals = 0;
    else if (magnitude < 1e-3)
        decimals = 6;
    else if (magnitude < 100)
        decimals = 2 - static_cast<int>(std::floor(std::log10(magnitude)));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintFigure(const std::string& name, double value, const std::string& unit)
{
    PrintLine(Figure(name, value, unit));
}

void PrintTime(const std::string& name, double ourSeconds, const std::string& peer, double peerSeconds,
               const std::string& unit)
{
    const double scale = UnitScale(unit);
    // The ratio is peer over ours, so 2.00 means ours took half the peer's time; zero time for
    // ours gives ratio 0.
    PrintLine(Figure(name, ourSeconds * scale, unit) +
              PeerPart(peer, peerSeconds * scale, unit, ourSeconds > 0 ? peerSeconds / ourSeconds : 0));
}

void PrintRate(const std::string& name, double ourRate, const std::string& peer, double peerRate,
               const std::string& unit)
{
    // For rates the ratio is ours over the peer's, so above 1 again means ours is faster.
    PrintLine(Figure(name, ourRate, unit) + PeerPart(peer, peerRate, unit, peerRate > 0 ? ourRate / peerRate : 0));
}

void PrintNote(const std::string& name, const std::string& text)
{
    PrintLine("bench " + name + ": " + text);
}

double Median(std::vector<double> values)
{
    return Percentile(std::move(values), 0.5);
}

// Values are taken by copy, so sorting leaves the caller's samples unchanged; no samples gives 0.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Linear interpolation between ranks: 200 samples at 0.9 give rank 179.1, that is values[179]
    // + 0.1 × (values[180] − values[179]).
    const double rank = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

}  // namespace Bench
