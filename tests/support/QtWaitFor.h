#pragma once
// Waits in GUI tests: runs the Qt event loop between looks at a condition (see WaitFor.h), so
// that queued calls from workers and posted events get their turn.

#include "WaitFor.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace TestSupport {

inline void PumpQtEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QTest::qWait(2);
}

inline bool WaitFor(const std::function<bool()>& condition,
                    std::source_location where = std::source_location::current())
{
    return WaitFor(condition, PumpQtEvents, where);
}

// Waits until every event posted before the call has been handled: a marker posted now is handled
// after them. A check that something posted did not happen waits for this first.
inline bool WaitForPostedEvents(std::source_location where = std::source_location::current())
{
    bool handled = false;
    QMetaObject::invokeMethod(qApp, [&handled] { handled = true; }, Qt::QueuedConnection);
    return WaitFor([&] { return handled; }, PumpQtEvents, where);
}

}  // namespace TestSupport
