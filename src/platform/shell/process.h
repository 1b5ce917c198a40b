// Starting other programs. Never through a shell and never by a bare name
// looked up in PATH: the program is an absolute path to an executable
// regular file, and every argument reaches it as it stands (blanks, quotes,
// ";" or "$(...)" mean nothing special).
//
// UI thread or any thread; returns as soon as the process is started and
// never waits for it to end.
#pragma once

#include <QString>
#include <QStringList>

namespace tolvanix::platform {

// True when `program` may be started: an absolute path ("/...") naming an
// existing regular file that we may execute.
bool IsStartableProgram(const QString& program);

// Starts the program detached from this process (it outlives us and is
// never waited for). False when the program is not startable or the start
// failed; *pid (when given) receives the new process id on success.
bool StartDetachedProcess(const QString& program, const QStringList& arguments, qint64* pid = nullptr);

}  // namespace tolvanix::platform
