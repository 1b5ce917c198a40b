/*
 * Lists the registered filters by reading the registry through a RegistryReader.
 * BuildFilterInventory fills the category lists first, then selects each category row and runs its
 * three walks (class instances, the current user's device-enumerator cache, device classes), then
 * lists the media objects. Each walk opens keys through Key, steps through subkeys with
 * ForEachSubKey, and passes each candidate to AddRegisteredFilter or checks it inline, appending
 * to names, ids and files side by side. Each routine's body runs inside Guarded, so a WalkError
 * ends only that routine. The reader factory set by SetFilterRegistryOpener lives in one
 * function-local static.
 */
#include "dialogs/filter_inventory.h"

#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/step_guard.h"
#include "platform/media/gst_registry_view.h"
#include "platform/text/ansi.h"
#include "platform/win/messages.h"
#include "platform/win/window_proc.h"

namespace tolvanix {

namespace {

using platform::HKey;

// Every value and subkey name is read into a zero-filled buffer of this size; a text that fills
// all of it without a NUL raises WalkError in BufferText.
constexpr std::uint32_t kBufferBytes = 1024;
// Joined with the category identifier under the current user, so each category has its own cache
// key.
constexpr char kDevenumKey[] = "Software\\Microsoft\\ActiveMovie\\devenum\\";
// Joined with the category identifier under the local machine; its subkeys are devices.
constexpr char kDeviceClassesKey[] = "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\";
// Both the root holding the object keys (named by identifier) and the parent of its Categories
// key.
constexpr char kMediaObjectsKey[] = "DirectShow\\MediaObjects\\";
// Stands in the file column when no server path is found, so the files list keeps one row for each
// name and identifier.
constexpr char kFileBlank[] = " ";

// Ends the walk it is raised in; its keys close on the way out.
struct WalkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A function-local static, built on first use; while its function is empty, OpenFilterRegistry
// falls back to the default reader.
FilterRegistryOpener& Opener() {
    static FilterRegistryOpener opener;
    return opener;
}

// Blanks only, as the texts of the registry are trimmed.
QString TrimBlanks(const QString& text) {
    // Only spaces are cut, tabs and other blanks stay: "  ab " gives "ab".
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' ')) ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(start, end - start);
}

// The text before the buffer's first NUL; a buffer without one is an error.
QString BufferText(const char* buffer, std::size_t size) {
    // Searches the whole buffer rather than a reported length, so every caller passes its buffer's
    // full size.
    const auto* nul = static_cast<const char*>(std::memchr(buffer, '\0', size));
    if (nul == nullptr) throw WalkError("registry text without its end");
    return TrimBlanks(platform::FromAnsi(QByteArray(buffer, static_cast<qsizetype>(nul - buffer))));
}

// An open key, closed once when it goes.
class Key {
  public:
    // Holds only a reference, so the reader must outlive every Key opened on it.
    explicit Key(RegistryReader& reg) : reg_(reg) {}
    // Zero marks a key that never opened, and it is never closed.
    ~Key() {
        if (key_ != 0) reg_.RegCloseKey(key_);
    }
    // Copying is deleted so that no two objects close the same handle.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Opens for reading only; the result tells success, and callers skip the key when it is false.
    bool Open(HKey parent, const QString& subKey) {
        return reg_.RegOpenKeyExA(parent, platform::ToAnsi(subKey), 0, platform::KEY_READ, &key_) ==
               platform::ERROR_SUCCESS;
    }
    HKey get() const { return key_; }

  private:
    RegistryReader& reg_;
    HKey key_ = 0;
};

// A named value as text; nothing when the read fails.
std::optional<QString> ReadText(RegistryReader& reg, HKey key, const char* name) {
    // A failed query gives nothing, while a successful one whose text has no NUL throws through
    // BufferText.
    std::array<char, kBufferBytes> buffer{};
    std::uint32_t size = kBufferBytes;
    if (reg.RegQueryValueExA(key, QByteArray(name), nullptr, reinterpret_cast<std::uint8_t*>(buffer.data()),
                             &size) != platform::ERROR_SUCCESS)
        return std::nullopt;
    return BufferText(buffer.data(), buffer.size());
}

// The key's default value as text; nothing when the read fails.
std::optional<QString> ReadDefault(RegistryReader& reg, HKey key) {
    std::array<char, kBufferBytes> buffer{};
    // A signed length here, as RegQueryValueA takes one, unlike the unsigned length of
    // RegQueryValueExA.
    std::int32_t size = kBufferBytes;
    if (reg.RegQueryValueA(key, QByteArray(), buffer.data(), &size) != platform::ERROR_SUCCESS)
        return std::nullopt;
    return BufferText(buffer.data(), buffer.size());
}

// The value is there and binary; its contents are not read.
bool IsBinaryValue(RegistryReader& reg, HKey key, const char* name) {
    // With no data buffer only the type and size are asked; the value must exist and be
    // REG_BINARY.
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    return reg.RegQueryValueExA(key, QByteArray(name), &type, nullptr, &size) == platform::ERROR_SUCCESS &&
           type == platform::REG_BINARY;
}

