/*
 * Maps the player's sections onto the registry store: each section name is joined under
 * "Software\" of the current user. The generic readers and writers first turn the caller's root
 * handle into a store hive and refuse any root RootHive does not know. Writes that go through
 * Stored are logged with the store's last write error when they fail, and still return false to
 * the caller. ReplaceMySection and SaveMyLetterList rewrite a section with one ReplaceKey call,
 * and SettingsBatch holds a store batch open for its lifetime, ending it in the destructor.
 */
#include "core/settings_store.h"

#include <optional>

#include "platform/registry/registry_store.h"
#include "platform/text/ansi.h"
#include "platform/win/guard.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;
using platform::RegType;
using platform::RegValue;

// Example: "Tolvanix\MySet" becomes "Software\Tolvanix\MySet".
QString MyKey(const QString& section) {
    return QString::fromLatin1(kSoftwareKey) + section;
}

// The callers go on without the value, as they do when a write fails; the
// log keeps what was not stored and why.
bool Stored(bool written, const char* routine, const QString& what) {
    if (!written)
        platform::LogHandlerFailure(
            QLatin1String(routine),
            QStringLiteral("%1 not saved: %2").arg(what, RegistryStore::Default().LastWriteError()));
    return written;
}

void DeleteMyKey(const char* section) {
    RegistryStore::Default().DeleteKey(RegHive::CurrentUser, MyKey(QString::fromLatin1(section)));
}

}  // namespace

// Example: "MKV" gives "Tolvanix\MyFilter\MKV"; the caller supplies the upper case.
QString FilterSection(const QString& upperExtension) {
    return QString::fromLatin1(kSectionMyFilter) + u'\\' + upperExtension;
}

bool SaveMySetting(const QString& section, const QString& name, const QString& value) {
    return Stored(RegWriteString(HKEY_CURRENT_USER, MyKey(section), name, value), "SaveMySetting",
                  MyKey(section) + QStringLiteral("\\") + name);
}

QString GetMySetting(const QString& section, const QString& name) {
    return RegReadString(HKEY_CURRENT_USER, MyKey(section), name);
}

QString GetClassesRootDefault(const QString& keyPath) {
    return RegReadString(HKEY_CLASSES_ROOT, keyPath, QString());
}

bool RegWriteString(HKey root, const QString& keyPath, const QString& name, const QString& value) {
    const auto hive = platform::RootHive(root);
    return hive && RegistryStore::Default().SetValue(*hive, keyPath, name, RegValue::FromString(value));
}

QString RegReadString(HKey root, const QString& keyPath, const QString& name) {
    const auto hive = platform::RootHive(root);
    if (!hive) return {};
    const std::optional<RegValue> v = RegistryStore::Default().GetValue(*hive, keyPath, name);
    if (!v) return {};
    if (v->type == RegType::String) {
        const QString text = QString::fromUtf8(v->data);
        return text.left(text.indexOf(QChar(0)));  // left(-1) is the whole text
    }
    const qsizetype zero = v->data.indexOf('\0');
    return platform::FromAnsi(zero < 0 ? v->data : v->data.left(zero));
}

bool RegWriteDwordBytes(HKey root, const QString& keyPath, const QString& name, std::uint32_t value) {
    const auto hive = platform::RootHive(root);
    return hive && RegistryStore::Default().SetValue(*hive, keyPath, name, RegValue::FromDword(value));
}

bool RegDeleteLeafKey(HKey root, const QString& keyPath) {
    const auto hive = platform::RootHive(root);
    return hive && RegistryStore::Default().DeleteLeafKey(*hive, keyPath);
}

bool ReplaceMySection(const QString& section, const QList<std::pair<QString, QString>>& values) {
    // The first entry is the empty-named default value holding empty text, so it goes into the
    // same write ahead of the caller's values.
    QList<std::pair<QString, RegValue>> stored{{QString(), RegValue::FromString(QString())}};
    for (const auto& [name, text] : values) stored.append({name, RegValue::FromString(text)});
    return Stored(RegistryStore::Default().ReplaceKey(RegHive::CurrentUser, MyKey(section), stored),
                  "ReplaceMySection", MyKey(section));
}

bool SaveMyLetterList(const QString& section, const QStringList& texts) {
    QList<std::pair<QString, QString>> values;
    for (qsizetype i = 0; i < texts.size(); ++i)
        values.append({QString(QChar(char16_t(u'A' + i))), texts[i]});
    return ReplaceMySection(section, values);
}

SettingsBatch::SettingsBatch() : batch_(RegistryStore::Default()) {}

SettingsBatch::~SettingsBatch() {
    // End's result can only be logged here, since a destructor has no way to hand it back.
    Stored(batch_.End(), "SettingsBatch", QStringLiteral("settings"));
}

void DeleteMyFileKey() {
    DeleteMyKey(kSectionMyFile);
}
void DeleteMyTypeKey() {
    DeleteMyKey(kSectionMyType);
}
void DeleteMyDiscKey() {
    DeleteMyKey(kSectionMyDisc);
}

}  // namespace tolvanix
