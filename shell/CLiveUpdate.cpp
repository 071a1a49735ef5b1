/*
 * A modal progress dialog for updating the program. On its first show it sends one query to the
 * version server. Any answer other than current or above-current starts a worker thread that runs
 * Update::RunLiveUpdate with this dialog as its step receiver. Step reports and the worker's end
 * are queued to the GUI thread, where Advance moves step_ through eConnect..eCopy and writes "Ok"
 * or "Failed" into the matching field. ShowMessage stops the tick timer and shows the message text
 * and the Close button. Until then, Close, the close box and Escape do not end the window.
 */
#include "CLiveUpdate.h"

#include "CLiveUpdateBroadcast.h"
#include "FrameworkLock.h"
#include "GuiThread.h"
#include "ScreenPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <unistd.h>

namespace Ulka::Shell {

namespace {

// Each tick adds one '=' to the first field, from 1 to 6 and then back to 1, so one cycle of the
// bar takes 1.5 s.
constexpr int kTickMs = 250;

QString FromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

}  // namespace

CLiveUpdate::CLiveUpdate(Qel::Ng::VersionServer::IVersionServer& versionServer, Update::TUpdateServer updateServer,
                         std::filesystem::path programFile, std::vector<std::wstring> arguments, TOptions options,
                         QWidget* parent)
    : QDialog(parent), versionServer_(versionServer), updateServer_(std::move(updateServer)),
      programFile_(std::move(programFile)), arguments_(std::move(arguments)), options_(options)
{
    setObjectName(QStringLiteral("LiveUpdate"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("LiveUpdate progress"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    const char* labels[] = {"Connect to QEL LiveUpdate server:", "Download the new executable:",
                            "Rename the current executable:", "Copy the new executable:"};
    const char* names[] = {"control1003", "control1004", "control1006", "control1007"};
    // Each label sits on an even row (0, 2, 4, 6) with its status field on the odd row below it,
    // which leaves row 8 for the message and row 9 for Close.
    for (int i = 0; i < 4; ++i) {
        layout->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i * 2, 0);
        status_[i] = new QLineEdit(this);
        status_[i]->setReadOnly(true);
        status_[i]->setObjectName(QString::fromLatin1(names[i]));
        layout->addWidget(status_[i], i * 2 + 1, 0);
    }
    error_ = new QPlainTextEdit(this);
    error_->setObjectName(QStringLiteral("control1021"));
    error_->setReadOnly(true);
    error_->hide();
    layout->addWidget(error_, 8, 0);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("control1005"));
    close_->hide();
    close_->setEnabled(false);
    layout->addWidget(close_, 9, 0, Qt::AlignRight);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    resize(265, 150);
}

CLiveUpdate::~CLiveUpdate()
{
    {
        // versionServer_ was given this object as the receiver in showEvent, so a query that is
        // still open is cancelled under the framework lock before the window goes.
        CFrameworkLockGuard lock;
        if (query_ != 0)
            versionServer_.Cancel(query_);
        query_ = 0;
    }
    // The worker ends by itself (its transfers have time limits); its last queued calls die
    // with this window.
    if (worker_.joinable())
        worker_.join();
}

QString CLiveUpdate::StatusText(int step) const
{
    // A step is mapped to its field by subtracting eConnect; any step outside eConnect..eCopy
    // gives an empty text.
    return step >= eConnect && step <= eCopy ? status_[step - eConnect]->text() : QString();
}

QString CLiveUpdate::ErrorText() const
{
    return error_->isHidden() ? QString() : error_->toPlainText();
}

bool CLiveUpdate::Closable() const
{
    return !close_->isHidden() && close_->isEnabled();
}

void CLiveUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent may come more than once; started_ limits the query and the timer to the first
    // show.
    if (started_)
        return;
    started_ = true;
    timerId_ = startTimer(kTickMs);
    CFrameworkLockGuard lock;
    Qel::Ng::VersionServer::TQueryId id = 0;
    // When Query refuses, query_ stays 0 and the message appears at once.
    if (versionServer_.Query(this, id))
        query_ = id;
    else
        ShowMessage(QString::fromUtf8(kQueryFailed));
}

void CLiveUpdate::OnQueryFailed(const std::wstring&)
{
    // The work runs on the GUI thread, where the widgets may be touched; setting query_ to 0
    // leaves the destructor nothing to cancel.
    RunOnGuiThread(this, [this] {
        query_ = 0;
        ShowMessage(QString::fromUtf8(kQueryFailed));
    });
}

void CLiveUpdate::OnQueryResult(std::uint32_t response)
{
    RunOnGuiThread(this, [this, response] {
        query_ = 0;
        using Qel::Ng::VersionServer::CResponse;
        if (response != CResponse::eVersionCurrent && response != CResponse::eVersionAboveCurrent) {
            // Anything but "up to date" is worth a look at the update server; the signature
            // decides whether its file is taken.
            StartWorker();
            return;
        }
        // Up to date: the steps run through at once, and the window says so and may be closed.
        for (int i = 0; i < 4; ++i)
            Advance({});
        ShowMessage(QString::fromUtf8(kUpToDate));
    });
}

void CLiveUpdate::StartWorker()
{
    // step_ is set to eConnect before the thread starts, so the timer's bar runs in the first
    // field and the worker's first report marks that field.
    step_ = eConnect;
    worker_ = std::thread([this] {
        const bool done = Update::RunLiveUpdate(updateServer_, programFile_, *this);
        // Queued, so WorkerEnded runs on the GUI thread after every step report the worker queued
        // before it.
        QMetaObject::invokeMethod(this, [this, done] { WorkerEnded(done); }, Qt::QueuedConnection);
    });
}

void CLiveUpdate::OnLiveUpdateStep(const std::wstring& failure)
{
    // The text is converted on the worker thread, and its copy travels in the queued call.
    const QString text = FromWide(failure);
    QMetaObject::invokeMethod(this, [this, text] { Advance(text); }, Qt::QueuedConnection);
}

void CLiveUpdate::Advance(const QString& failure)
{
    // An empty report that arrives while still at eQuery moves on to eConnect without marking any
    // field.
    if (step_ == eQuery && failure.isEmpty()) {
        step_ = eConnect;
        return;
    }
    if (step_ < eConnect || step_ > eCopy)
        return;
    QLineEdit* status = status_[step_ - eConnect];
    // On failure step_ does not advance, so WorkerEnded later finds it short of eDone and neither
    // restarts nor accepts.
    if (!failure.isEmpty()) {
        status->setText(QStringLiteral("Failed"));
        ShowMessage(failure);
        if (options_.endOnFailure)
            reject();
        return;
    }
    status->setText(QStringLiteral("Ok"));
    ++step_;
}

void CLiveUpdate::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId_)
        return QDialog::timerEvent(event);
    // The bar moves only during the connect step, and only while a worker thread exists.
    if (step_ != eConnect || !worker_.joinable())
        return;
    // ticks_ 0 gives 1, 5 gives 6, and 6 gives 1 again.
    ticks_ = ticks_ % 6 + 1;
    status_[0]->setText(QString(ticks_, QLatin1Char('=')));
}

