#pragma once
// The machine's environment name, "test" or "production", decided by its IPv4 addresses:
// test machines live in 10.101.1.0 up to (not including) 10.101.10.255.

#include <cstdint>
#include <string>
#include <vector>

namespace Qel::Ng {

// Addresses in host byte order.
std::wstring EnvironmentFromAddresses(const std::vector<std::uint32_t>& ipv4Addresses);
// Every IPv4 address of the machine's interfaces, host byte order; empty if none can be read.
std::vector<std::uint32_t> MachineIPv4Addresses();

}  // namespace Qel::Ng
