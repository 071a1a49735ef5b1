/*
 * Routes printf-style start-up status texts to a status window: ShowStatus and AppendStatus hand
 * their arguments to SendStatus, which formats only when CStatus reports an active window, one
 * both enabled and attached.
 */
#include "Status.h"

#include "EarlyTrace.h"

#include <cstdarg>

namespace Qel::Ng {

CStatus& CStatus::Instance()
{
    static CStatus status;
    return status;
}

void CStatus::SetEnabled(bool enabled)
{
    enabled_ = enabled;
}

void CStatus::SetWindow(IStatusWindow* window)
{
    window_ = window;
}

// A window attached while disabled stays silent until SetEnabled(true) is called.
IStatusWindow* CStatus::ActiveWindow() const
{
    return enabled_ ? window_ : nullptr;
}

namespace {

void SendStatus(bool append, const wchar_t* format, va_list args)
{
    IStatusWindow* window = CStatus::Instance().ActiveWindow();
    if (!window)
        return;  // off: not even formatted
    const std::wstring text = FormatTraceText(format, args);
    if (append)
        window->AppendText(text);
    else
        window->ShowText(text);
}

}  // namespace

void ShowStatus(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    SendStatus(false, format, args);
    va_end(args);
}

void AppendStatus(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    SendStatus(true, format, args);
    va_end(args);
}

}  // namespace Qel::Ng