// Calls visit with each subkey's name, trimmed, skipping empty ones.
template <class Visit>
void ForEachSubKey(RegistryReader& reg, HKey key, Visit visit) {
    // Counts up until the reader reports ERROR_NO_MORE_ITEMS; any other failure throws and ends
    // the enclosing routine's walk.
    for (std::uint32_t index = 0;; ++index) {
        std::array<char, kBufferBytes> name{};
        // The length is in and out, so it is reset to the full buffer for each name.
        std::uint32_t length = kBufferBytes;
        const std::int32_t result = reg.RegEnumKeyExA(key, index, name.data(), &length);
        if (result == platform::ERROR_NO_MORE_ITEMS) return;
        if (result != platform::ERROR_SUCCESS)
            throw WalkError("subkey " + std::to_string(index) + " unreadable, error " +
                            std::to_string(result));
        const QString text = BufferText(name.data(), name.size());
        // A name of blanks only trims to empty and is skipped.
        if (!text.isEmpty()) visit(text);
    }
}

// An exact-match search from the start of the list; a found index is zero or more.
bool Listed(ListBox& list, const QString& text) {
    QString search = text;
    return platform::SendMessage(list.hWnd(), platform::LB_FINDSTRINGEXACT, -1,
                                 reinterpret_cast<platform::LParam>(&search)) >= 0;
}

// Both texts must be found, though not necessarily in the same row, so a known name with a new
// identifier is still added.
bool BothListed(ListBox& ids, const QString& id, ListBox& names, const QString& name) {
    return Listed(ids, id) && Listed(names, name);
}

// The key whose default value names the component file of the identifier.
QString ServerKey(const QString& id) {
    return QStringLiteral("CLSID\\") + id + QStringLiteral("\\InprocServer32");
}

}  // namespace

void SetFilterRegistryOpener(FilterRegistryOpener opener) {
    Opener() = std::move(opener);
}

std::unique_ptr<RegistryReader> OpenFilterRegistry() {
    // A non-empty opener set by SetFilterRegistryOpener takes precedence over the default.
    if (Opener()) return Opener()();
    return platform::MakeFilterRegistryReader();
}

void BuildFilterInventory(RegistryReader& reg, ListBox& classNames, ListBox& classIds, ListBox& names,
                          ListBox& ids, ListBox& files) {
    EnumFilterCategories(reg, classNames, classIds);
    // Taken before the loop; the walks append only to names, ids and files, and classIds ends with
    // its last row selected.
    const int count = classIds.ListCount();
    for (int i = 0; i < count; ++i) {
        classIds.SetListIndex(i);
        EnumCategoryFilters(reg, classIds, names, ids, files);
    }
    EnumMediaObjects(reg, names, ids, files);
}

void EnumFilterCategories(RegistryReader& reg, ListBox& names, ListBox& ids) {
    // Both lists are emptied even when the categories key then fails to open; files is not touched
    // here.
    names.Clear();
    ids.Clear();
    Guarded([&] {
        Key categories(reg);
        if (!categories.Open(platform::HKEY_CLASSES_ROOT,
                             QString::fromLatin1(platform::kFilterCategoriesKey)))
            return;
        ForEachSubKey(reg, categories.get(), [&](const QString& sub) {
            Key category(reg);
            if (!category.Open(categories.get(), sub)) return;
            const std::optional<QString> id = ReadText(reg, category.get(), "CLSID");
            // A category without a non-empty CLSID and FriendlyName is left out.
            if (!id || id->isEmpty()) return;
            const std::optional<QString> name = ReadText(reg, category.get(), "FriendlyName");
            if (!name || name->isEmpty()) return;
            if (BothListed(ids, *id, names, *name)) return;
            names.AddItem(*name);
            ids.AddItem(*id);
        });
    });
}

void EnumCategoryFilters(RegistryReader& reg, ListBox& classIds, ListBox& names, ListBox& ids,
                         ListBox& files) {
    const int row = classIds.ListIndex();
    // With no row selected nothing is walked.
    if (row < 0) return;
    const QString category = classIds.List(row);
    EnumCategoryInstances(reg, category, names, ids, files);
    EnumDevenumCache(reg, category, names, ids, files);
    EnumDeviceClassFilters(reg, category, names, ids, files);
}

namespace {

// The filters of one key's subkeys, each through AddRegisteredFilter.
void AddSubKeyFilters(RegistryReader& reg, platform::HKey root, const QString& path, ListBox& names,
                      ListBox& ids, ListBox& files) {
    // Subkeys that fail to open are skipped; a failed enumeration ends only this path's walk.
    Guarded([&] {
        Key parent(reg);
        if (!parent.Open(root, path)) return;
        ForEachSubKey(reg, parent.get(), [&](const QString& sub) {
            Key filter(reg);
            if (filter.Open(parent.get(), sub)) AddRegisteredFilter(reg, filter.get(), names, ids, files);
        });
    });
}

}  // namespace

