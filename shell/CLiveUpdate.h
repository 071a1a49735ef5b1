#pragma once
// The modal "LiveUpdate progress" window: asks the version server itself, and when a newer
// version exists runs the live update (update/LiveUpdate.h) on a plain thread of its own,
// showing each of the four steps "Ok" or "Failed" and the failure's text. Ends with OK once the
// new program is in place and its restart started (the frame then closes), otherwise with Cancel
// through its Close button. Esc does nothing. The query's and the worker's reports reach the
// window only as queued calls; the window ends neither before its worker.

#include "LiveUpdate.h"
#include "VersionServer.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <thread>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Ulka::Shell {

class CLiveUpdate : public QDialog, private Qel::Ng::VersionServer::IQuery, private Update::ILiveUpdateProgress {
    Q_OBJECT
public:
    enum EStep { eQuery = 1, eConnect, eDownload, eRename, eCopy, eDone };

    struct TOptions {
        bool closeOldWindow = true;     // emit RestartStarted after a restart
        bool restartAfterSuccess = true;
        bool endOnFailure = false;
    };

    // The version server outlives the window. arguments: this process's command line, program
    // first; the restart gets them without "-doliveupdate".
    CLiveUpdate(Qel::Ng::VersionServer::IVersionServer& versionServer, Update::TUpdateServer updateServer,
                std::filesystem::path programFile, std::vector<std::wstring> arguments, TOptions options,
                QWidget* parent);
    ~CLiveUpdate() override;

    int Step() const { return step_; }
    QString StatusText(int step) const;   // eConnect to eCopy
    QString ErrorText() const;
    bool Closable() const;

    static constexpr const char* kUpToDate = "No new version is available";
    static constexpr const char* kQueryFailed = "Unable to query VersionServer";

signals:
    void RestartStarted();

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnQueryFailed(const std::wstring& message) override;
    void OnQueryResult(std::uint32_t response) override;
    void OnLiveUpdateStep(const std::wstring& failure) override;

    void Advance(const QString& failure);
    void ShowMessage(const QString& text);
    void StartWorker();
    void WorkerEnded(bool done);
    void Restart();

    Qel::Ng::VersionServer::IVersionServer& versionServer_;
    const Update::TUpdateServer updateServer_;
    const std::filesystem::path programFile_;
    const std::vector<std::wstring> arguments_;
    const TOptions options_;

    int step_ = eQuery;
    int ticks_ = 0;
    int timerId_ = 0;
    bool started_ = false;
    Qel::Ng::VersionServer::TQueryId query_ = 0;  // 0: none pending
    std::array<QLineEdit*, 4> status_{};           // controls 1003, 1004, 1006, 1007
    QPlainTextEdit* error_ = nullptr;              // control 1021
    QPushButton* close_ = nullptr;                 // control 1005
    std::thread worker_;
};

}  // namespace Ulka::Shell
