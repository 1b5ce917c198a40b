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
#include <cerrno>

namespace tolvanix::platform {
namespace {

constexpr char kTempInfix[] = ".tmp-";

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
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { path_.clear(); }

  private:
    int fd_;
    QByteArray path_;
};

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

void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data, std::optional<mode_t> mode) {
    if (path.isEmpty()) return false;
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());

    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) return false;
        if (::access(target.constData(), W_OK) != 0) return false;
        if (!mode) mode = existing.st_mode & 07777;
    }

    int fd = -1;
    QByteArray tempPath;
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

    if (mode && ::fchmod(temp.fd(), *mode) != 0) return false;
    if (!WriteAll(temp.fd(), data)) return false;
    if (::fsync(temp.fd()) != 0) return false;
    if (!temp.Close()) return false;
    if (::rename(temp.path().constData(), target.constData()) != 0) return false;
    temp.Keep();
    SyncFolder(folder);
    RemoveLeftoverTemporaries(path);
    return true;
}

int RemoveLeftoverTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1String(kTempInfix);
    QDir folder = target.absoluteDir();
    int removed = 0;
    for (const QString& name : folder.entryList({prefix + '*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        // Only our own names: the prefix and a random part of digits and
        // lower-case letters.
        const QStringView rest = QStringView(name).mid(prefix.size());
        if (rest.isEmpty() || rest.size() > 7) continue;
        if (!std::all_of(rest.begin(), rest.end(),
                         [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'z'); }))
            continue;
        // A writer still at work holds its temporary's lock.
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(file.constData()) == 0) ++removed;
        ::close(fd);
    }
    return removed;
}

}  // namespace tolvanix::platform
