#pragma once
// Opens a file on another machine the way a local one is opened, once its host is connected. The
// connecting runs on a worker, never on the GUI thread; its result comes back to the GUI thread,
// where what it needs is asked through IRemoteAsker (the host's unknown key, a password or
// passphrase) without the framework lock, and the worker connects again with the answer. The
// answer is held only for that one attempt: a secret is wiped once it was tried, and never
// stored, logged or traced. A refused changed key and a connection that cannot be made are told
// in the message bar and open nothing. A host connected to goes to the top of the recent hosts.
// One attempt at a time: a new Open (or GiveUp, or Cancel) leaves the earlier one's result
// unheard; a worker still waiting for a host that does not answer ends on its own.

#include "GuiThreadWindow.h"
#include "RemoteAsker.h"
#include "SshConnection.h"
#include "ViewSettings.h"

#include <memory>
#include <string>

class CViewDocument;
class IViewScreen;

class CRemoteOpen {
public:
    // Construct on the GUI thread. Every reference must outlive this object.
    CRemoteOpen(CViewDocument& document, IViewScreen& screen, IViewWindow& window, IViewSettings& settings);
    ~CRemoteOpen();
    CRemoteOpen(const CRemoteOpen&) = delete;
    CRemoteOpen& operator=(const CRemoteOpen&) = delete;

    // Who answers the questions (may be null: a question is then answered no). GUI thread.
    void SetAsker(IRemoteAsker* asker);

    // Connects to the host of path (a remote path in its canonical text) and opens the file.
    // A path that names no remote file is told in the message bar. GUI thread, lock held or not.
    void Open(const std::wstring& path);
    // The running attempt's result, when it comes, is not acted on.
    void GiveUp();
    // The user stopped the attempt (the message bar's Cancel): given up, and the bar's
    // "Connecting" goes.
    void Cancel();
    bool IsConnecting() const;

    // "Connecting to HOST…"
    static std::wstring ConnectingText(const std::wstring& host);
    // The host's key was not accepted.
    static std::wstring KeyNotAcceptedText(const std::wstring& host);
    // No password or passphrase was given.
    static std::wstring NoSecretText(const std::wstring& host);

    struct TAttempt;

private:
    static void ConnectTask(std::shared_ptr<TAttempt> attempt);
    static std::shared_ptr<TAttempt> NextAttempt(const TAttempt& previous);
    void Start(std::shared_ptr<TAttempt> attempt);
    void OnResult(const std::shared_ptr<TAttempt>& attempt);
    void Tell(const std::wstring& text);

    CViewDocument& m_Document;
    IViewScreen& m_Screen;
    IViewWindow& m_Window;
    IViewSettings& m_Settings;
    IRemoteAsker* m_pAsker = nullptr;
    std::shared_ptr<TAttempt> m_pAttempt;  // the running attempt; null when none runs
    // The last connection made, held so that the open finds the connection it made (the file's
    // readers hold it from then on).
    std::shared_ptr<File::CSshConnection> m_pConnected;
};
