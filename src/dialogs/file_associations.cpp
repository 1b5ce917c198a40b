#include "dialogs/file_associations.h"

#include "core/settings_store.h"
#include "core/startup.h"
#include "core/string_table.h"
#include "platform/forms/controls.h"
#include "platform/forms/units.h"
#include "platform/shell/desktop_associations.h"

namespace tolvanix {
namespace {

using platform::forms::RGB;

constexpr char kProgramIdPrefix[] = "zqFile\\";
constexpr char kOpenCommandKey[] = "\\shell\\open\\command";
constexpr char kDefaultIconKey[] = "\\DefaultIcon";
// Below the identifier, leaves first: a key goes only once it has no subkeys.
constexpr const char* kIdentifierKeys[] = {"\\shell\\open\\command", "\\shell\\open", "\\shell",
                                           "\\DefaultIcon", ""};

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

QString ExtensionKey(const QString& ext) {
    return u'.' + ext;
}

// The extension key names the identifier, then the value below it is set;
// the second write only when the first succeeded.
void SetIdentifierValue(const QString& ext, const char* subkey, const QString& value) {
    if (!RegWriteString(HKEY_CLASSES_ROOT, ExtensionKey(ext), QString(), ProgramIdOf(ext))) return;
    RegWriteString(HKEY_CLASSES_ROOT, ProgramIdOf(ext) + QLatin1String(subkey), QString(), value);
}

bool StoredKeysName(const QString& ext, const QString& exe) {
    return GetClassesRootDefault(ExtensionKey(ext)) == ProgramIdOf(ext) &&
           GetClassesRootDefault(ProgramIdOf(ext) + QLatin1String(kOpenCommandKey)) == OpenCommandOf(exe);
}

// Another built-in type of the same MIME type whose extension key still
// names its own identifier (RM and RMVB share one).
bool MimeTypeStillUsed(const QString& ext, const QString& mime) {
    for (const char* type : kAssociatedTypes) {
        const QString other = QLatin1String(type);
        if (other == ext || platform::MimeTypeForExtension(other) != mime) continue;
        if (GetClassesRootDefault(ExtensionKey(other)) == ProgramIdOf(other)) return true;
    }
    return false;
}

void ConnectOnDesktop(const QString& ext, const QString& exe) {
    const QString mime = platform::MimeTypeForExtension(ext);
    if (mime.isEmpty()) return;
    if (!platform::WriteDesktopEntry(LoadResString(kStrChineseName), exe)) return;
    platform::SetDesktopDefault(mime);
}

}  // namespace

std::int32_t AssociatedColor() {
    return RGB(255, 128, 255);
}
std::int32_t NotAssociatedColor() {
    return RGB(255, 192, 255);
}

QString ProgramIdOf(const QString& ext) {
    return QLatin1String(kProgramIdPrefix) + ext;
}

// The stored keys keep the command text of their own format; the desktop
// entry is what starts the player from a file manager.
QString OpenCommandOf(const QString& exe) {
    return Quoted(exe) + QStringLiteral(" %L");
}

QString IconTextOf(const QString& exe, std::int16_t iconIndex) {
    return Quoted(exe) + u',' + QString::number(iconIndex);
}

void SetFileOpenCommand(const QString& ext, const QString& command) {
    SetIdentifierValue(ext, kOpenCommandKey, command);
}

void SetFileDefaultIcon(const QString& ext, const QString& iconText) {
    SetIdentifierValue(ext, kDefaultIconKey, iconText);
}

void ConnectFileType(const QString& ext, std::int16_t iconIndex) {
    const QString exe = InstalledExecutable();
    if (exe.isEmpty()) return;
    SetFileOpenCommand(ext, OpenCommandOf(exe));
    SetFileDefaultIcon(ext, IconTextOf(exe, iconIndex));
    ConnectOnDesktop(ext, exe);
}

void DisconnectFileType(const QString& ext) {
    // Case-sensitive on purpose: only our own identifier is taken away.
    if (GetClassesRootDefault(ExtensionKey(ext)) == ProgramIdOf(ext))
        RegWriteString(HKEY_CLASSES_ROOT, ExtensionKey(ext), QString(), QString());
    for (const char* subkey : kIdentifierKeys)
        RegDeleteLeafKey(HKEY_CLASSES_ROOT, ProgramIdOf(ext) + QLatin1String(subkey));
    const QString mime = platform::MimeTypeForExtension(ext);
    if (!mime.isEmpty() && !MimeTypeStillUsed(ext, mime)) platform::RemoveDesktopDefault(mime);
}

bool IsFileTypeAssociated(const QString& ext) {
    const QString exe = InstalledExecutable();
    if (exe.isEmpty() || !StoredKeysName(ext, exe)) return false;
    const QString mime = platform::MimeTypeForExtension(ext);
    return mime.isEmpty() || (platform::IsDesktopDefault(mime) && platform::DesktopEntryStarts(exe));
}

void ShowFileTypeState(const QString& ext, platform::forms::CheckBox& box) {
    box.SetBackColor(IsFileTypeAssociated(ext) ? AssociatedColor() : NotAssociatedColor());
}

}  // namespace tolvanix
