// Opening a file by its kind, closing and resetting what is open.
#pragma once

#include <QString>

namespace tolvanix {

// Opens a playable file: type test, stop what is open, open by kind,
// recent entry, single-file mode.
void OpenMediaFile(const QString& path);

}  // namespace tolvanix
