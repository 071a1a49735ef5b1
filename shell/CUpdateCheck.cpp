#include "CUpdateCheck.h"

#include "ApplicationInfo.h"
#include "CDlgMessageBox.h"
#include "CDlgNewVersion.h"
#include "CLiveUpdate.h"
#include "CLiveUpdateBroadcast.h"
#include "CUpdateSettings.h"
#include "CommandTable.h"
#include "FrameworkLock.h"
#include "GuiThread.h"
#include "Timers.h"

#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>

#include <unistd.h>

namespace Ulka::Shell {

namespace {

std::string Lower(const std::wstring& text)
{
    return QString::fromStdWString(text).toLower().toStdString();
}

// What the version server is asked about: this program as the platform describes it.
Qel::Ng::VersionServer::TVersionInfo OwnVersionInfo()
{
    const Qel::Ng::CApplicationInfo& info = Qel::Ng::CApplicationInfo::Instance();
    Qel::Ng::VersionServer::TVersionInfo request;
    request.applicationName = Lower(info.ApplicationName());
    request.specifier = Lower(info.Specifier());
    request.hostName = Lower(info.HostName());
    const Qel::Ng::TVersionNumbers version = info.Version();
    request.majorVersion = version.major;
    request.minorVersion = version.minor;
    request.buildVersion = version.build;
    return request;
}

QString DisplayName()
{
    return QString::fromUtf8(Ulka::Resources::kDisplayName);
}

}  // namespace

CUpdateCheck::CUpdateCheck(CProfile& profile, QMainWindow* frame, CDlgMessageBox* messageBox, std::uint32_t periodMs)
    : QObject(frame), profile_(profile), frame_(frame), messageBox_(messageBox)
{
    const TUpdateSettings settings = TUpdateSettings::Read(profile_);
    auto& timers = Qel::Ng::TimersV2::CTimers::Instance();
    server_ = std::make_unique<Qel::Ng::VersionServer::CVersionServer>(
        settings.versionServer, settings.versionServerPort, OwnVersionInfo(), connection_, timers);
    checker_ = std::make_unique<Update::CFileVersionChecker>(timers, *server_, periodMs);
    {
        CFrameworkLockGuard lock;
        checker_->StartPeriodicCheck(this);
    }
    // Another instance that replaces the program file wants this one to let go of it.
    auto* broadcast = new CLiveUpdateBroadcast(QDBusConnection::sessionBus(), ::getpid(), this);
    connect(broadcast, &CLiveUpdateBroadcast::OtherInstanceUpdating, this, &CUpdateCheck::CloseFrame);
    // The platform's shutdown after the event loop waits for the pool's tasks: a query in
    // progress must not hold it up.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CUpdateCheck::Stop);
}

CUpdateCheck::~CUpdateCheck()
{
    Stop();
}

void CUpdateCheck::Stop()
{
    CFrameworkLockGuard lock;
    if (checker_)
        checker_->StopChecking();
    checker_.reset();
    // The live update's window queries the server too; it goes when the window has ended.
    if (!updating_)
        server_.reset();  // closes its connection
}

void CUpdateCheck::CheckNow()
{
    CFrameworkLockGuard lock;
    if (checker_)
        checker_->CheckNow(false, {});
}

void CUpdateCheck::CheckForLiveUpdate()
{
    CFrameworkLockGuard lock;
    if (checker_)
        checker_->CheckNow(true, {});
}

// Both outcomes come on platform threads holding the framework lock: they only queue.
void CUpdateCheck::OnCheckFailed(const std::wstring& message, bool requested, bool liveUpdate)
{
    if (!requested || liveUpdate)
        return;
    RunOnGuiThread(this, [this, text = QString::fromStdWString(message)] { ShowMessage(text); });
}

void CUpdateCheck::OnCheckResult(bool newer, bool requested, bool liveUpdate)
{
    if (newer && liveUpdate)
        RunOnGuiThread(this, [this] { RunLiveUpdate(); });
    else if (newer && requested)
        RunOnGuiThread(this, [this] { AskToUpdate(); });
    else if (newer)
        RunOnGuiThread(this, [this] { ShowNotice(); });
    else if (requested)
        RunOnGuiThread(this, [this] { ShowMessage(QString::fromUtf8(kNoNewVersion)); });
}

void CUpdateCheck::ShowMessage(const QString& text)
{
    messageBox_->Show(DisplayName().toStdWString(), text.toStdWString());
}

void CUpdateCheck::ShowNotice()
{
    if (!notice_)
        notice_ = new CDlgNewVersion(frame_);
    notice_->show();
    notice_->raise();
}

// The question does not block the GUI thread: its answer comes back as a signal.
void CUpdateCheck::AskToUpdate()
{
    if (question_ || updating_)
        return;
    question_ = new QMessageBox(QMessageBox::Question, DisplayName(), QString::fromUtf8(kUpdateNow),
                                QMessageBox::Yes | QMessageBox::No, frame_);
    question_->setObjectName(QStringLiteral("UpdateQuestion"));
    question_->setAttribute(Qt::WA_DeleteOnClose);
    connect(question_, &QMessageBox::finished, this, [this](int result) {
        question_ = nullptr;
        if (result == QMessageBox::Yes)
            RunLiveUpdate();
    });
    question_->open();
}

void CUpdateCheck::RunLiveUpdate()
{
    if (updating_ || !server_)
        return;
    updating_ = true;
    const TUpdateSettings settings = TUpdateSettings::Read(profile_);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    int result = QDialog::Rejected;
    {
        CLiveUpdate dialog(*server_, settings.updateServer, std::filesystem::path(program.toStdString()),
                           Qel::Ng::GetCommandLineArguments(), CLiveUpdate::TOptions{}, frame_);
        result = dialog.exec();
    }
    updating_ = false;
    if (!checker_)
        Stop();  // the program ended its checks meanwhile
    // The new program runs: this instance ends so that it is the only one.
    if (result == QDialog::Accepted)
        CloseFrame();
}

void CUpdateCheck::CloseFrame()
{
    QMetaObject::invokeMethod(frame_, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace Ulka::Shell
