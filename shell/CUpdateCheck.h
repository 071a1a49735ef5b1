#pragma once
// The frame's update check: the version server's connection and query (host and port from the
// settings), the hourly checker armed at creation and stopped before destruction, and the
// frame's reactions to each outcome: the message box, the "New Version" notice, the question
// whether to update now, and the live update, after whose success the main window closes. The
// outcomes arrive on platform threads and are only queued to the GUI thread from there. The main
// window also closes when another instance of the program announces that it updates itself.

#include "FileVersionChecker.h"
#include "VersionConnection.h"
#include "VersionServer.h"

#include <QObject>

#include <memory>

class QMainWindow;
class QMessageBox;

namespace Ulka::Shell {

class CDlgMessageBox;
class CDlgNewVersion;
class CProfile;

class CUpdateCheck : public QObject, private Update::IFileVersionChecker {
    Q_OBJECT
public:
    static constexpr const char* kNoNewVersion = "No new version is available";
    static constexpr const char* kUpdateNow =
        "A newer version of Ulka Viewer is available.\nDo you want to update now?";

    // The frame owns this object and the message box. periodMs: an hour, shorter only in tests.
    CUpdateCheck(CProfile& profile, QMainWindow* frame, CDlgMessageBox* messageBox,
                 std::uint32_t periodMs = Update::CFileVersionChecker::kCheckPeriodMs);
    ~CUpdateCheck() override;

    // The toolbar's "Check for updates".
    void CheckNow();
    // "-doliveupdate": a newer version is installed at once.
    void CheckForLiveUpdate();

    // Null until the notice was first shown, and the open question, if any (for tests).
    CDlgNewVersion* NewVersionNotice() const { return notice_; }
    QMessageBox* Question() const { return question_; }

private:
    void OnCheckFailed(const std::wstring& message, bool requested, bool liveUpdate) override;
    void OnCheckResult(bool newer, bool requested, bool liveUpdate) override;

    // Ends the checks and the connection; nothing is reported after it.
    void Stop();
    void ShowMessage(const QString& text);
    void ShowNotice();
    void AskToUpdate();
    void RunLiveUpdate();
    void CloseFrame();

    CProfile& profile_;
    QMainWindow* const frame_;
    CDlgMessageBox* const messageBox_;
    // Declared in the order of use: the checker queries the server, which uses the connection.
    Qel::Ng::VersionServer::CVersionConnection connection_;
    std::unique_ptr<Qel::Ng::VersionServer::CVersionServer> server_;
    std::unique_ptr<Update::CFileVersionChecker> checker_;
    CDlgNewVersion* notice_ = nullptr;
    QMessageBox* question_ = nullptr;
    bool updating_ = false;  // the live update's window is open
};

}  // namespace Ulka::Shell
