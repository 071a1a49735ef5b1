/*
 * Runs one remote connection attempt at a time as a chain of TAttempt objects. Open parses the
 * path and Start hands an attempt to a worker; ConnectTask connects and posts the result to the
 * GUI thread. OnResult then opens the file, tells the failure, or asks the user through
 * IRemoteAsker and starts a fresh attempt carrying the answer. m_pAttempt and each attempt's owner
 * are read and changed under the framework lock, and clearing owner is how a dropped attempt's
 * result is ignored.
 */
#include "RemoteOpen.h"

#include "FrameworkLock.h"
#include "MessageBar.h"
#include "RecentHosts.h"
#include "RemotePath.h"
#include "SshConnections.h"
#include "ViewDocument.h"
#include "ViewScreen.h"
#include "WorkerThreadPool.h"

#include <cstring>

// Shared by this object, the worker task and the posted GUI-thread callback, so it outlives an
// owner that gave it up.
struct CRemoteOpen::TAttempt {
    std::wstring path;
    std::shared_ptr<File::CSshConnection> connection;
    File::TConnectAnswers answers;  // wiped by the task once tried
    File::TConnectResult result;    // set by the task before it hands the attempt back
    CRemoteOpen* owner = nullptr;   // null once given up; framework lock
    IViewWindow* window = nullptr;  // the owner's, to hand the attempt back on
};

