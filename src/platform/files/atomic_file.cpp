/*
 * Replaces a file's contents so that readers see either the old bytes or the new ones. The data
 * goes to a locked temporary beside the target and is synced, then renamed over the target, and
 * then the folder is synced. A link is followed first so the link itself stays. fsync and rename
 * are called through pointers that SetDiskCalls exchanges, returning the earlier pair. After a
 * write, temporaries left by killed writers are removed.
 */
#include "platform/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

namespace tolvanix::platform {
namespace {

constexpr char kTempInfix[] = ".tmp-";
// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// Atomic so SetDiskCalls may swap them while a write runs; each use loads the pointer once.
std::atomic<int (*)(int)> gFsync{&::fsync};
std::atomic<int (*)(const char*, const char*)> gRename{&::rename};

// Closes a descriptor and, unless released, removes the temporary file.
class TempFile {
  public:
    TempFile(int fd, QByteArray path) : fd_(fd), path_(std::move(path)) {}
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.isEmpty()) ::unlink(path_.constData());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const QByteArray& path() const { return path_; }
    // fd_ is cleared before close, so the destructor never closes the descriptor again, even when
    // close fails.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    // After the rename the temporary's name belongs to the target, so the path is cleared to keep
    // the destructor from unlinking the new file.
    void Keep() { path_.clear(); }

  private:
    int fd_;
    QByteArray path_;
};

// write may take fewer bytes than asked, so it loops; EINTR retries and any other error fails.
bool WriteAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Makes the rename itself durable; failures here are ignored because the new file is already in
// place.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    gFsync.load()(fd);
    ::close(fd);
}

// "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

}  // namespace

// A path that is missing or not a link comes back as it is. Relative link text is resolved from
// the link's folder: "/x/l" linking to "../f" becomes "/x/../f". Link text that is unreadable or
// fills PATH_MAX, or a chain of more than kMaxLinks + 1 links, gives an empty result.
QByteArray WriteTarget(const QByteArray& path) {
    QByteArray at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(at.constData(), buf, sizeof buf);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return {};
        const QByteArray next(buf, n);
        at = next.startsWith('/') ? next : FolderOf(at) + '/' + next;
    }
    return {};
}

DiskCalls SetDiskCalls(DiskCalls calls) {
    return {gFsync.exchange(calls.fsync), gRename.exchange(calls.rename)};
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, std::optional<mode_t> mode) {
    if (path.isEmpty()) return false;
    // Through a link, the file it leads to is replaced and the link stays.
    const QByteArray target = WriteTarget(QFile::encodeName(path));
    if (target.isEmpty()) return false;
    const QByteArray folder = FolderOf(target);

    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    // An existing target must be a writable regular file, and its permission bits carry over
    // unless a mode was given.
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return false;
        if (::access(target.constData(), W_OK) != 0) return false;
        if (!mode) mode = existing.st_mode & 07777;
    }

    int fd = -1;
    QByteArray tempPath;
    // Up to 16 random names are tried; only EEXIST, a name already taken, leads to another try.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = target + kTempInfix + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 lets the kernel apply the umask to a new file's mode.
        fd =
            ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? *mode & 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    TempFile temp(fd, tempPath);
    // Held while the temporary exists: a lock nobody holds marks one whose
    // writer was killed (the kernel lets go of a dead process's locks).
    if (::flock(temp.fd(), LOCK_EX) != 0) return false;

    // The temporary was created with at most the owner's read and write bits, so the final mode is
    // set here, before any data is written.
    if (mode && ::fchmod(temp.fd(), *mode) != 0) return false;
    if (!WriteAll(temp.fd(), data)) return false;
    if (gFsync.load()(temp.fd()) != 0) return false;
    if (!temp.Close()) return false;
    // On failure the TempFile destructor unlinks the temporary, and the target is left unchanged.
    if (gRename.load()(temp.path().constData(), target.constData()) != 0) return false;
    temp.Keep();
    SyncFolder(folder);
    RemoveLeftoverTemporaries(path);
    return true;
}

int RemoveLeftoverTemporaries(const QString& path) {
    const QByteArray written = WriteTarget(QFile::encodeName(path));
    if (written.isEmpty()) return 0;
    const QFileInfo target(QFile::decodeName(written));
    const QString prefix = target.fileName() + QLatin1String(kTempInfix);
    QDir folder = target.absoluteDir();
    int removed = 0;
    for (const QString& name : folder.entryList({prefix + '*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        // Only our own names: the prefix and a random part of digits and
        // lower-case letters.
        const QStringView rest = QStringView(name).mid(prefix.size());
        // A 32-bit number in base 36 has at most 7 digits (36^6 ≈ 2.2e9 < 2^32 < 36^7), so longer
        // names are not ours.
        if (rest.isEmpty() || rest.size() > 7) continue;
        if (!std::all_of(rest.begin(), rest.end(),
                         [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'z'); }))
            continue;
        // A writer still at work holds its temporary's lock.
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // LOCK_NB makes a held lock fail at once, so a live writer's temporary is skipped;
        // O_NOFOLLOW skips links.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(file.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace tolvanix::platform
