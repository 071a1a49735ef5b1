#pragma once
// The one output form of every benchmark, so that runs can be compared and grepped:
// "bench NAME: VALUE UNIT", and where a peer did the same work in the same run
// "bench NAME: VALUE UNIT | PEER: VALUE UNIT | ratio: R" (R above 1: we did better).
// Each line is flushed at once, since child processes share the output.

#include <string>
#include <vector>

namespace Bench {

void PrintFigure(const std::string& name, double value, const std::string& unit);
// Times, smaller is better: the ratio is the peer's time divided by ours.
void PrintTime(const std::string& name, double ourSeconds, const std::string& peer, double peerSeconds,
               const std::string& unit = "ms");
// Rates, larger is better: the ratio is our rate divided by the peer's.
void PrintRate(const std::string& name, double ourRate, const std::string& peer, double peerRate,
               const std::string& unit);
// A line that is not a figure: a skipped size, a failed peer, a wrong line count.
void PrintNote(const std::string& name, const std::string& text);

// Three significant digits, never an exponent.
std::string FormatValue(double value);

// 0 for an empty list.
double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double fraction);

}  // namespace Bench
