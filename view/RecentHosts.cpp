/*
 * Keeps the recent hosts as numbered settings keys: Load reads from "00" upward and stops at the
 * first empty value, and Add rewrites the list with the given host at "00".
 */
#include "RecentHosts.h"

#include <algorithm>
#include <cstdio>

namespace {

const wchar_t kRecentHostsSection[] = L"Recent Hosts";

std::wstring RecentHostKey(int index)
{
    wchar_t key[8];
    std::swprintf(key, 8, L"%02d", index);
    return key;
}

}  // namespace

namespace RecentHosts {

std::vector<std::wstring> Load(IViewSettings& settings)
{
    std::vector<std::wstring> hosts;
    for (int i = 0; i < kCount; ++i) {
        std::wstring host = settings.GetString(kRecentHostsSection, RecentHostKey(i));
        if (host.empty())
            break;
        // A host stored under two keys is kept once, at its first place.
        if (std::find(hosts.begin(), hosts.end(), host) == hosts.end())
            hosts.push_back(std::move(host));
    }
    return hosts;
}

void Add(IViewSettings& settings, const std::wstring& host)
{
    std::vector<std::wstring> hosts = Load(settings);
    std::erase(hosts, host);
    hosts.insert(hosts.begin(), host);
    // Trimmed so that only the keys "00" to "15" are ever written.
    if (hosts.size() > static_cast<std::size_t>(kCount))
        hosts.resize(kCount);
    for (std::size_t i = 0; i < hosts.size(); ++i)
        settings.SetString(kRecentHostsSection, RecentHostKey(static_cast<int>(i)), hosts[i]);
}

}  // namespace RecentHosts
