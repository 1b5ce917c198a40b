#include "platform/registry/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/files/atomic_file.h"
#include "platform/registry/registry_file.h"

namespace tolvanix::platform {
namespace {

using registry_file::Fold;
using registry_file::Node;
using registry_file::Parse;
using registry_file::Serialize;

constexpr char kBadSuffix[] = ".bad";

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

// --- files ---------------------------------------------------------------

// What a hive file holds right now. The whole file is compared, not its
// inode or time: those can repeat when another process writes twice within
// one clock tick, and a missed change would be a lost write.
struct Snapshot {
    enum State { Missing, Unreadable, Present } state = Missing;
    QByteArray bytes;
    bool operator==(const Snapshot&) const = default;
};

Snapshot ReadSnapshot(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno == ENOENT || errno == ENOTDIR ? Snapshot::Missing : Snapshot::Unreadable, {}};
    Snapshot snap{Snapshot::Present, {}};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) snap.state = Snapshot::Unreadable;
    char buf[65536];
    while (snap.state == Snapshot::Present) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) snap.state = Snapshot::Unreadable;
        if (n <= 0) break;
        snap.bytes.append(buf, n);
    }
    ::close(fd);
    if (snap.state != Snapshot::Present) snap.bytes.clear();
    return snap;
}

// An exclusive flock on the hive's lock file, held for one read-modify-write.
class HiveLock {
  public:
    explicit HiveLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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

struct HiveCache {
    QString file;  // the file the tree came from
    bool valid = false;
    Snapshot seen;  // what the file held when the tree was made from it
    std::unique_ptr<Node> root = std::make_unique<Node>();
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
    QString lastWriteError;

    QString Folder() const { return fixedFolder.isEmpty() ? DefaultFolder() : fixedFolder; }
    QString File(RegHive hive) const { return Folder() + "/" + HiveBaseName(hive) + ".json"; }
    QString LockFile(RegHive hive) const { return Folder() + "/." + HiveBaseName(hive) + ".lock"; }
    HiveCache& Cache(RegHive hive) { return hives[static_cast<size_t>(hive)]; }

    // Brings the cached tree up to the file's current contents. `locked`
    // tells whether the caller holds the hive lock.
    HiveCache& Current(RegHive hive, bool locked) {
        HiveCache& c = Cache(hive);
        const QString file = File(hive);
        Snapshot now = ReadSnapshot(file);
        if (c.valid && c.file == file && now == c.seen) return c;

        c.file = file;
        c.valid = true;
        c.seen = std::move(now);
        c.root = std::make_unique<Node>();
        if (c.seen.state != Snapshot::Present) return c;
        if (auto root = Parse(c.seen.bytes)) {
            c.root = std::move(root);
            return c;
        }
        SetAside(hive, c, locked);
        return c;
    }

    // A damaged file is kept for inspection under ".bad" and the hive starts
    // empty. Under the lock, and only while the file still holds the damaged
    // bytes, so a good file another process just wrote is never moved.
    void SetAside(RegHive hive, HiveCache& c, bool locked) {
        std::optional<HiveLock> lock;
        if (!locked) lock.emplace(LockFile(hive));
        if (ReadSnapshot(c.file) == c.seen) {
            const QByteArray from = QFile::encodeName(c.file);
            if (::rename(from.constData(), (from + kBadSuffix).constData()) == 0) c.seen = {};
        } else {
            c.valid = false;  // changed meanwhile: read it again next time
        }
    }

