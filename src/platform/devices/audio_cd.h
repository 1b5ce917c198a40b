// Audio CDs: their table of contents, and the folder of track files that
// stands for the file system an audio CD does not have.
//
// For a drive holding an audio CD the devices module writes a private folder
// (the user's runtime folder, "tolvanix/cdda/srN/", 0700) with one 44-byte
// "TrackNN.cda" file per audio track, in the form other systems show audio
// CDs in: RIFF "CDDA" with the track number, the disc's id, and the track's
// start and length.
// That folder is the drive's root while the disc is in it; it goes when the
// disc does. A track file of such a folder is played from the drive itself
// (GStreamer's CD audio source, "cdda://device#track").
//
// Reading a table of contents asks the drive (a few ms; the drive may spin
// up) and never waits for a disc. UI thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace tolvanix::platform {

// Positions in frames of 1/75 s, from the start of the disc's program area.
struct CdTrack {
    int number = 0;
    bool audio = true;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

struct CdToc {
    std::vector<CdTrack> tracks;  // in track order
    std::uint32_t leadOut = 0;    // where the last track ends
};

// The table of contents of the disc in the drive; nothing when the drive
// holds no disc, or one whose first track is not audio (a data disc, read
// through its file system instead).
std::optional<CdToc> ReadAudioCdToc(const QString& device);
// True when the drive holds no disc (or its tray is open, or there is no
// such drive); false while a disc is in it, also one not ready yet.
bool DriveIsEmpty(const QString& device);

// The disc id of the table of contents, as CD databases compute it.
std::uint32_t CdDiscId(const CdToc& toc);
// The 44 bytes of a track's "TrackNN.cda" file.
QByteArray CdaFileBytes(const CdTrack& track, std::uint32_t discId);
// "Track01.cda", ...
QString CdaFileName(int track);

// The URI that plays a track file: "cdda://<device>#<track>" for a
// "TrackNN.cda" of the folder of an audio CD that is in its drive now;
// empty for any other path. (A test drive table may stand a file in for a
// track's sound; its URI is that file's.)
QByteArray CdaTrackUri(const QString& path);

// --- the audio CDs in their drives, kept by the devices module ---------------
struct AudioCdInDrive {
    QString device;  // "/dev/sr0"
    QString root;    // its folder, with "/"
    CdToc toc;
    std::map<int, QString> sounds;  // a test table's stand-in sound file per track
};
const std::vector<AudioCdInDrive>& AudioCdsInDrives();
// Writes the folder of the audio CD in the drive, replacing an older one,
// and keeps the disc; answers its root, "" when it cannot be written.
QString KeepAudioCd(const QString& device, const CdToc& toc, std::map<int, QString> sounds = {});
// Removes the drive's folder and forgets its disc.
void DropAudioCd(const QString& device);
// Where the folders go: "" for the user's runtime folder; a test drive table
// gives its own.
void SetAudioCdBase(const QString& folder);

}  // namespace tolvanix::platform
