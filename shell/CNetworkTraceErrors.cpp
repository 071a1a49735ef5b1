/*
 * Shows each network trace error in the shared message box under a fixed caption.
 */
#include "CNetworkTraceErrors.h"

#include "CDlgMessageBox.h"

namespace Ulka::Shell {

void CNetworkTraceErrors::OnNetworkTraceError(const std::wstring& message)
{
    box_.Show(L"Networktrace Error", message);
}

}  // namespace Ulka::Shell
