#include "platform/shell/process.h"

#include <QFileInfo>
#include <QProcess>

namespace tolvanix::platform {

bool IsStartableProgram(const QString& program) {
    if (!program.startsWith('/')) return false;
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
}

bool StartDetachedProcess(const QString& program, const QStringList& arguments, qint64* pid) {
    if (!IsStartableProgram(program)) return false;
    // The (program, arguments) form execs the program directly with this
    // argument vector; nothing splits or interprets a command line.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 started = 0;
    if (!process.startDetached(&started)) return false;
    if (pid) *pid = started;
    return true;
}

}  // namespace tolvanix::platform
