#pragma once
// The platform object: starts the platform once (application information, trace configuration,
// environment, worker pool, the TCP layer and version server client through their hooks, the
// trace) and shuts it down once; a second Init or Shutdown does nothing. Init and Shutdown run
// on the GUI thread. Modules built in other folders join through hooks set before Init.

#include "StartOptions.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Qel::Ng {

// A module's start and end. init returns false on failure; either may be null.
struct TModuleHooks {
    bool (*init)() = nullptr;
    void (*shutdown)() = nullptr;
};

class CQel {
public:
    enum TState { stNotStarted, stInitialized, stFailed, stShutDown };

    static CQel& Instance();

    CQel() = default;
    CQel(const CQel&) = delete;
    CQel& operator=(const CQel&) = delete;

    // The TCP layer's init runs during preinitialisation with the framework lock held; its
    // failure ends the start-up with "ng.connection.init failed!". It is ended first at shutdown.
    void SetConnectionsModule(TModuleHooks hooks);
    // Started when the options ask for the version server client; a failure there does not
    // stop the start-up (only the version gate could, and the viewer does not use it).
    void SetVersionServerModule(TModuleHooks hooks);

    // argv may be null: the command line then comes from the system.
    bool Init(const TStartOptions& options, int argc, const char* const* argv);
    void Shutdown();

    TState State() const { return state_.load(); }
    TStartOptions Options() const;
    std::wstring EnvironmentName() const;  // "test" or "production" once started

private:
    bool Preinitialize(std::wstring& failure);
    void Initialize(const TStartOptions& options);

    mutable std::mutex mutex_;  // guards the fields below the state
    std::atomic<TState> state_{stNotStarted};
    TStartOptions options_;
    std::wstring environment_;
    TModuleHooks connections_;
    TModuleHooks versionServer_;
};

bool InitQelFramework(const TStartOptions& options, int argc = 0, const char* const* argv = nullptr);
void ShutdownQelFramework();

}  // namespace Qel::Ng
