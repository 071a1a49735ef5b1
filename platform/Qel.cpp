#include "Qel.h"

#include "ApplicationInfo.h"
#include "EarlyTrace.h"
#include "Environment.h"
#include "FrameworkLock.h"
#include "Status.h"
#include "Timers.h"
#include "TraceSink.h"
#include "WorkerThreadPool.h"

namespace Qel::Ng {

CQel& CQel::Instance()
{
    static CQel* qel = new CQel;  // read by components until process exit
    return *qel;
}

void CQel::SetConnectionsModule(TModuleHooks hooks)
{
    std::lock_guard lock(mutex_);
    connections_ = hooks;
}

void CQel::SetVersionServerModule(TModuleHooks hooks)
{
    std::lock_guard lock(mutex_);
    versionServer_ = hooks;
}

TStartOptions CQel::Options() const
{
    std::lock_guard lock(mutex_);
    return options_;
}

std::wstring CQel::EnvironmentName() const
{
    std::lock_guard lock(mutex_);
    return environment_;
}

bool CQel::Init(const TStartOptions& options, int argc, const char* const* argv)
{
    if (state_.load() != stNotStarted)
        return state_.load() == stInitialized;
    {
        std::lock_guard lock(mutex_);
        options_ = options;
    }
    CStatus::Instance().SetEnabled(options.statusWindow);

    if (argv)
        CApplicationInfo::Instance().SetCommandLine(argc, argv);
    CTraceSink::Instance().Configure();

    ShowStatus(L"Getting environment...");
    const std::wstring environment = EnvironmentFromAddresses(MachineIPv4Addresses());
    {
        std::lock_guard lock(mutex_);
        environment_ = environment;
    }
    AppendStatus(L"%ls", environment.c_str());

    // The platform could run the rest on a task "CQel::InitQelFramework" for a caller that
    // registers a completion callback; the viewer registers none, so it runs here.
    ShowStatus(L"Running preinitialization...");
    std::wstring failure;
    if (!Preinitialize(failure)) {
        WriteEarlyTrace(L"%ls", failure.c_str());
        state_ = stFailed;
        return false;
    }
    Initialize(options);
    state_ = stInitialized;
    return true;
}

bool CQel::Preinitialize(std::wstring& failure)
{
    CFrameworkLockGuard frameworkLock;
    // Application information was built above; configuration store and module registries
    // belong to modules the viewer does not use. The duplicate-instance protection is skipped
    // for the viewer, which allows several instances.
    CWorkerThreadPool::Instance().Activate();

    TModuleHooks connections;
    {
        std::lock_guard lock(mutex_);
        connections = connections_;
    }
    if (connections.init && !connections.init()) {
        failure = L"ng.connection.init failed!";
        return false;
    }
    ShowStatus(L"Preinitialization finished");
    return true;
}

void CQel::Initialize(const TStartOptions& options)
{
    CFrameworkLockGuard frameworkLock;
    // Only the steps that do something here are announced: the management service is not built
    // (whatever the flag says, nothing connects to it), and the TCP layer was initialised during
    // preinitialisation, with listening started on request.
    ShowStatus(L"Not connecting to ManagementServiceNg");

    ShowStatus(L"Start logtrace...");
    CTraceSink::Instance().Start();
    AppendStatus(L"done");

    // The timer service starts its thread with the first timer.
    if (options.versionServerClient && !options.skipVersionServer) {
        ShowStatus(L"Init versionserver...");
        TModuleHooks versionServer;
        {
            std::lock_guard lock(mutex_);
            versionServer = versionServer_;
        }
        if (versionServer.init)
            versionServer.init();
        AppendStatus(L"done");
    }
    ShowStatus(L"Init done.");
}

void CQel::Shutdown()
{
    // Waits for any thread that holds the lock right now.
    {
        CFrameworkLockGuard frameworkLock;
    }
    TState state = state_.load();
    do {
        if (state == stShutDown)
            return;
    } while (!state_.compare_exchange_weak(state, stShutDown));

    TModuleHooks connections;
    TModuleHooks versionServer;
    {
        std::lock_guard lock(mutex_);
        connections = connections_;
        versionServer = versionServer_;
    }
    // Users of the pool and the timers end first, so no task or expiry outlives its module.
    if (versionServer.shutdown)
        versionServer.shutdown();
    if (connections.shutdown)
        connections.shutdown();
    TimersV2::CTimers::Instance().Shutdown();
    CWorkerThreadPool::Instance().Shutdown();
}

bool InitQelFramework(const TStartOptions& options, int argc, const char* const* argv)
{
    return CQel::Instance().Init(options, argc, argv);
}

void ShutdownQelFramework()
{
    CQel::Instance().Shutdown();
}

}  // namespace Qel::Ng
