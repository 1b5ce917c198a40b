// A read-only reader of registry keys with the calling conventions of the
// system's own registry calls: keys are opened relative to a root or an open
// key and answer through a handle, subkeys are enumerated by index into a
// name buffer, and values are copied into the caller's buffer. Texts cross
// the calls as "ANSI" bytes (GB18030), strings with a terminating NUL.
//
// The reader joins several sources: a key exists when one of them holds it,
// its subkeys are those of every source (the first source's first, then
// those the others add, a name met again ignoring case counted once), and a
// value is the first source's that holds it. Nothing is ever written.
//
// Every call answers at once (a source may read its file); UI thread only.
// A handle stays valid until it is closed; the reader counts the handles
// open, so a caller can be held to closing each key once.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/registry/registry_store.h"

namespace tolvanix::platform {

// Keys are named by HKey: a root (registry_store.h), always open, closing
// it does nothing, or a handle the reader gave.

// The one access right this reader grants.
inline constexpr std::uint32_t KEY_READ = 0x20019u;

// Results of the calls.
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;
inline constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;

// Value types as the calls report them.
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// One tree of keys the reader looks into.
class RegistrySource {
  public:
    virtual ~RegistrySource() = default;
    // Paths as the store takes them: key names joined by "\", "" the root.
    virtual bool KeyExists(RegHive hive, const QString& path) = 0;
    virtual QStringList SubKeyNames(RegHive hive, const QString& path) = 0;
    virtual std::optional<RegValue> GetValue(RegHive hive, const QString& path, const QString& name) = 0;
};

// The registry store, read only.
class StoreRegistrySource final : public RegistrySource {
  public:
    explicit StoreRegistrySource(RegistryStore& store) : store_(store) {}
    bool KeyExists(RegHive hive, const QString& path) override;
    QStringList SubKeyNames(RegHive hive, const QString& path) override;
    std::optional<RegValue> GetValue(RegHive hive, const QString& path, const QString& name) override;

  private:
    RegistryStore& store_;
};

class RegistryReader {
  public:
    explicit RegistryReader(std::vector<std::shared_ptr<RegistrySource>> sources);
    RegistryReader(const RegistryReader&) = delete;
    RegistryReader& operator=(const RegistryReader&) = delete;

    // Opens key\subKey ("" opens key again as a new handle). ERROR_ACCESS_DENIED
    // for any access but KEY_READ, ERROR_FILE_NOT_FOUND for a missing key.
    std::int32_t RegOpenKeyExA(HKey key, const QByteArray& subKey, std::uint32_t options,
                               std::uint32_t access, HKey* result);
    // Subkey number index of the key. nameLength: in, the buffer's size in
    // bytes; out, the name's length without its NUL. ERROR_MORE_DATA when
    // the name and its NUL do not fit, ERROR_NO_MORE_ITEMS past the last.
    // The subkeys are taken when the handle first enumerates, so the order
    // holds while it is open.
    std::int32_t RegEnumKeyExA(HKey key, std::uint32_t index, char* name, std::uint32_t* nameLength);
    // The named value ("" the default value). type and data may be null;
    // with data null only the type and the size needed are given. A buffer
    // too small gives ERROR_MORE_DATA with the size needed. A string comes
    // with its NUL; binary data as stored, with none added.
    std::int32_t RegQueryValueExA(HKey key, const QByteArray& valueName, std::uint32_t* type,
                                  std::uint8_t* data, std::uint32_t* dataSize);
    // The default value of key\subKey as text; a key without one reads as
    // an empty string.
    std::int32_t RegQueryValueA(HKey key, const QByteArray& subKey, char* data, std::int32_t* dataSize);
    std::int32_t RegCloseKey(HKey key);

    // Handles opened and not yet closed.
    int OpenKeyCount() const { return static_cast<int>(open_.size()); }

  private:
    struct OpenKey {
        RegHive hive;
        QString path;
        std::optional<QStringList> subKeys;
    };
    // The key a handle (or a root) stands for; null for a handle not open.
    std::optional<std::pair<RegHive, QString>> Resolve(HKey key) const;
    bool Exists(RegHive hive, const QString& path);
    std::optional<RegValue> Value(RegHive hive, const QString& path, const QString& name);

    std::vector<std::shared_ptr<RegistrySource>> sources_;
    std::map<HKey, OpenKey> open_;
    HKey next_ = 1;
};

}  // namespace tolvanix::platform
