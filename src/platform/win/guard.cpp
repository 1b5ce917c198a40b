#include "platform/win/guard.h"

#include <QtGlobal>

namespace tolvanix::platform {
namespace {
std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
}  // namespace

void LogHandlerFailure(const QString& where, const QString& what) {
    const QString line = where + QStringLiteral(": ") + what;
    qWarning("tolvanix: handler failed: %s", qUtf8Printable(line));
    if (Sink()) Sink()(line);
}

void SetHandlerFailureSink(std::function<void(const QString& line)> sink) {
    Sink() = std::move(sink);
}

}  // namespace tolvanix::platform
