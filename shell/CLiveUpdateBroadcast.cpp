/*
 * Connects this object to the session-bus signal named by kPath, kInterface and kName while the
 * bus is connected, and disconnects it again in the destructor. Each received process id other
 * than its own is passed on as OtherInstanceUpdating. Send is the static sending side: it emits
 * one signal carrying the caller's process id.
 */
#include "CLiveUpdateBroadcast.h"

#include <QDBusMessage>

namespace Ulka::Shell {

CLiveUpdateBroadcast::CLiveUpdateBroadcast(QDBusConnection bus, qint64 ownPid, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), ownPid_(ownPid)
{
    // An empty service name takes the signal from any sender; the slot's qlonglong argument
    // matches the one Send appends.
    if (bus_.isConnected())
        bus_.connect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                     QString::fromLatin1(kName), this, SLOT(OnSignal(qlonglong)));
}

CLiveUpdateBroadcast::~CLiveUpdateBroadcast()
{
    if (bus_.isConnected())
        bus_.disconnect(QString(), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                        QString::fromLatin1(kName), this, SLOT(OnSignal(qlonglong)));
}

bool CLiveUpdateBroadcast::Send(QDBusConnection bus, qint64 ownPid)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QString::fromLatin1(kName));
    signal << qlonglong(ownPid);
    return bus.send(signal);
}

void CLiveUpdateBroadcast::OnSignal(qlonglong pid)
{
    // A signal carrying this process's own id is dropped, so an instance never reacts to its own
    // broadcast.
    if (pid != ownPid_)
        emit OtherInstanceUpdating(pid);
}

}  // namespace Ulka::Shell