void EnumCategoryInstances(RegistryReader& reg, const QString& category, ListBox& names, ListBox& ids,
                           ListBox& files) {
    AddSubKeyFilters(reg, platform::HKEY_CLASSES_ROOT,
                     QStringLiteral("CLSID\\") + category + QStringLiteral("\\Instance"), names, ids, files);
}

void EnumDevenumCache(RegistryReader& reg, const QString& category, ListBox& names, ListBox& ids,
                      ListBox& files) {
    AddSubKeyFilters(reg, platform::HKEY_CURRENT_USER, QString::fromLatin1(kDevenumKey) + category, names,
                     ids, files);
}

void EnumDeviceClassFilters(RegistryReader& reg, const QString& category, ListBox& names, ListBox& ids,
                            ListBox& files) {
    Guarded([&] {
        Key classKey(reg);
        if (!classKey.Open(platform::HKEY_LOCAL_MACHINE, QString::fromLatin1(kDeviceClassesKey) + category))
            return;
        const QString parameters = QStringLiteral("\\Device Parameters");
        ForEachSubKey(reg, classKey.get(), [&](const QString& s) {
            // A device with its own parameters is taken from there, and its
            // subkeys are not looked at.
            Key own(reg);
            // Opened relative to the device class key, as "device\Device Parameters".
            if (own.Open(classKey.get(), s + parameters)) {
                AddRegisteredFilter(reg, own.get(), names, ids, files);
                return;
            }
            Key device(reg);
            if (!device.Open(classKey.get(), s)) return;
            // Only one level deeper: each subkey t of the device is tried as "t\Device
            // Parameters".
            ForEachSubKey(reg, device.get(), [&](const QString& t) {
                Key sub(reg);
                if (sub.Open(device.get(), t + parameters))
                    AddRegisteredFilter(reg, sub.get(), names, ids, files);
            });
        });
    });
}

void AddRegisteredFilter(RegistryReader& reg, HKey key, ListBox& names, ListBox& ids, ListBox& files) {
    // An entry needs a binary FilterData and non-empty CLSID and FriendlyName; its own Guarded
    // means an error here drops only this entry and the walk that called it goes on.
    Guarded([&] {
        if (!IsBinaryValue(reg, key, "FilterData")) return;
        const std::optional<QString> id = ReadText(reg, key, "CLSID");
        if (!id || id->isEmpty()) return;
        const std::optional<QString> name = ReadText(reg, key, "FriendlyName");
        if (!name || name->isEmpty()) return;
        if (BothListed(ids, *id, names, *name)) return;
        QString file = QString::fromLatin1(kFileBlank);
        Key server(reg);
        // A missing server key or an empty default keeps the blank file text.
        if (server.Open(platform::HKEY_CLASSES_ROOT, ServerKey(*id))) {
            const std::optional<QString> text = ReadDefault(reg, server.get());
            if (text && !text->isEmpty()) file = *text;
        }
        names.AddItem(*name);
        ids.AddItem(*id);
        files.AddItem(file);
    });
}

// Each category's subkeys are object identifiers, and the object key itself is opened under the
// objects root, not under the category.
void EnumMediaObjects(RegistryReader& reg, ListBox& names, ListBox& ids, ListBox& files) {
    Guarded([&] {
        Key objects(reg);
        if (!objects.Open(platform::HKEY_CLASSES_ROOT, QString::fromLatin1(kMediaObjectsKey))) return;
        Key categories(reg);
        if (!categories.Open(objects.get(), QStringLiteral("Categories\\"))) return;
        ForEachSubKey(reg, categories.get(), [&](const QString& c) {
            Key category(reg);
            if (!category.Open(categories.get(), c)) return;
            ForEachSubKey(reg, category.get(), [&](const QString& g) {
                Key object(reg);
                if (!object.Open(objects.get(), g)) return;
                // Both type lists must be present as binary values.
                if (!IsBinaryValue(reg, object.get(), "InputTypes")) return;
                if (!IsBinaryValue(reg, object.get(), "OutputTypes")) return;
                const std::optional<QString> name = ReadDefault(reg, object.get());
                if (!name || name->isEmpty()) return;
                // The subkey name may lack braces: "abc" becomes "{abc}".
                const QString id = AddGuidBraces(g);
                if (BothListed(ids, id, names, *name)) return;
                Key server(reg);
                // Unlike AddRegisteredFilter, an object without a server key or a readable default
                // is dropped; an empty file text is kept.
                if (!server.Open(platform::HKEY_CLASSES_ROOT, ServerKey(id))) return;
                const std::optional<QString> file = ReadDefault(reg, server.get());
                if (!file) return;
                names.AddItem(*name);
                ids.AddItem(id);
                files.AddItem(*file);
            });
        });
    });
}

QString AddGuidBraces(const QString& text) {
    QString braced = text;
    // Each brace is added on its own: "{abc" gets only the closing one.
    if (!braced.startsWith(QLatin1Char('{'))) braced.prepend(QLatin1Char('{'));
    if (!braced.endsWith(QLatin1Char('}'))) braced.append(QLatin1Char('}'));
    return braced;
}

}  // namespace tolvanix
