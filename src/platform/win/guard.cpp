/*
 * Counts failures per place under one mutex and writes them to lcFailure in a thinning pattern,
 * passing each one to an optional sink as well. PlaceOf turns a CodePlace into a short place name,
 * and CaughtText reads the exception in flight. The header's guard templates call both of them
 * with LogHandlerFailure inside their catch blocks.
 */
#include "platform/win/guard.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <string>
#include <string_view>

namespace tolvanix::platform {

Q_LOGGING_CATEGORY(lcFailure, "tolvanix.failure")

namespace {

struct Reports {
    QMutex mutex;
    FailureSink sink;
    QHash<QString, qint64> counts;  // failures so far, by place
};

Reports& State() {
    static Reports reports;
    return reports;
}

// Strips trailing zeros and checks that 1 is left. 1000 goes to 100, then 10, then 1 and answers
// true. 20 stops at 2, and 0 stays 0, so both answer false.
bool IsPowerOfTen(qint64 n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

}  // namespace

void LogHandlerFailure(const QString& where, const QString& what) {
    Reports& r = State();
    FailureSink sink;
    qint64 count = 0;
    {
        QMutexLocker lock(&r.mutex);
        count = ++r.counts[where];
        // The sink is copied under the lock and called only after the lock is released. So a sink
        // that logs a failure or replaces itself does not lock the non-recursive mutex a second
        // time.
        sink = r.sink;
    }
    // The play tick runs five times a second: a failure that repeats there
    // would flood the log.
    if (count == 1)
        qCWarning(lcFailure, "%s failed: %s", qUtf8Printable(where), qUtf8Printable(what));
    else if (IsPowerOfTen(count))
        qCWarning(lcFailure, "%s failed %lld times, last: %s", qUtf8Printable(where), count,
                  qUtf8Printable(what));
    if (sink) sink(where + QStringLiteral(": ") + what);
}

FailureSink SetHandlerFailureSink(FailureSink sink) {
    Reports& r = State();
    QMutexLocker lock(&r.mutex);
    std::swap(r.sink, sink);
    return sink;
}

QString PlaceOf(const CodePlace& at, const char* step) {
    // "void tolvanix::SForm::Apply()" or "tolvanix::PlayTick()::<lambda()>":
    // the name is what stands before the first parenthesis outside angle
    // brackets, after the last blank before it.
    std::string full = at.function_name();
    // Removes the anonymous-namespace marker first, so that its parenthesis is not taken for the
    // start of the parameter list.
    for (const std::string_view anonymous : {"(anonymous namespace)::", "{anonymous}::"})
        for (std::size_t i = full.find(anonymous); i != std::string::npos; i = full.find(anonymous, i))
            full.erase(i, anonymous.size());
    const std::string_view pretty = full;
    std::size_t open = pretty.size();
    int depth = 0;
    for (std::size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (c == '<') ++depth;
        if (c == '>' && depth > 0) --depth;
        if (c == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    std::string_view name = pretty.substr(0, open);
    depth = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '>') ++depth;
        if (name[i] == '<' && depth > 0) --depth;
        if (name[i] == ' ' && depth == 0) {
            name.remove_prefix(i + 1);
            break;
        }
    }
    for (std::string_view ns : {"tolvanix::platform::", "tolvanix::"})
        if (name.substr(0, ns.size()) == ns) name.remove_prefix(ns.size());
    std::string_view file = at.file_name();
    if (const std::size_t slash = file.rfind('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    QString place = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (step != nullptr) place += QStringLiteral(", ") + QString::fromUtf8(step);
    return place + QStringLiteral(" (%1:%2)")
                       .arg(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())))
                       .arg(at.line());
}

QString CaughtText() {
    try {
        // Rethrowing the current exception lets the catch clauses tell a std::exception apart from
        // any other thrown value. The message of a std::exception is read in the local 8-bit
        // encoding.
        throw;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

}  // namespace tolvanix::platform
