#pragma once
// What the view asks of the application around it, for the command line's switches and the
// title: the live update check (-doliveupdate), a network trace (-networktrace:PORT) and the
// trace's state after the title. The frame implements it; the view calls it on the GUI thread
// with the framework lock held.

#include <string>

class IViewShell {
public:
    virtual void CheckForLiveUpdate() = 0;
    // The trace file it opens takes the place of the command line's file.
    virtual void StartNetworkTrace(int port) = 0;
    // Appended to the title ("" for none).
    virtual std::wstring TitleSuffix() = 0;

protected:
    ~IViewShell() = default;
};