void CLiveUpdate::WorkerEnded(bool done)
{
    // join waits for whatever the thread still runs after it queued this call.
    if (worker_.joinable())
        worker_.join();
    // When the update did not finish, the window stays open so its message can be read.
    if (!done || step_ != eDone)
        return;
    if (options_.restartAfterSuccess)
        Restart();
    accept();
}

void CLiveUpdate::Restart()
{
    const std::vector<std::wstring> arguments = Update::RestartArguments(arguments_);
    QStringList list;
    // Element 0 of the restart arguments is not passed; the program to start is taken from
    // programFile_.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        list << FromWide(arguments[i]);
    // decodeName turns the path's on-disk bytes back into a QString.
    const QString program = QFile::decodeName(QByteArray::fromStdString(programFile_.string()));
    // Other instances close and let go of the old program before the new one starts.
    if (CLiveUpdateBroadcast::Send(QDBusConnection::sessionBus(), ::getpid()))
        QThread::msleep(250);
    // RestartStarted is emitted only when the new process started and closeOldWindow is set.
    if (QProcess::startDetached(program, list) && options_.closeOldWindow)
        emit RestartStarted();
}

void CLiveUpdate::ShowMessage(const QString& text)
{
    // Stops the bar so that it no longer overwrites the first field; timerId_ 0 means no timer is
    // running.
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
    error_->setPlainText(text);
    error_->show();
    close_->show();
    close_->setEnabled(true);
    // The window grows to make room for the message.
    resize(265, 250);
}

void CLiveUpdate::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed before QDialog can reject on it, so an update in progress is not cut off
    // by that key.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void CLiveUpdate::closeEvent(QCloseEvent* event)
{
    // Only the Close button ends the window before it is done: a running update is not cut off.
    if (!Closable())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

}  // namespace Ulka::Shell
