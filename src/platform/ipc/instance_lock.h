// One running player per user: an flock on a lock file in the user's private
// runtime folder. The kernel drops the lock when its holder dies, so a lock
// file left behind by a crashed player never blocks the next start.
//
// Everything here runs on the UI thread and never blocks.
#pragma once

#include <QString>

#include "platform/ipc/unique_fd.h"

namespace tolvanix::platform {

// The user's private folder for the lock and the hand-over socket, with a
// trailing "/": $XDG_RUNTIME_DIR when it is an absolute folder owned by this
// user and closed to others, else /tmp/tolvanix-<uid>/ (created 0700; refused
// when it exists but is not a real folder of ours closed to others).
// Empty when neither can be had.
QString InstanceFolder();
// The fall-back folder of InstanceFolder alone, /tmp/tolvanix-<uid>/, under
// the same rules; empty when it cannot be had.
QString TmpInstanceFolder();

class InstanceLock {
  public:
    enum class Result { Acquired, HeldElsewhere, Unavailable };

    explicit InstanceLock(QString path) : path_(std::move(path)) {}

    // Takes the lock without waiting. Acquired also when this holder has it
    // already. Unavailable: the file cannot be opened or locked at all.
    Result TryAcquire();
    bool Held() const { return fd_.Valid(); }
    void Release() { fd_.Reset(); }
    const QString& Path() const { return path_; }

  private:
    QString path_;
    UniqueFd fd_;
};

// The process-wide answer to "is another player running for this user?".
// The first call decides and keeps its answer for the life of the process,
// so Main and the main window's load always agree; when it finds no other
// player it keeps the lock, which makes this process the one that others
// hand their files to. A lock that cannot be had at all (no private folder)
// counts as no other player: a live player is the only thing that may stop
// a start.
bool AnotherInstanceRunning();

// True when this process holds the instance lock (only then may it take
// over the hand-over socket).
bool HoldsInstanceLock();

}  // namespace tolvanix::platform
