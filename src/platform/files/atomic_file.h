// Replacing a file as a whole so that a reader, or a crash, sees either the
// old contents or the new ones, never a mix: a temporary file beside the
// target, written in full, flushed to disk, then renamed over the target.
// Blocks on disk I/O; any thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

namespace tolvanix::platform {

// Writes `data` as the new contents of `path`. The file gets `mode` when
// given; otherwise an existing file keeps its mode and a new one gets the
// usual 0666 less the umask. An existing file we may not write (read-only)
// is left unchanged, as is a target that is not a regular file. On any
// failure the old file stays as it was and no temporary file is left.
// Returns true only after the rename has succeeded.
bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         std::optional<mode_t> mode = std::nullopt);

// Removes the temporary files that writes of `path` left beside it when
// their process was killed mid-way; the temporary of a write still at work
// is kept (its writer holds a lock on it). Every successful write does this
// after its rename. The number removed.
int RemoveLeftoverTemporaries(const QString& path);

}  // namespace tolvanix::platform