namespace {

void WipeSecret(std::string& secret)
{
    // explicit_bzero, unlike memset, is not left out because the string is cleared next.
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

CRemoteOpen::CRemoteOpen(CViewDocument& document, IViewScreen& screen, IViewWindow& window, IViewSettings& settings)
    : m_Document(document), m_Screen(screen), m_Window(window), m_Settings(settings)
{
}

CRemoteOpen::~CRemoteOpen() { GiveUp(); }

void CRemoteOpen::SetAsker(IRemoteAsker* asker) { m_pAsker = asker; }

std::wstring CRemoteOpen::ConnectingText(const std::wstring& host) { return L"Connecting to " + host + L"\u2026"; }

std::wstring CRemoteOpen::KeyNotAcceptedText(const std::wstring& host)
{
    return L"The key of " + host + L" was not accepted; nothing was opened.";
}

std::wstring CRemoteOpen::NoSecretText(const std::wstring& host)
{
    return L"No password or passphrase was given for " + host + L"; nothing was opened.";
}

void CRemoteOpen::GiveUp()
{
    CFrameworkLockGuard lock;
    if (m_pAttempt)
        m_pAttempt->owner = nullptr;
    // Dropping m_pAttempt does not stop the worker: the task and its posted callback still hold
    // the attempt, find owner null and do nothing.
    m_pAttempt.reset();
}

void CRemoteOpen::Cancel()
{
    CFrameworkLockGuard lock;
    if (!m_pAttempt)
        return;
    GiveUp();
    m_Screen.HideMessage();
}

bool CRemoteOpen::IsConnecting() const
{
    CFrameworkLockGuard lock;
    return static_cast<bool>(m_pAttempt);
}

void CRemoteOpen::Open(const std::wstring& path)
{
    CFrameworkLockGuard lock;
    GiveUp();
    const File::TRemotePathParse parsed = File::ParseRemotePath(path);
    if (!parsed.ok) {
        Tell(parsed.error);
        return;
    }
    auto attempt = std::make_shared<TAttempt>();
    attempt->path = File::RemotePathText(parsed.remote);
    attempt->connection = File::ShareSshConnection(parsed.remote);
    Start(std::move(attempt));
}

void CRemoteOpen::Start(std::shared_ptr<TAttempt> attempt)
{
    attempt->owner = this;
    attempt->window = &m_Window;
    m_pAttempt = attempt;
    m_Screen.ShowMessage(TMessage::Running(ConnectingText(attempt->connection->HostText())));
    // With no worker started the attempt is undone at once: m_pAttempt cleared, any secret it
    // carried wiped, and the failure told.
    if (!CWorkerThreadPool::Instance().StartShared<TAttempt, &CRemoteOpen::ConnectTask>(attempt, L"CRemoteOpen")) {
        m_pAttempt.reset();
        WipeSecret(attempt->answers.secret);
        Tell(L"No worker thread could be had to connect to " + attempt->connection->HostText() + L".");
    }
}

// On a worker: connecting may take as long as the network does; the window is only told.
void CRemoteOpen::ConnectTask(std::shared_ptr<TAttempt> attempt)
{
    File::TConnectResult result = attempt->connection->Connect(attempt->answers);
    // The secret is wiped right after the one Connect that used it, before the result is even
    // looked at.
    WipeSecret(attempt->answers.secret);
    CFrameworkLockGuard lock;
    // Given up while connecting: the result is dropped here, under the lock, and nothing is
    // posted.
    if (!attempt->owner)
        return;
    attempt->result = std::move(result);
    // Queued without the lock: the questions are asked with dialogs the readers must not wait for.
    attempt->window->PostToGuiThread([attempt] {
        // owner is read under the lock, but the lock is released before OnResult, which may hold
        // dialogs open.
        CRemoteOpen* owner = nullptr;
        {
            CFrameworkLockGuard guiLock;
            owner = attempt->owner;
        }
        if (owner)
            owner->OnResult(attempt);
    });
}

// The same file on the same connection, with answers still to be given.
std::shared_ptr<CRemoteOpen::TAttempt> CRemoteOpen::NextAttempt(const TAttempt& previous)
{
    auto next = std::make_shared<TAttempt>();
    next->path = previous.path;
    next->connection = previous.connection;
    return next;
}

void CRemoteOpen::OnResult(const std::shared_ptr<TAttempt>& attempt)
{
    const File::TConnectResult& result = attempt->result;
    const std::wstring host = attempt->connection->HostText();
    // Checked again after each question, since the user may have cancelled or opened something
    // else while a dialog was open.
    auto stillWanted = [&] {
        CFrameworkLockGuard lock;
        return attempt->owner == this && m_pAttempt == attempt;
    };
    switch (result.state) {
    case File::EConnectState::eConnected: {
        CFrameworkLockGuard lock;
        // The attempt is finished and detached before OpenFile, so IsConnecting is already false
        // when the file opens.
        m_pAttempt.reset();
        attempt->owner = nullptr;
        m_pConnected = attempt->connection;
        RecentHosts::Add(m_Settings, host);
        m_Document.OpenFile(attempt->path);
        return;
    }
    case File::EConnectState::eUnknownHostKey: {
        const bool accepted = m_pAsker && m_pAsker->AcceptHostKey(host, result.fingerprint);
        if (!stillWanted())
            return;
        CFrameworkLockGuard lock;
        if (!accepted) {
            GiveUp();
            Tell(KeyNotAcceptedText(host));
            return;
        }
        // A new attempt with no secret and the accepted fingerprint; GiveUp detaches the old one
        // before Start installs the new one.
        auto next = NextAttempt(*attempt);
        next->answers.acceptFingerprint = result.fingerprint;
        GiveUp();
        Start(std::move(next));
        return;
    }
    case File::EConnectState::eSecretNeeded:
    case File::EConnectState::eSecretRefused: {
        // Asked straight into the next attempt's answers, so that the secret is never copied.
        auto next = NextAttempt(*attempt);
        const bool given = m_pAsker && m_pAsker->AskSecret(host, result.state == File::EConnectState::eSecretRefused,
                                                             result.text, next->answers.secret);
        // Cancelled, or no longer wanted: the typed secret is wiped before the attempt is dropped,
        // and only a cancel of a still-wanted attempt is told.
        if (!stillWanted() || !given) {
            WipeSecret(next->answers.secret);
            if (!given && stillWanted()) {
                GiveUp();
                Tell(NoSecretText(host));
            }
            return;
        }
        CFrameworkLockGuard lock;
        GiveUp();
        Start(std::move(next));
        return;
    }
    case File::EConnectState::eHostKeyChanged:
    case File::EConnectState::eFailed:
        if (!stillWanted())
            return;
        GiveUp();
        // An empty text from the connection falls back to a plain "No connection to" sentence.
        Tell(result.text.empty() ? L"No connection to " + host + L"." : result.text);
        return;
    }
}

void CRemoteOpen::Tell(const std::wstring& text) { m_Screen.ShowMessage(TMessage::Told(TMessage::kBadImage, text)); }
