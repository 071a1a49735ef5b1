#pragma once
// The main frame's message bar as the view logic sees it: every request may be made on any
// thread (a worker under the framework lock included) and never waits for the GUI thread.
// The shell's CCustomCaptionBar implements it; tests record the requests.

#include <string>

class IMessageBar {
public:
    virtual ~IMessageBar() = default;

    virtual void SetText(const std::wstring& text) = 0;
    // Bitmap 230 (orange sign), 313 (green) or 314 (red).
    virtual void SetImage(unsigned bitmapId) = 0;
    virtual void ShowCloseBox(bool show) = 0;
    virtual void ShowButton(bool show) = 0;
    virtual void ShowBar(bool show) = 0;
};
