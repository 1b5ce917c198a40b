// Waiting for something that happens on its own time (the engine's
// threads, the kernel, an X server, another process): a guard, never a
// pace. The deadline is generous on purpose, for a loaded machine.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace tolvanix::test {

inline constexpr int kWaitMs = 30000;

// Runs this thread's events until done() holds or timeoutMs pass; true when
// it held.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Holds this thread without running any of its events until done() holds
// or timeoutMs pass, as a stalled UI thread would; true when it held.
inline bool StallUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
    return true;
}

// Lets real time pass while the UI thread keeps handling events.
inline void RunEventsFor(int ms) {
    WaitFor([] { return false; }, ms);
}

}  // namespace tolvanix::test
