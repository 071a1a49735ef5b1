#pragma once
// Told by the view logic after an operation that may change a command's enabled or checked state
// (selection, following, filters, highlights, display options, the file shown...). It carries no
// state: the listener asks the commands again. Called with the framework lock held, from the GUI
// thread or a worker, so a listener must only schedule its update, never wait for anything.

class ICommandStateObserver {
public:
    virtual ~ICommandStateObserver() = default;
    virtual void CommandStatesMayHaveChanged() = 0;
};
