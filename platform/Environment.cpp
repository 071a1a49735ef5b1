/*
 * Names the environment from the machine's interface addresses: one address inside the test range
 * is enough for "test", and anything else, including no address at all, gives "production".
 */
#include "Environment.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace Qel::Ng {

std::wstring EnvironmentFromAddresses(const std::vector<std::uint32_t>& ipv4Addresses)
{
    constexpr std::uint32_t testFirst = (10u << 24) | (101u << 16) | (1u << 8) | 0u;   // 10.101.1.0
    constexpr std::uint32_t testEnd = (10u << 24) | (101u << 16) | (10u << 8) | 255u;  // 10.101.10.255
    for (const std::uint32_t address : ipv4Addresses) {
        if (address >= testFirst && address < testEnd)
            return L"test";
    }
    return L"production";
}

std::vector<std::uint32_t> MachineIPv4Addresses()
{
    std::vector<std::uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            // ntohl turns the network-order address into the host order the range check compares
            // against.
            addresses.push_back(ntohl(address->sin_addr.s_addr));
        }
    }
    ::freeifaddrs(list);
    return addresses;
}

}  // namespace Qel::Ng
