// Waiting for something that happens on its own time (the engine's
// threads, the kernel, an X server, another process): a guard, never a
// pace. The deadline is generous on purpose, for a loaded machine.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <functional>
#include <limits>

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

// Runs this thread's events until every event posted to it before the call
// has been handled, whatever its priority (queued calls from the engine's
// threads, repaints): the later event after which nothing posted so far can
// still come. True when it came within timeoutMs.
inline bool WaitForPostedEvents(int timeoutMs = kWaitMs) {
    // Posted last at the lowest priority, the marker is handled after them.
    class Marker : public QObject {
      public:
        bool handled = false;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            handled = true;
            return true;
        }
    };
    Marker marker;
    QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), std::numeric_limits<int>::min());
    return WaitFor([&] { return marker.handled; }, timeoutMs);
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

// Lets real time pass while the UI thread keeps handling events. Never the
// proof that something did not happen: wait for a later event that would
// come after it instead.
inline void RunEventsFor(int ms) {
    WaitFor([] { return false; }, ms);
}

}  // namespace tolvanix::test