    // One read-modify-write under the hive lock. `change` edits the tree and
    // returns whether there is anything to write.
    template <typename Change>
    bool Modify(RegHive hive, Change change) {
        std::lock_guard guard(mutex);
        lastWriteError.clear();
        errno = 0;
        if (!EnsureFolder(Folder())) return Refused("cannot make the folder", Folder());
        HiveLock lock(LockFile(hive));
        if (!lock.held()) return Refused("cannot lock", LockFile(hive));
        // Every write of the hive runs under this lock, so a temporary file
        // beside it now is one a killed writer left behind.
        RemoveLeftoverTemporaries(File(hive));
        HiveCache& c = Current(hive, true);
        // A file we cannot read is never written over: its values would be lost.
        if (c.seen.state == Snapshot::Unreadable)
            return Refused("cannot read, so will not write over", c.file);
        if (!change(*c.root)) return false;
        QByteArray bytes = Serialize(*c.root);
        // The file holds exactly this already (the start-up stores many
        // values as they are): nothing to write, nothing to sync.
        if (c.seen.state == Snapshot::Present && c.seen.bytes == bytes) return true;
        errno = 0;
        if (!WriteFileAtomically(c.file, bytes, 0600)) {
            c.valid = false;  // the tree no longer matches the file
            return Refused("cannot write", c.file);
        }
        c.seen = {Snapshot::Present, std::move(bytes)};
        return true;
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

bool RegistryStore::CreateKey(RegHive hive, const QString& path) {
    const QStringList parts = SplitPath(path);
    return impl_->Modify(hive, [&](Node& root) {
        bool created = false;
        FindOrCreateKey(&root, parts, &created);
        return created;
    }) || KeyExists(hive, path);
}

bool RegistryStore::KeyExists(RegHive hive, const QString& path) {
    std::lock_guard guard(impl_->mutex);
    return FindKey(impl_->Current(hive, false).root.get(), SplitPath(path)) != nullptr;
}

bool RegistryStore::DeleteKey(RegHive hive, const QString& path) {
    QStringList parts = SplitPath(path);
    if (parts.isEmpty()) return false;
    const QString last = parts.takeLast();
    return impl_->Modify(hive, [&](Node& root) {
        Node* parent = FindKey(&root, parts);
        return parent && parent->keys.erase(Fold(last)) > 0;
    });
}

bool RegistryStore::DeleteLeafKey(RegHive hive, const QString& path) {
    QStringList parts = SplitPath(path);
    if (parts.isEmpty()) return false;
    const QString last = parts.takeLast();
    return impl_->Modify(hive, [&](Node& root) {
        Node* parent = FindKey(&root, parts);
        if (parent == nullptr) return false;
        const auto it = parent->keys.find(Fold(last));
        if (it == parent->keys.end() || !it->second->keys.empty()) return false;
        parent->keys.erase(it);
        return true;
    });
}

bool RegistryStore::ReplaceKey(RegHive hive, const QString& path,
                               const QList<std::pair<QString, RegValue>>& values) {
    const QStringList parts = SplitPath(path);
    if (parts.isEmpty()) return false;
    return impl_->Modify(hive, [&](Node& root) {
        bool created = false;
        Node* parent = FindOrCreateKey(&root, parts.mid(0, parts.size() - 1), &created);
        auto key = std::make_unique<Node>();
        key->name = parts.last();
        for (const auto& [name, value] : values) {
            auto [it, inserted] = key->values.try_emplace(Fold(name), name, value);
            if (!inserted) it->second.second = value;
        }
        parent->keys[Fold(parts.last())] = std::move(key);
        return true;
    });
}

bool RegistryStore::SetValue(RegHive hive, const QString& path, const QString& name, const RegValue& value) {
    const QStringList parts = SplitPath(path);
    return impl_->Modify(hive, [&](Node& root) {
        bool created = false;
        Node* key = FindOrCreateKey(&root, parts, &created);
        auto [it, inserted] = key->values.try_emplace(Fold(name), name, value);
        if (!inserted) it->second.second = value;  // the name keeps its first spelling
        return true;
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
    const QStringList parts = SplitPath(path);
    return impl_->Modify(hive, [&](Node& root) {
        Node* key = FindKey(&root, parts);
        return key && key->values.erase(Fold(name)) > 0;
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
