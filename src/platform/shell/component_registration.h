// Registration of the player's component files. Nothing is run to register
// a file: the registration is a record in the registry store
// (HKEY_LOCAL_MACHINE\Software\Tolvanix\Components, one value per file name
// holding the absolute path that was registered). Only absolute paths of
// existing regular files are recorded.
//
// Blocks briefly on the registry file; UI thread.
#pragma once

#include <QString>

namespace tolvanix::platform {

inline constexpr char kComponentsKey[] = "Software\\Tolvanix\\Components";

// Records the file as registered. False for a path that is not absolute or
// not a regular file, and when the record cannot be written.
bool RegisterComponentFile(const QString& absolutePath);

// The path recorded for a component file name ("CapStill.dll"); empty when
// none is.
QString RegisteredComponentPath(const QString& fileName);

}  // namespace tolvanix::platform
