#pragma once
// A folder of the XDG base directory rules: the variable's value when it is an absolute path
// (the rules ignore a relative one), else the fallback below $HOME (or below / without a HOME).

#include <filesystem>

namespace Qel::Ng {

// XdgFolder("XDG_CACHE_HOME", ".cache") is $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path XdgFolder(const char* variable, const char* belowHome);

}  // namespace Qel::Ng
