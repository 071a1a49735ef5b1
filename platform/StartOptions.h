#pragma once
// The flags the platform start-up reads. Members hold the platform's defaults; ForViewer gives
// the viewer's choice: no status window, no management service, no status events, several
// instances allowed, the version server client started, no version gate.

namespace Qel::Ng {

struct TStartOptions {
    bool statusWindow = true;
    bool managementService = true;     // not built here: only "Not connecting..." is shown
    bool thirdFlag = true;             // meaning not known; carried for completeness
    bool statusEvents = true;          // when off, components drop their status events at once
    bool multipleInstances = false;    // the duplicate-instance protection is not built here
    bool versionServerClient = true;
    bool skipVersionServer = false;
    bool versionGate = false;          // not built here: the start-up never waits for an answer

    static TStartOptions ForViewer()
    {
        TStartOptions options;
        options.statusWindow = false;
        options.managementService = false;
        options.statusEvents = false;
        options.multipleInstances = true;
        return options;
    }
};

}  // namespace Qel::Ng
