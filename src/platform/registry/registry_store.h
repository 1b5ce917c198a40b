// The registry: three hives of keys and values, kept by this program in one
// file per hive under $XDG_CONFIG_HOME/tolvanix/ (~/.config/tolvanix/ when the
// variable is unset or not absolute).
//
//  - Key paths use "\" between key names (they are registry paths, not file
//    paths); empty parts are ignored, so "" is the hive's root key.
//  - Key and value names compare ignoring case and keep the case they were
//    created with. The empty value name is the key's default value.
//  - Values are strings (kept as UTF-8, any length), DWORDs (4 bytes, little
//    endian) or binary data.
//  - Files are mode 0600, replaced atomically under an flock on a lock file
//    beside them. A file that is a symbolic link stays one: the file it
//    leads to is replaced.
//  - A hive is read once and again only when its file changed: another
//    inode, size or time, or (where the kernel tells, through inotify) any
//    write to the file read. So no write of another process is lost.
//  - What a file holds that does not read well is left out, each value or
//    key logged with its key (category "tolvanix.registry"), and the rest
//    is kept; the file as it was is kept beside the one it reads from as
//    <file>.<date>-<time>.bad (a damaged file never replaces another).
//    A file that is no hive file at all is moved there and its hive starts
//    empty; a file in part damaged is copied there and written again with
//    what it kept.
//  - A file of a later version of the format is read for what this version
//    knows and never written over: changes to its hive stay in memory for
//    as long as the store lives, and the log says so.
//  - A file that is not a regular file (a FIFO, a device) or cannot be read
//    is not read and never written over: its hive reads as empty and the
//    writers of it return false.
//  - When the folder cannot be written, writers return false and change
//    nothing; readers see what the files hold (nothing, when there are none).
//
// Every call blocks briefly on file I/O (and on the lock while another
// process writes). Calls are serialised internally; any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace tolvanix::platform {

enum class RegHive { CurrentUser, ClassesRoot, LocalMachine };

// The root keys as the system's registry calls name them; they are always
// open.
using HKey = std::uint32_t;
inline constexpr HKey HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKey HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKey HKEY_LOCAL_MACHINE = 0x80000002u;

// The hive of a root key; none for a key that is not a root.
constexpr std::optional<RegHive> RootHive(HKey key) {
    switch (key) {
        case HKEY_CLASSES_ROOT:
            return RegHive::ClassesRoot;
        case HKEY_CURRENT_USER:
            return RegHive::CurrentUser;
        case HKEY_LOCAL_MACHINE:
            return RegHive::LocalMachine;
        default:
            return std::nullopt;
    }
}

enum class RegType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
    RegType type = RegType::String;
    QByteArray data;  // String: UTF-8 text; Dword: 4 bytes little endian; Binary: as given

    static RegValue FromString(const QString& text) { return {RegType::String, text.toUtf8()}; }
    static RegValue FromDword(std::uint32_t v);
    static RegValue FromBinary(const QByteArray& bytes) { return {RegType::Binary, bytes}; }
    bool operator==(const RegValue&) const = default;
};

class RegistryStore {
  public:
    // A store over the given folder (tests, tools).
    explicit RegistryStore(const QString& folder);
    // The store the program uses; its folder follows $XDG_CONFIG_HOME at
    // each call.
    static RegistryStore& Default();
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    QString Folder() const;
    QString HiveFile(RegHive hive) const;

    // Creates the key and every missing parent.
    bool CreateKey(RegHive hive, const QString& path);
    bool KeyExists(RegHive hive, const QString& path);
    // Deletes the key with all its subkeys and values. False when the key
    // does not exist, for the hive's root, and when the write fails.
    bool DeleteKey(RegHive hive, const QString& path);

    // Deletes the key with its values, only when it has no subkeys. False
    // when it is missing, still has subkeys, for the hive's root and when
    // the write fails.
    bool DeleteLeafKey(RegHive hive, const QString& path);

    // Deletes the key with all its subkeys and values and makes it again
    // holding exactly these values, in one write: a reader never sees it
    // half written. False for the hive's root and when the write fails.
    bool ReplaceKey(RegHive hive, const QString& path, const QList<std::pair<QString, RegValue>>& values);

    // Creates the key when missing, then sets the value.
    bool SetValue(RegHive hive, const QString& path, const QString& name, const RegValue& value);
    std::optional<RegValue> GetValue(RegHive hive, const QString& path, const QString& name);
    bool DeleteValue(RegHive hive, const QString& path, const QString& name);

    // Names as stored, in no promised order; empty for a missing key.
    QStringList SubKeyNames(RegHive hive, const QString& path);
    QStringList ValueNames(RegHive hive, const QString& path);

    // Changes made while a batch is open reach the files together: a hive
    // they change is written once, when the outermost batch ends, so values
    // saved together are never found half saved (the place of a window, a
    // dialog's settings). Reads see the changes at once; a writer returns
    // true for a change the batch took. Meanwhile another process may write
    // the file: the batch's changes are made again on what it wrote. The
    // store's writes from any thread join an open batch. EndBatch: false
    // when a hive could not be written (LastWriteError says why); that hive
    // then reads as its file again.
    void BeginBatch();
    bool EndBatch();
    class Batch {
      public:
        explicit Batch(RegistryStore& store) : store_(&store) { store.BeginBatch(); }
        ~Batch() { End(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch now: what EndBatch gives (true when ended before).
        bool End() {
            RegistryStore* store = std::exchange(store_, nullptr);
            return store == nullptr || store->EndBatch();
        }

      private:
        RegistryStore* store_;
    };

    // Why the last change of a hive was not written ("cannot write ...:
    // Permission denied"); empty after a change that was written or that had
    // nothing to write.
    QString LastWriteError() const;

    // Folder of the default store: $XDG_CONFIG_HOME/tolvanix or
    // ~/.config/tolvanix.
    static QString DefaultFolder();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tolvanix::platform
