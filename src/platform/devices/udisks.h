// Mounting a data disc the way the desktop's file manager does: through
// UDisks2 on the system bus. Blocks the calling thread for the call, at
// most kUDisksTimeoutMs; never asks the user for a password (a mount that
// would need one fails). UI thread.
#pragma once

#include <QString>

namespace tolvanix::platform {

inline constexpr int kUDisksTimeoutMs = 10000;

// Mounts the file system of the block device ("/dev/sr0") and answers its
// mount point with "/"; "" when the service is not there or refuses.
QString MountThroughUDisks(const QString& device);

}  // namespace tolvanix::platform
