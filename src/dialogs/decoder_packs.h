// Registration of the three decoder packs shipped in the "Filter" folder of
// the install folder: FFDShow, Haali and Real. A registration first checks
// that every file of its pack is present, then registers the pack's
// component files in order and writes the pack's registry values; an
// unregistration unregisters the components and resets the folder value
// that points at the pack folder.
//
// Registering a component only records it (platform/shell): nothing is
// run, so the folders, which come from a stored value any program of the
// user can write, can make nothing execute. The packs are decoders of
// another system; the player's own decoders are GStreamer's.
//
// UI thread; each call reads "Install_Path" anew.
#pragma once

#include <QString>

namespace tolvanix {

// True when the pack was complete and every step ran; false otherwise.
bool RegistFFDShow();
bool RegistHaali();
bool RegistReal();
void UnRegistFFDShow();
void UnRegistHaali();
void UnRegistReal();

// The pack folder when the install folder is set and holds "Filter", with a
// trailing "/"; "" otherwise (the precondition of every routine above).
QString PackFolder();

// The pack values.
void SetupFfdshowForPlayer();
void SetFfdshowPath(const QString& path);
QString GetFfdshowPath();
void SetRealCodecsPath(const QString& path);
QString GetRealCodecsPath();

}  // namespace tolvanix
