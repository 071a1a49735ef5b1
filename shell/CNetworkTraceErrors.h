#pragma once
// Where the network trace receiver's errors go: the process's modeless message box, with the
// caption "Networktrace Error". Reachable from any thread (the box moves to the GUI thread).

#include "NetworkTrace.h"

namespace Ulka::Shell {

class CDlgMessageBox;

class CNetworkTraceErrors : public Qel::Ng::Connections::INetworkTrace {
public:
    explicit CNetworkTraceErrors(CDlgMessageBox& box) : box_(box) {}
    void OnNetworkTraceError(const std::wstring& message) override;

private:
    CDlgMessageBox& box_;
};

}  // namespace Ulka::Shell
