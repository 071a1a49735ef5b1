#pragma once
// The GUI-thread rule of the window classes: an operation asked for on another thread is queued
// to the GUI thread and the caller never waits. A call queued for a window that is destroyed
// before it runs is dropped (the window is the call's context object).

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

namespace Ulka::Shell {

inline bool IsGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs call at once on the GUI thread, otherwise queues it for window's thread without waiting.
template <typename Call>
void RunOnGuiThread(QObject* window, Call&& call)
{
    if (window->thread() == QThread::currentThread())
        call();
    else
        QMetaObject::invokeMethod(window, std::forward<Call>(call), Qt::QueuedConnection);
}

}  // namespace Ulka::Shell
