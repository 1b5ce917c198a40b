// The player's only way into the registry. Every setting is a string value
// under HKEY_CURRENT_USER\Software\ + a section of ours; the file
// associations and the decoder packs reach other keys through the generic
// writers and readers. Nothing is cached here: every read goes to the store.
//
// Failures are never passed on: a writer that cannot write changes nothing
// (its result says so, for those who care); a reader of a missing key or
// value, or of a value it cannot take as text, gives the empty text.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

#include "platform/registry/registry_store.h"

namespace tolvanix {

using platform::HKey;
using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

// Below HKEY_CURRENT_USER: every section of ours lives under "Software\".
inline constexpr char kSoftwareKey[] = "Software\\";

// Sections (keys below HKEY_CURRENT_USER\Software).
inline constexpr char kSectionMain[] = "Tolvanix";                // install data, window positions
inline constexpr char kSectionMySet[] = "Tolvanix\\MySet";        // program settings
inline constexpr char kSectionMyDisc[] = "Tolvanix\\MyDisc";      // custom disc layout
inline constexpr char kSectionMyType[] = "Tolvanix\\MyType";      // custom file types "A".."Z"
inline constexpr char kSectionMyFile[] = "Tolvanix\\MyFile";      // recent files "A".."T", newest first
inline constexpr char kSectionMyFilter[] = "Tolvanix\\MyFilter";  // + "\" + upper-case extension

// Values of the main section.
inline constexpr char kValueInstallPath[] = "Install_Path";  // folder of the installed player
inline constexpr char kValueInstallVer[] = "Install_Ver";    // its version when it last registered

// Section of the preferred filters for one extension (upper case, no dot).
QString FilterSection(const QString& upperExtension);

// Text values under HKEY_CURRENT_USER\Software\ + section. An empty name is
// the key's default value.
bool SaveMySetting(const QString& section, const QString& name, const QString& value);
QString GetMySetting(const QString& section, const QString& name);

// The default value of a key under HKEY_CLASSES_ROOT.
QString GetClassesRootDefault(const QString& keyPath);

// Creates the key when missing and writes a string value. Values of any
// length are kept whole.
bool RegWriteString(HKey root, const QString& keyPath, const QString& name, const QString& value);
// A string value as text, cut at its first zero character. A value of
// another type is taken byte for byte as ANSI text up to its first zero byte
// (a DWORD 0x00004241 reads "AB").
QString RegReadString(HKey root, const QString& keyPath, const QString& name);
// Creates the key when missing and writes a DWORD value.
bool RegWriteDwordBytes(HKey root, const QString& keyPath, const QString& name, std::uint32_t value);

// Deletes the key (with its values) only when it has no subkeys; false when
// it stays.
bool RegDeleteLeafKey(HKey root, const QString& keyPath);

// These three keys are always rewritten as a whole: delete, then
// SaveMySetting(section, "", "") and the new values. A missing key is no
// error.
void DeleteMyFileKey();
void DeleteMyTypeKey();
void DeleteMyDiscKey();
// Rewrites a section as a whole in a single write, so that it is never found
// half written: every value and subkey it held goes, and it holds an empty
// default value and then these text values. On failure (false) the section
// keeps everything it held before.
bool ReplaceMySection(const QString& section, const QList<std::pair<QString, QString>>& values);
// The same for a list section: "A", "B", ... holding the texts in order.
bool SaveMyLetterList(const QString& section, const QStringList& texts);

// What is saved while one lives reaches the settings file in one write when
// the outermost one ends, so that values that belong together (a window's
// place, the settings dialog's apply) are never found half saved, whenever
// the player is ended. Reads see the values at once. A write that fails at
// the end is logged as a single save's is.
class SettingsBatch {
  public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

  private:
    platform::RegistryStore::Batch batch_;
};

}  // namespace tolvanix
