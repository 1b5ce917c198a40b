/*
 * Keeps the configured folder in one static string, where empty stands for kDefaultSystemFolder;
 * ScopedSystemFolder saves the earlier text and restores it, so scopes must end in reverse order.
 */
#include "platform/shell/system_folder.h"

namespace tolvanix::platform {
namespace {

QString& Configured() {
    static QString folder;  // empty: the default
    return folder;
}

}  // namespace

QString SystemFolder() {
    const QString& folder = Configured();
    if (folder.isEmpty()) return QString::fromLatin1(kDefaultSystemFolder);
    // "/opt/lib" reads as "/opt/lib/".
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void SetSystemFolder(const QString& folder) {
    Configured() = folder;
}

ScopedSystemFolder::ScopedSystemFolder(const QString& folder) : previous_(Configured()) {
    SetSystemFolder(folder);
}

ScopedSystemFolder::~ScopedSystemFolder() {
    SetSystemFolder(previous_);
}

}  // namespace tolvanix::platform
