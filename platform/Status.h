#pragma once
// The start-up's status texts. They reach a status window only when the start options ask for
// one and a window is attached; the viewer asks for none, so they show nowhere. ShowStatus
// begins a new text, AppendStatus adds to the current one (printf-style wide formats).

#include <string>

namespace Qel::Ng {

class IStatusWindow {
public:
    virtual void ShowText(const std::wstring& text) = 0;
    virtual void AppendText(const std::wstring& text) = 0;

protected:
    ~IStatusWindow() = default;
};

class CStatus {
public:
    static CStatus& Instance();

    void SetEnabled(bool enabled);
    // The window must outlive its attachment; null detaches.
    void SetWindow(IStatusWindow* window);
    IStatusWindow* ActiveWindow() const;  // null while off

private:
    CStatus() = default;
    bool enabled_ = false;            // only the start-up thread changes these
    IStatusWindow* window_ = nullptr;
};

void ShowStatus(const wchar_t* format, ...);
void AppendStatus(const wchar_t* format, ...);

}  // namespace Qel::Ng
