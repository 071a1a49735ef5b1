/*
 * Resolves one XDG base folder from the environment: an absolute variable value as it is, else
 * HOME (or /) joined with the fallback part.
 */
#include "XdgFolder.h"

#include <cstdlib>

namespace Qel::Ng {

std::filesystem::path XdgFolder(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return (home != nullptr ? std::filesystem::path(home) : std::filesystem::path("/")) / belowHome;
}

}  // namespace Qel::Ng
