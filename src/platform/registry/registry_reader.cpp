/*
 * Answers the read-only ANSI registry calls from an ordered list of sources. For a value, the
 * first source that has it wins; a key exists if any source has it; subkey names are merged across
 * all sources. Root hive handles resolve through RootHive. Other handles are numbers handed out
 * from next_ by RegOpenKeyExA, kept in open_ until RegCloseKey. Names and string data are
 * converted to and from ANSI at this boundary.
 */
#include "platform/registry/registry_reader.h"

#include <cstring>

#include "platform/text/ansi.h"

namespace tolvanix::platform {

// These three forward unchanged to the store.
bool StoreRegistrySource::KeyExists(RegHive hive, const QString& path) {
    return store_.KeyExists(hive, path);
}

QStringList StoreRegistrySource::SubKeyNames(RegHive hive, const QString& path) {
    return store_.SubKeyNames(hive, path);
}

std::optional<RegValue> StoreRegistrySource::GetValue(RegHive hive, const QString& path,
                                                      const QString& name) {
    return store_.GetValue(hive, path, name);
}

namespace {

QString JoinPath(const QString& path, const QString& sub) {
    // An empty subkey names the key itself, so opening "" gives a new handle to the same path.
    if (sub.isEmpty()) return path;
    if (path.isEmpty()) return sub;
    return path + QLatin1Char('\\') + sub;
}

// The bytes a value reads as: a string in ANSI with its NUL.
QByteArray ValueBytes(const RegValue& value) {
    // Non-string data is returned as stored. String data, held as UTF-8, becomes ANSI plus a NUL,
    // so "ab" reads as 3 bytes.
    if (value.type != RegType::String) return value.data;
    QByteArray bytes = ToAnsi(QString::fromUtf8(value.data));
    bytes.append('\0');
    return bytes;
}

}  // namespace

RegistryReader::RegistryReader(std::vector<std::shared_ptr<RegistrySource>> sources)
    : sources_(std::move(sources)) {}

std::optional<std::pair<RegHive, QString>> RegistryReader::Resolve(HKey key) const {
    // Root hives need no open: their path is empty.
    if (auto hive = RootHive(key)) return std::make_pair(*hive, QString());
    auto it = open_.find(key);
    if (it == open_.end()) return std::nullopt;
    return std::make_pair(it->second.hive, it->second.path);
}

bool RegistryReader::Exists(RegHive hive, const QString& path) {
    // An empty path is the hive root, which always exists.
    if (path.isEmpty()) return true;
    for (const auto& source : sources_) {
        if (source->KeyExists(hive, path)) return true;
    }
    return false;
}

std::optional<RegValue> RegistryReader::Value(RegHive hive, const QString& path, const QString& name) {
    for (const auto& source : sources_) {
        // Earlier sources shadow later ones for the same value.
        if (auto value = source->GetValue(hive, path, name)) return value;
    }
    return std::nullopt;
}

std::int32_t RegistryReader::RegOpenKeyExA(HKey key, const QByteArray& subKey, std::uint32_t,
                                           std::uint32_t access, HKey* result) {
    // The result is cleared first, so every failure leaves it 0.
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = 0;
    // Only exactly KEY_READ is accepted; any other mask is refused.
    if (access != KEY_READ) return ERROR_ACCESS_DENIED;
    auto base = Resolve(key);
    if (!base) return ERROR_INVALID_HANDLE;
    const QString path = JoinPath(base->second, FromAnsi(subKey));
    if (!Exists(base->first, path)) return ERROR_FILE_NOT_FOUND;
    // Each open gets a fresh handle, even for a path already open. The subkey list stays unset
    // until the first enumeration.
    const HKey handle = next_++;
    open_.emplace(handle, OpenKey{base->first, path, std::nullopt});
    *result = handle;
    return ERROR_SUCCESS;
}

std::int32_t RegistryReader::RegEnumKeyExA(HKey key, std::uint32_t index, char* name,
                                           std::uint32_t* nameLength) {
    if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
    OpenKey* open = nullptr;
    // A root handle uses this temporary, so its list is rebuilt on each call. An opened key caches
    // its list, so indexes stay stable for the life of the handle and later store changes are not
    // seen through it.
    OpenKey root;
    if (auto hive = RootHive(key)) {
        root = OpenKey{*hive, QString(), std::nullopt};
        open = &root;
    } else if (auto it = open_.find(key); it != open_.end()) {
        open = &it->second;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    if (!open->subKeys) {
        QStringList names;
        for (const auto& source : sources_) {
            for (const QString& sub : source->SubKeyNames(open->hive, open->path)) {
                // Duplicates are merged without regard to case, and the spelling from the earliest
                // source is kept.
                if (!names.contains(sub, Qt::CaseInsensitive)) names << sub;
            }
        }
        open->subKeys = std::move(names);
    }
    // Past the end, ERROR_NO_MORE_ITEMS ends the caller's enumeration loop.
    if (index >= static_cast<std::uint32_t>(open->subKeys->size())) return ERROR_NO_MORE_ITEMS;
    const QByteArray bytes = ToAnsi(open->subKeys->at(static_cast<int>(index)));
    // nameLength must count the NUL: "Foo" needs 4. On success it is set to 3, without the NUL. On
    // ERROR_MORE_DATA it is left unchanged.
    if (static_cast<std::uint32_t>(bytes.size()) + 1 > *nameLength) return ERROR_MORE_DATA;
    std::memcpy(name, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    name[bytes.size()] = '\0';
    *nameLength = static_cast<std::uint32_t>(bytes.size());
    return ERROR_SUCCESS;
}

std::int32_t RegistryReader::RegQueryValueExA(HKey key, const QByteArray& valueName, std::uint32_t* type,
                                              std::uint8_t* data, std::uint32_t* dataSize) {
    // Null data with a size pointer is a size query. If both are null, the call only reports
    // whether the value exists and its type.
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    auto base = Resolve(key);
    if (!base) return ERROR_INVALID_HANDLE;
    auto value = Value(base->first, base->second, FromAnsi(valueName));
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = static_cast<std::uint32_t>(value->type);
    const QByteArray bytes = ValueBytes(*value);
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr) {
        if (dataSize != nullptr) *dataSize = needed;
        return ERROR_SUCCESS;
    }
    // The needed size is returned, so the caller can retry with a bigger buffer.
    if (needed > *dataSize) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.constData(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

std::int32_t RegistryReader::RegQueryValueA(HKey key, const QByteArray& subKey, char* data,
                                            std::int32_t* dataSize) {
    // Reads the unnamed default value of the subkey.
    if (dataSize == nullptr || *dataSize < 0) return ERROR_INVALID_PARAMETER;
    auto base = Resolve(key);
    if (!base) return ERROR_INVALID_HANDLE;
    const QString path = JoinPath(base->second, FromAnsi(subKey));
    if (!Exists(base->first, path)) return ERROR_FILE_NOT_FOUND;
    auto value = Value(base->first, path, QString());
    // A key without a default value reads as an empty string: one NUL byte.
    const QByteArray bytes = value ? ValueBytes(*value) : QByteArray(1, '\0');
    const auto needed = static_cast<std::int32_t>(bytes.size());
    if (data == nullptr) {
        *dataSize = needed;
        return ERROR_SUCCESS;
    }
    if (needed > *dataSize) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, bytes.constData(), static_cast<std::size_t>(needed));
    *dataSize = needed;
    return ERROR_SUCCESS;
}

std::int32_t RegistryReader::RegCloseKey(HKey key) {
    // Closing a root hive always succeeds. An unknown or already-closed handle gives
    // ERROR_INVALID_HANDLE.
    if (RootHive(key)) return ERROR_SUCCESS;
    return open_.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace tolvanix::platform
