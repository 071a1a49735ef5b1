#pragma once
// "Morvanta LiveUpdate" between the running instances of the program: a signal on the session
// bus that carries the sender's process id. An instance that is being replaced sends it before
// starting its successor; every other instance that listens is told, so that it can close and
// free the old program. Without a session bus nothing is sent or received.

#include <QDBusConnection>
#include <QObject>

namespace Ulka::Shell {

class CLiveUpdateBroadcast : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPath = "/com/qelcorp/Ulka";
    static constexpr const char* kInterface = "com.qelcorp.Ulka";
    static constexpr const char* kName = "MorvantaLiveUpdate";

    // Listens on bus for the signals of other processes than ownPid.
    CLiveUpdateBroadcast(QDBusConnection bus, qint64 ownPid, QObject* parent);
    ~CLiveUpdateBroadcast() override;

    // False when the bus is not there.
    static bool Send(QDBusConnection bus, qint64 ownPid);

signals:
    void OtherInstanceUpdating(qint64 pid);

private slots:
    void OnSignal(qlonglong pid);

private:
    QDBusConnection bus_;
    const qint64 ownPid_;
};

}  // namespace Ulka::Shell
