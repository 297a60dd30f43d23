#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace zelmora::test {

// Serves the window's events until the condition holds or the limit passes; whether it held. The condition is
// checked whenever events were served and at least every 5 ms; in between the thread sleeps in the event loop,
// so a long wait costs no CPU (a loop of processEvents calls returns at once when nothing is queued and spins).
inline bool RunEventsUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    QTimer tick;
    tick.start(5);
    while (!condition()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace zelmora::test
