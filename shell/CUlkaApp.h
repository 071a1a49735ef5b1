#pragma once
// The application object: starts the platform, reads settings, the recent-file list (which
// writes itself at each change) and the command line, and creates the main window (InitInstance);
// at exit shuts the platform down (ExitInstance). The QApplication is made by the caller beforehand.
// Handles the About command and opens recent and dropped files. "-associate" associates the
// file types without a window and tells a failure on standard error.

#include "CProfile.h"
#include "CRecentFileList.h"
#include "CommandTarget.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace Ulka::Shell {

class CUlkaFrame;

class CUlkaApp : public QObject, public ICommandTarget {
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

    bool QueryCommand(unsigned id, TCommandState& state) override;
    bool ExecuteCommand(unsigned id) override;

private:
    std::vector<std::string> arguments_;
    CProfile profile_;
    CRecentFileList recentFiles_;
    std::unique_ptr<CUlkaFrame> frame_;
    bool platformStarted_ = false;
};

}  // namespace Ulka::Shell
