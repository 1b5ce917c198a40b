// The barrier around every event handler, timer tick and window procedure:
// an exception thrown inside is logged once, with the place it came from,
// and goes no further. Failures stay local to the handler that had them.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace tolvanix::platform {

// Writes one failure line (qWarning, and the sink when one is set).
void LogHandlerFailure(const QString& where, const QString& what);

// Replaces where failure lines go as well as qWarning; an empty function
// removes it. Tests count failures with it.
void SetHandlerFailureSink(std::function<void(const QString& line)> sink);

// Runs fn; answers false when it threw (after logging), true otherwise.
template <class F>
bool RunGuarded(const QString& where, F&& fn) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (const std::exception& e) {
        LogHandlerFailure(where, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogHandlerFailure(where, QStringLiteral("unknown exception"));
    }
    return false;
}

}  // namespace tolvanix::platform
