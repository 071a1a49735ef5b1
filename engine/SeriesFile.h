#pragma once
// Trace file series: files named name[instance].sequence.extension that a writer fills one after
// the other. The neighbour of a file is its name with the sequence number one up or down, the whole
// path lower-cased (letters A to Z); whether that file exists is found out by opening it. On a
// file system that tells case apart, FindPathIgnoringCase (PathLookup.h) finds the file as it is
// spelled on disk.

#include <optional>
#include <string>

namespace File {

// Nothing when the file name does not follow the series pattern.
std::optional<std::wstring> NextSeriesFile(const std::wstring& path);
std::optional<std::wstring> PreviousSeriesFile(const std::wstring& path);

}  // namespace File
