// Finding files on a disc without regard to case.
//
// Linux shows the plain ISO 9660 names of most discs in lower case
// ("mpegav/avseq01.dat") while others keep upper case; the folder and file
// masks of the disc layouts ("MPEGAV", "*.DAT") match either. Names come
// back as the file system has them, in the order it lists them, unsorted
// (but for the track folder of an audio CD, which the player writes itself).
// None of these blocks on anything but the file system; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tolvanix::platform {

// The folder below root that the relative path rel names ("MPEGAV",
// "a/b"; "" is root itself), each part matched without regard to case, an
// exact match first. Answers the relative path as found, with a trailing
// "/" ("" for root itself); nothing when a part is missing, when a part is
// "." or "..", or when rel is absolute.
std::optional<QString> FindFolderIgnoringCase(const QString& root, const QString& rel);

// The names of the folder's entries that match mask ("*" any run, "?" one
// character, everything else itself, case ignored), in the order the file
// system lists them (on a disc of the test drive table: by name, as an ISO
// 9660 disc lists; in the player's own folder of an audio CD: in the order
// of the disc's table of contents), at most limit of them; "." and ".."
// never.
QStringList FindFilesIgnoringCase(const QString& folder, const QString& mask, int limit);

// True when name matches the mask as FindFilesIgnoringCase matches.
bool MatchesMaskIgnoringCase(const QString& name, const QString& mask);

}  // namespace tolvanix::platform
