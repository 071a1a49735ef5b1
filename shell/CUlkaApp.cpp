#include "CUlkaApp.h"

#include "CAboutDlg.h"
#include "CFileAssociation.h"
#include "CUlkaFrame.h"
#include "CUlkaViewWnd.h"
#include "CommandLine.h"
#include "CommandTable.h"
#include "FrameworkLock.h"
#include "ApplicationInfo.h"
#include "AsyncTcp64.h"
#include "Qel.h"
#include "QtPath.h"
#include "ShellResources.h"

#include <sys/resource.h>

#include <QApplication>
#include <QIcon>

#include <cstdio>


namespace Ulka::Shell {

namespace R = Ulka::Resources;

CUlkaApp::CUlkaApp(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), recentFiles_(R::kRecentFileCount)
{
}

CUlkaApp::~CUlkaApp()
{
    frame_.reset();
}

bool CUlkaApp::InitInstance()
{
    // Reading gigabytes must not slow the machine's real work.
    ::setpriority(PRIO_PROCESS, 0, 19);

    // The platform; the viewer runs whether or not it started.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments_)
        argv.push_back(argument.c_str());
    Qel::Ng::CQel::Instance().SetConnectionsModule(
        {Qel::Ng::Connections::InitConnectionsModule, Qel::Ng::Connections::ShutdownConnectionsModule});
    Qel::Ng::InitQelFramework(Qel::Ng::TStartOptions::ForViewer(), int(argv.size()), argv.data());
    platformStarted_ = true;

    // No worker callback reaches the view while it is being built.
    CFrameworkLockGuard lock;

    // The toolkit, the settings store and the recent-file list.
    InitShellResources();
    QApplication::setOrganizationName(QString::fromUtf8(R::kRegistryKey));
    QApplication::setApplicationName(QString::fromUtf8(R::kApplicationName));
    // No display name for the toolkit: it would append it to every window title, and the
    // frame's title already reads "PATH - Ulka Viewer VERSION".
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(R::kProgramIcon)));
    recentFiles_.Load(profile_);  // and written at each change from now on

    // The command line, read here once and handed to the view's creation.
    const TCommandLine commandLine = ParseCommandLine(arguments_);
    // "-associate" registers the file types and ends without a window; the first start of a
    // user profile registers them before the window is shown.
    if (commandLine.associate) {
        // No window to tell it in: a failure goes to standard error.
        const Update::TAssociation outcome = AssociateFileTypes(profile_);
        if (!outcome.Succeeded())
            std::fprintf(stderr, "%s\n", QString::fromStdWString(DescribeAssociation(outcome).text).toLocal8Bit().constData());
        return false;
    }
    AssociateFileTypesOnFirstStart(profile_);

    // The frame with its view, which reads the display options and opens the
    // command line's file; shown at once.
    frame_ = std::make_unique<CUlkaFrame>(
        profile_, recentFiles_, [this](CCommandRouter& router) { AddCommands(router); }, commandLine);
    connect(frame_.get(), &CUlkaFrame::FileDropped, this, &CUlkaApp::OpenDocumentFile);
    frame_->show();
    frame_->repaint();
    return true;
}

int CUlkaApp::ExitInstance()
{
    if (frame_) {
        CFrameworkLockGuard lock;
        frame_->View()->View().StopAll();
    }
    if (platformStarted_) {
        Qel::Ng::ShutdownQelFramework();
        platformStarted_ = false;
    }
    return 0;
}

void CUlkaApp::OpenDocumentFile(const std::wstring& path)
{
    if (frame_)
        frame_->View()->View().OpenPath(path);  // takes the framework lock; a remote one connects first
}

void CUlkaApp::AddCommands(CCommandRouter& router)
{
    router.Add({Ulka::Commands::ID_APP_ABOUT, {}, {}, [this] { ShowAbout(); }});
}

void CUlkaApp::ShowAbout()
{
    QString version;
    {
        CFrameworkLockGuard lock;
        version = QString::fromStdWString(Qel::Ng::GetVersionText());
    }
    CAboutDlg about(version, frame_.get());
    about.exec();
}

}  // namespace Ulka::Shell
