#pragma once
// The application object: starts the platform, reads settings, the recent-file list (which
// writes itself at each change) and the command line, and creates the main window (InitInstance);
// at exit shuts the platform down (ExitInstance). The QApplication is made by the caller beforehand.
// Adds the About command to the frame's commands, and opens recent and dropped files. "-associate" associates the
// file types without a window and tells a failure on standard error.

#include "CProfile.h"
#include "CRecentFileList.h"
#include "CommandRouter.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace Ulka::Shell {

class CUlkaFrame;

class CUlkaApp : public QObject {
    Q_OBJECT
public:
    // arguments: the command line once QApplication has taken its own options out of it
    // (argv as QApplication left it, program first).
    explicit CUlkaApp(std::vector<std::string> arguments);
    ~CUlkaApp() override;

    bool InitInstance();
    int ExitInstance();

    void OpenDocumentFile(const std::wstring& path);

    CUlkaFrame* Frame() const { return frame_.get(); }
    CProfile& Profile() { return profile_; }
    CRecentFileList& RecentFiles() { return recentFiles_; }

    // The application's commands (About), given to the frame at its creation.
    void AddCommands(CCommandRouter& router);

private:
    void ShowAbout();

    std::vector<std::string> arguments_;
    CProfile profile_;
    CRecentFileList recentFiles_;
    std::unique_ptr<CUlkaFrame> frame_;
    bool platformStarted_ = false;
};

}  // namespace Ulka::Shell
