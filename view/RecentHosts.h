#pragma once
// The hosts remote files were opened from, most recent first, at most kCount, kept in the
// settings as "00", "01", ... of the section "Recent Hosts". An entry is the host as sentences
// name it ("user@host" or "user@host:port"); a host used again moves to the top.

#include "ViewSettings.h"

#include <string>
#include <vector>

namespace RecentHosts {

inline constexpr int kCount = 16;

std::vector<std::wstring> Load(IViewSettings& settings);
void Add(IViewSettings& settings, const std::wstring& host);

}  // namespace RecentHosts
