#pragma once
// Waits in GUI tests: runs the Qt event loop until a condition holds or a generous time-out
// passes, so that queued calls from workers and posted events get their turn.

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace TestSupport {

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(2);
    }
    return true;
}

}  // namespace TestSupport
