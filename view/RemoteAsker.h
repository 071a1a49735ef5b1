#pragma once
// What opening a file on another machine asks the user, on the GUI thread without the framework
// lock (a dialog may stay open while the readers go on). The window implements it with small
// dialogs; tests answer with a fake. Each call asks once and returns what the user said; nothing
// is kept between calls.

#include <string>

class IRemoteAsker {
public:
    // Whether the user trusts the key the host showed, named by its "SHA256:..." fingerprint; the
    // host is not yet known on this machine.
    virtual bool AcceptHostKey(const std::wstring& host, const std::wstring& fingerprint) = 0;
    // A password or a key's passphrase for host, into secret; false when the user cancelled.
    // refused: the last one given was not taken. text: the connection's own sentence.
    virtual bool AskSecret(const std::wstring& host, bool refused, const std::wstring& text, std::string& secret) = 0;

protected:
    ~IRemoteAsker() = default;
};
