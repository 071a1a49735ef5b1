#pragma once
// Where the update check and the live update go, read from the settings section "LiveUpdate":
// "VersionServer" and "VersionServerPort" (1084), "UpdateServer" and "UpdateServerPort" (21),
// "User", "Password" and "PublicKey" (the maker's Ed25519 key in hex). Nothing is built in:
// with the servers empty the check says that no update server is configured.

#include "LiveUpdate.h"

#include <string>

namespace Ulka::Shell {

class CProfile;

struct TUpdateSettings {
    std::string versionServer;
    unsigned short versionServerPort = 1084;
    Update::TUpdateServer updateServer;

    static TUpdateSettings Read(CProfile& profile);
};

}  // namespace Ulka::Shell
