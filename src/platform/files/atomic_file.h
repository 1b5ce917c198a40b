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

// Writes `data` as the new contents of `path`. A path that is a symbolic
// link stays one: the file it leads to (through any chain of links) is the
// one replaced, from a temporary file in that file's folder, and a link
// that leads nowhere yet gets its file made there. The file gets `mode`
// when given; otherwise an existing file keeps its mode and a new one gets
// the usual 0666 less the umask. An existing file we may not write
// (read-only) is left unchanged, as is a target that is not a regular file.
// On any failure the old file stays as it was and no temporary file is
// left. Returns true only after the rename has succeeded.
bool WriteFileAtomically(const QString& path, const QByteArray& data,
                         std::optional<mode_t> mode = std::nullopt);

// Where a write of `path` lands: the end of its chain of symbolic links
// (relative links taken from the folder of the link), or `path` itself when
// it is no link. Empty when the chain loops or runs too long.
QByteArray WriteTarget(const QByteArray& path);

// Removes the temporary files that writes of `path` left beside the file
// they write (WriteTarget) when their process was killed mid-way; the
// temporary of a write still at work is kept (its writer holds a lock on
// it). Every successful write does this after its rename. The number
// removed.
int RemoveLeftoverTemporaries(const QString& path);

// The calls that put a write on disk in order: the data synced before the
// rename makes it the file, the folder synced after it so that the rename
// itself lasts. Tests put recording ones in to see that order; the
// system's own are in place otherwise. Returns the calls it replaced.
struct DiskCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
DiskCalls SetDiskCalls(DiskCalls calls);

}  // namespace tolvanix::platform
