#include "platform/ipc/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <optional>

namespace tolvanix::platform {

namespace {

// A folder we may keep private files in: a real folder (not a link), ours,
// and closed to group and others.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

QString TmpInstanceFolder() {
    const QByteArray path = "/tmp/tolvanix-" + QByteArray::number(static_cast<qulonglong>(::geteuid()));
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
    if (!IsPrivateFolder(path)) return {};
    return QFile::decodeName(path) + "/";
}

QString InstanceFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsPrivateFolder(runtime)) {
        QString folder = QFile::decodeName(runtime);
        if (!folder.endsWith('/')) folder += '/';
        return folder;
    }
    return TmpInstanceFolder();
}

InstanceLock::Result InstanceLock::TryAcquire() {
    if (fd_.Valid()) return Result::Acquired;
    if (path_.isEmpty()) return Result::Unavailable;
    const QByteArray native = QFile::encodeName(path_);
    // O_NOFOLLOW: a link planted in our place must not make us lock (or
    // create) some other file.
    UniqueFd fd(::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid()) return Result::Unavailable;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    fd_ = std::move(fd);
    return Result::Acquired;
}

namespace {

InstanceLock& ProcessLock() {
    static InstanceLock lock(InstanceFolder().isEmpty() ? QString() : InstanceFolder() + "Tolvanix2010.lock");
    return lock;
}

}  // namespace

bool AnotherInstanceRunning() {
    static const std::optional<bool> answer = [] {
        return ProcessLock().TryAcquire() == InstanceLock::Result::HeldElsewhere;
    }();
    return *answer;
}

bool HoldsInstanceLock() {
    AnotherInstanceRunning();
    return ProcessLock().Held();
}

}  // namespace tolvanix::platform
