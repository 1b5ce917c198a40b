#include "platform/registry/registry_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/ipc/unique_fd.h"
#include "platform/registry/registry_file.h"

namespace tolvanix::platform {
namespace {

Q_LOGGING_CATEGORY(lcRegistry, "tolvanix.registry")

using registry_file::Fold;
using registry_file::Node;
using registry_file::Parse;
using registry_file::Serialize;

QStringList SplitPath(const QString& path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

Node* FindKey(Node* root, const QStringList& parts) {
    Node* n = root;
    for (const QString& p : parts) {
        auto it = n->keys.find(Fold(p));
        if (it == n->keys.end()) return nullptr;
        n = it->second.get();
    }
    return n;
}

// Creates missing keys; reports through `created` whether anything was new.
Node* FindOrCreateKey(Node* root, const QStringList& parts, bool* created) {
    Node* n = root;
    for (const QString& p : parts) {
        auto& slot = n->keys[Fold(p)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = p;
            *created = true;
        }
        n = slot.get();
    }
    return n;
}

// What a change made of the tree: nothing it could do (the writer returns
// false), nothing new (nothing to write), or something to write.
enum class Outcome { Refused, Unchanged, Changed };
using Change = std::function<Outcome(Node&)>;

// --- files ---------------------------------------------------------------

enum class FileState { Missing, Unreadable, Present };

// Which file a path names and how it stands: another inode, size, time or
// state means another file or a change to it. The inode of a file read is
// kept open, so no later file can take its number.
struct FileId {
    FileState state = FileState::Missing;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};
    // Whether a path still names this file as it was (whether it could be
    // read is the reader's to say).
    bool operator==(const FileId& o) const {
        if (state == FileState::Missing || o.state == FileState::Missing) return state == o.state;
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileId IdOf(const struct stat& st) {
    return {S_ISREG(st.st_mode) ? FileState::Present : FileState::Unreadable,
            st.st_dev,
            st.st_ino,
            st.st_size,
            st.st_mtim,
            st.st_ctim};
}

FileId IdOfPath(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) return IdOf(st);
    return {errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable};
}

// Tells of writes to the files a store has read (inotify): a file changed
// in place can keep its inode, size and times when two writes fall within
// one tick of the file system's clock. Without inotify the times alone tell.
class FileWatch {
  public:
    // Watches the file open as fd from now on; -1 when it cannot.
    int Watch(int fd) {
        if (!inotify_.Valid()) inotify_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!inotify_.Valid()) return -1;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int watch = ::inotify_add_watch(inotify_.Get(), self.constData(),
                                              IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
        if (watch < 0) return -1;
        Touched(watch);  // what came before is what is read now
        live_.insert(watch);
        return watch;
    }
    void Unwatch(int watch) {
        if (live_.erase(watch) == 0) return;
        ::inotify_rm_watch(inotify_.Get(), watch);
        Take();
        touched_.erase(watch);
    }
    // Whether the file saw a write since it was watched or last asked.
    bool Touched(int watch) {
        Take();
        return touched_.erase(watch) > 0;
    }

  private:
    void Take() {
        if (!inotify_.Valid()) return;
        alignas(inotify_event) char buf[4096];
        ssize_t n;
        while ((n = ::read(inotify_.Get(), buf, sizeof buf)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // Events lost: any file may have changed.
                if (e->mask & IN_Q_OVERFLOW) touched_.insert(live_.begin(), live_.end());
                if (live_.count(e->wd) > 0) touched_.insert(e->wd);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

    UniqueFd inotify_;
    std::set<int> live_, touched_;
};

// A hive file as it was read: its bytes, which file it was, and that file
// held open.
struct FileRead {
    FileId id;
    QByteArray bytes;
    UniqueFd fd;
    int watch = -1;
    QString why;  // why it was not read
};

FileRead ReadHiveFile(const QString& path, FileWatch& watch) {
    FileRead r;
    // Without waiting: a FIFO put where the file should be must not hold
    // the start, and is not read.
    r.fd =
        UniqueFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!r.fd.Valid()) {
        const int error = errno;
        r.id = IdOfPath(path);
        if (r.id.state != FileState::Missing) r.id.state = FileState::Unreadable;
        r.why = QString::fromLocal8Bit(std::strerror(error));
        return r;
    }
    // Watched before it is read, so that no write after the read goes unseen.
    r.watch = watch.Watch(r.fd.Get());
    // A file changed while it was read is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat before {};
        if (::fstat(r.fd.Get(), &before) != 0) break;
        r.id = IdOf(before);
        if (r.id.state != FileState::Present) {
            r.why = QStringLiteral("not a regular file");
            return r;
        }
        r.bytes.clear();
        r.bytes.reserve(static_cast<qsizetype>(before.st_size));
        char buf[65536];
        off_t at = 0;
        ssize_t n = 0;
        while ((n = ::pread(r.fd.Get(), buf, sizeof buf, at)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            r.bytes.append(buf, n);
            at += n;
        }
        struct stat after {};
        if (n < 0 || ::fstat(r.fd.Get(), &after) != 0) break;
        if (IdOf(after) == r.id) return r;
        errno = EAGAIN;  // changed all the while
    }
    r.id.state = FileState::Unreadable;
    r.why = QString::fromLocal8Bit(std::strerror(errno));
    r.bytes.clear();
    return r;
}

// An exclusive flock on the hive's lock file, held for one read-modify-write.
class HiveLock {
  public:
    explicit HiveLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        int rc;
        do rc = ::flock(fd_, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

bool EnsureFolder(const QString& folder) {
    const QByteArray f = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(f.constData(), &st) == 0) return S_ISDIR(st.st_mode);
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent)) return false;
    if (::mkdir(f.constData(), 0700) != 0 && errno != EEXIST) return false;
    return ::stat(f.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* HiveBaseName(RegHive hive) {
    switch (hive) {
        case RegHive::CurrentUser:
            return "hkcu";
        case RegHive::ClassesRoot:
            return "hkcr";
        case RegHive::LocalMachine:
            return "hklm";
    }
    return "hkcu";
}

// A name for a damaged file beside the file it was, that no file has yet:
// the file's name, the local date and time, and a count when one of that
// second is there already.
QByteArray SetAsideName(const QByteArray& file) {
    const QByteArray stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toLatin1();
    for (int n = 1;; ++n) {
        const QByteArray name =
            file + '.' + stamp + (n == 1 ? QByteArray() : '-' + QByteArray::number(n)) + ".bad";
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 && errno == ENOENT) return name;
        if (n == 1000) return {};
    }
}

struct HiveCache {
    QString file;  // the file the tree came from
    bool valid = false;
    FileId seen;                // which file that was and how it stood
    UniqueFd held;              // it, kept open
    int watch = -1;             // and watched
    bool newer = false;         // of a later version: never written over
    bool toldInMemory = false;  // the log has said so
    std::unique_ptr<Node> root = std::make_unique<Node>();
    // Changes the file does not hold: those of an open batch, and those of
    // a hive kept in memory. Made again whenever the file is read anew.
    std::vector<Change> pending;
};

}  // namespace

RegValue RegValue::FromDword(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return {RegType::Dword, b};
}

struct RegistryStore::Impl {
    QString fixedFolder;  // empty: follow the environment
    std::mutex mutex;
    std::array<HiveCache, 3> hives;
    FileWatch watch;
    int batchDepth = 0;
    QString lastWriteError;

    QString Folder() const { return fixedFolder.isEmpty() ? DefaultFolder() : fixedFolder; }
    QString File(RegHive hive) const { return Folder() + "/" + HiveBaseName(hive) + ".json"; }
    QString LockFile(RegHive hive) const { return Folder() + "/." + HiveBaseName(hive) + ".lock"; }
    HiveCache& Cache(RegHive hive) { return hives[static_cast<size_t>(hive)]; }

    // The cached tree, read again only when the file changed. `locked`
    // tells whether the caller holds the hive lock.
    HiveCache& Current(RegHive hive, bool locked) {
        HiveCache& c = Cache(hive);
        const QString file = File(hive);
        const bool touched = c.watch >= 0 && watch.Touched(c.watch);
        if (!c.valid || c.file != file || touched || IdOfPath(file) != c.seen) Load(hive, c, file, locked);
        return c;
    }

    void Load(RegHive hive, HiveCache& c, const QString& file, bool locked) {
        FileRead read = ReadHiveFile(file, watch);
        const bool sameFile = c.valid && c.file == file && read.id == c.seen;
        Hold(c, file, read);
        c.root = std::make_unique<Node>();
        c.newer = false;
        if (read.id.state == FileState::Unreadable && !sameFile)
            qCWarning(lcRegistry).noquote() << file << "is not read (" + read.why + "): the hive is empty";
        if (read.id.state == FileState::Present) {
            registry_file::Reading reading = Parse(read.bytes);
            for (const QString& what : reading.dropped)
                qCWarning(lcRegistry).noquote() << file << "left out" << what;
            const bool nothingRead = !reading.root;
            if (reading.root) c.root = std::move(reading.root);
            c.newer = reading.newer;
            if (c.newer && !sameFile) {
                c.toldInMemory = false;
                qCWarning(lcRegistry).noquote()
                    << file << "is of a later version: read for what this version knows, never written over";
            }
            if (!reading.dropped.isEmpty() && !c.newer) SetAside(hive, c, read, nothingRead, locked);
        }
        for (const Change& change : c.pending) change(*c.root);
    }

    // The file read is the one the tree stands for from now on.
    void Hold(HiveCache& c, const QString& file, FileRead& read) {
        if (c.watch >= 0 && c.watch != read.watch) watch.Unwatch(c.watch);
        c.watch = read.watch;
        c.held = std::move(read.fd);
        c.file = file;
        c.seen = read.id;
        c.valid = true;
    }

    // Keeps a damaged file aside under a name of its own, under the lock and
    // only while the file is still the one read (a good file another process
    // just wrote is never moved). A file of which nothing was kept goes; one
    // that kept a part is written again with that part.
    void SetAside(RegHive hive, HiveCache& c, const FileRead& read, bool whole, bool locked) {
        std::optional<HiveLock> lock;
        if (!locked) lock.emplace(LockFile(hive));
        const QByteArray file = WriteTarget(QFile::encodeName(c.file));
        if (file.isEmpty() || IdOfPath(c.file) != read.id) {
            c.valid = false;  // changed meanwhile: read it again next time
            return;
        }
        const QByteArray aside = SetAsideName(file);
        const bool kept =
            !aside.isEmpty() && (::link(file.constData(), aside.constData()) == 0 ||
                                 WriteFileAtomically(QFile::decodeName(aside), read.bytes, 0600));
        if (!kept) {
            qCWarning(lcRegistry).noquote() << c.file << "is damaged and cannot be kept aside: left as it is";
            return;
        }
        qCWarning(lcRegistry).noquote() << c.file << "is damaged: kept as" << QFile::decodeName(aside);
        if (whole) {
            ::unlink(file.constData());
            FileRead gone;
            Hold(c, c.file, gone);
        } else if (!Write(c)) {
            // Kept aside but not written again: the tree stands for the file
            // as it is now (the link counts among its changes).
            c.valid = true;
            c.seen = IdOfPath(c.file);
            if (c.watch >= 0) watch.Touched(c.watch);
        }
    }

    // Writes the tree to the hive's file, which from then on is the one
    // read. Under the hive lock.
    bool Write(HiveCache& c) {
        errno = 0;
        if (!WriteFileAtomically(c.file, Serialize(*c.root), 0600)) {
            c.valid = false;  // the tree no longer matches the file
            return Refused("cannot write", c.file);
        }
        // The file just written is the one read from now on.
        FileRead written;
        written.fd =
            UniqueFd(::open(QFile::encodeName(c.file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (written.fd.Valid()) written.watch = watch.Watch(written.fd.Get());
        struct stat st {};
        if (!written.fd.Valid() || ::fstat(written.fd.Get(), &st) != 0) {
            watch.Unwatch(written.watch);
            c.valid = false;  // read it again next time
            return true;
        }
        written.id = IdOf(st);
        Hold(c, c.file, written);
        return true;
    }

    // A hive whose file is of a later version keeps its changes in memory
    // (`change` may be empty: a batch's, already made).
    bool KeepInMemory(HiveCache& c, Change change) {
        const Outcome outcome = change ? change(*c.root) : Outcome::Unchanged;
        if (outcome == Outcome::Changed) c.pending.push_back(std::move(change));
        if (!c.pending.empty() && !c.toldInMemory) {
            qCWarning(lcRegistry).noquote()
                << c.file << "is of a later version: changes are kept in memory only";
            c.toldInMemory = true;
        }
        return outcome != Outcome::Refused;
    }

    // Under the hive lock: the file read again if it changed (the pending
    // changes made again on it), the change made, and what the file does
    // not hold yet written. `change` may be empty (a batch's end).
    bool Commit(RegHive hive, Change change) {
        HiveCache& cache = Cache(hive);
        const auto refuse = [&](const char* what, const QString& file) {
            Refused(what, file);
            if (!cache.newer) {
                cache.pending.clear();  // a failed write leaves the hive as its file is
                cache.valid = false;
            }
            return false;
        };
        errno = 0;
        if (!EnsureFolder(Folder())) return refuse("cannot make the folder", Folder());
        HiveLock lock(LockFile(hive));
        if (!lock.held()) return refuse("cannot lock", LockFile(hive));
        // Every write of the hive runs under this lock, so a temporary file
        // beside it now is one a killed writer left behind.
        RemoveLeftoverTemporaries(File(hive));
        HiveCache& c = Current(hive, true);
        // A file we cannot read is never written over: its values would be lost.
        if (c.seen.state == FileState::Unreadable)
            return refuse("cannot read, so will not write over", c.file);
        if (c.newer) return KeepInMemory(c, std::move(change));
        const Outcome outcome = change ? change(*c.root) : Outcome::Unchanged;
        if (outcome != Outcome::Changed && c.pending.empty()) return outcome != Outcome::Refused;
        const bool written = Write(c);
        c.pending.clear();
        return written && outcome != Outcome::Refused;
    }

    // One change: written at once, or taken into the open batch.
    bool Modify(RegHive hive, Change change) {
        std::lock_guard guard(mutex);
        lastWriteError.clear();
        if (batchDepth == 0) return Commit(hive, std::move(change));
        HiveCache& c = Current(hive, false);
        if (c.seen.state == FileState::Unreadable)
            return Refused("cannot read, so will not write over", c.file);
        if (c.newer) return KeepInMemory(c, std::move(change));
        const Outcome outcome = change(*c.root);
        if (outcome == Outcome::Changed) c.pending.push_back(std::move(change));
        return outcome != Outcome::Refused;
    }

    // Each hive the batch changed written once.
    bool EndBatch() {
        std::lock_guard guard(mutex);
        if (batchDepth == 0 || --batchDepth > 0) return true;
        lastWriteError.clear();
        bool written = true;
        for (size_t i = 0; i < hives.size(); ++i) {
            if (!hives[i].pending.empty() && !hives[i].newer && !Commit(static_cast<RegHive>(i), {}))
                written = false;
        }
        return written;
    }

    // Keeps why a write failed, with the system's reason when it gave one.
    bool Refused(const char* what, const QString& file) {
        const int error = errno;
        lastWriteError = QString::fromLatin1(what) + u' ' + file;
        if (error != 0) lastWriteError += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
};

RegistryStore::RegistryStore(const QString& folder) : impl_(std::make_unique<Impl>()) {
    impl_->fixedFolder = folder;
}

RegistryStore::~RegistryStore() = default;

RegistryStore& RegistryStore::Default() {
    // Never destroyed: the settings are still written from an exit handler.
    static RegistryStore& store = *new RegistryStore{QString()};
    return store;
}

QString RegistryStore::DefaultFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
    return base + "/tolvanix";
}

QString RegistryStore::Folder() const {
    return impl_->Folder();
}

QString RegistryStore::LastWriteError() const {
    std::lock_guard guard(impl_->mutex);
    return impl_->lastWriteError;
}
QString RegistryStore::HiveFile(RegHive hive) const {
    return impl_->File(hive);
}

void RegistryStore::BeginBatch() {
    std::lock_guard guard(impl_->mutex);
    ++impl_->batchDepth;
}

bool RegistryStore::EndBatch() {
    return impl_->EndBatch();
}

bool RegistryStore::CreateKey(RegHive hive, const QString& path) {
    return impl_->Modify(hive, [parts = SplitPath(path)](Node& root) {
        bool created = false;
        FindOrCreateKey(&root, parts, &created);
        return created ? Outcome::Changed : Outcome::Unchanged;
    });
}

bool RegistryStore::KeyExists(RegHive hive, const QString& path) {
    std::lock_guard guard(impl_->mutex);
    return FindKey(impl_->Current(hive, false).root.get(), SplitPath(path)) != nullptr;
}

bool RegistryStore::DeleteKey(RegHive hive, const QString& path) {
    QStringList parts = SplitPath(path);
    if (parts.isEmpty()) return false;
    const QString last = parts.takeLast();
    return impl_->Modify(hive, [parts, last](Node& root) {
        Node* parent = FindKey(&root, parts);
        return parent && parent->keys.erase(Fold(last)) > 0 ? Outcome::Changed : Outcome::Refused;
    });
}

bool RegistryStore::DeleteLeafKey(RegHive hive, const QString& path) {
    QStringList parts = SplitPath(path);
    if (parts.isEmpty()) return false;
    const QString last = parts.takeLast();
    return impl_->Modify(hive, [parts, last](Node& root) {
        Node* parent = FindKey(&root, parts);
        if (parent == nullptr) return Outcome::Refused;
        const auto it = parent->keys.find(Fold(last));
        if (it == parent->keys.end() || !it->second->keys.empty()) return Outcome::Refused;
        parent->keys.erase(it);
        return Outcome::Changed;
    });
}

bool RegistryStore::ReplaceKey(RegHive hive, const QString& path,
                               const QList<std::pair<QString, RegValue>>& values) {
    const QStringList parts = SplitPath(path);
    if (parts.isEmpty()) return false;
    return impl_->Modify(hive, [parts, values](Node& root) {
        bool created = false;
        Node* parent = FindOrCreateKey(&root, parts.mid(0, parts.size() - 1), &created);
        auto key = std::make_unique<Node>();
        key->name = parts.last();
        for (const auto& [name, value] : values) {
            auto [it, inserted] = key->values.try_emplace(Fold(name), name, value);
            if (!inserted) it->second.second = value;
        }
        std::unique_ptr<Node>& slot = parent->keys[Fold(parts.last())];
        if (!created && slot && registry_file::SameTree(*slot, *key)) return Outcome::Unchanged;
        slot = std::move(key);
        return Outcome::Changed;
    });
}

bool RegistryStore::SetValue(RegHive hive, const QString& path, const QString& name, const RegValue& value) {
    return impl_->Modify(hive, [parts = SplitPath(path), name, value](Node& root) {
        bool created = false;
        Node* key = FindOrCreateKey(&root, parts, &created);
        auto [it, inserted] = key->values.try_emplace(Fold(name), name, value);
        if (inserted) return Outcome::Changed;
        if (it->second.second == value) return Outcome::Unchanged;
        it->second.second = value;  // the name keeps its first spelling
        return Outcome::Changed;
    });
}

std::optional<RegValue> RegistryStore::GetValue(RegHive hive, const QString& path, const QString& name) {
    std::lock_guard guard(impl_->mutex);
    Node* key = FindKey(impl_->Current(hive, false).root.get(), SplitPath(path));
    if (!key) return std::nullopt;
    auto it = key->values.find(Fold(name));
    if (it == key->values.end()) return std::nullopt;
    return it->second.second;
}

bool RegistryStore::DeleteValue(RegHive hive, const QString& path, const QString& name) {
    return impl_->Modify(hive, [parts = SplitPath(path), name](Node& root) {
        Node* key = FindKey(&root, parts);
        return key && key->values.erase(Fold(name)) > 0 ? Outcome::Changed : Outcome::Refused;
    });
}

QStringList RegistryStore::SubKeyNames(RegHive hive, const QString& path) {
    std::lock_guard guard(impl_->mutex);
    QStringList names;
    if (Node* key = FindKey(impl_->Current(hive, false).root.get(), SplitPath(path)))
        for (const auto& [folded, child] : key->keys) names << child->name;
    return names;
}

QStringList RegistryStore::ValueNames(RegHive hive, const QString& path) {
    std::lock_guard guard(impl_->mutex);
    QStringList names;
    if (Node* key = FindKey(impl_->Current(hive, false).root.get(), SplitPath(path)))
        for (const auto& [folded, entry] : key->values) names << entry.first;
    return names;
}

}  // namespace tolvanix::platform
