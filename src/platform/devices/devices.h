// Drives, volumes and their notices.
//
// A drive is a mounted volume; its root is the mount point with a trailing
// "/". Volumes come from the mount table (/proc/self/mounts): block devices
// (and bind mounts of folders on them) and network file systems; the kernel's
// own file systems (proc, sysfs, tmpfs, ...) are no drives. Optical drives
// come from /sys/block (sr0, sr1, ...), with or without a disc. An audio CD,
// which has no file system, is a volume too: its folder of track files
// (audio_cd.h), found by asking the drives without a mounted disc for their
// table of contents every two seconds while notices are watched.
//
// A window that asks for notices gets WM_DEVICECHANGE when a volume is
// mounted (DBT_DEVICEARRIVAL) or unmounted (DBT_DEVICEREMOVECOMPLETE), with
// lParam pointing to a DevBroadcastVolume that names the volume's root:
// flags DBTF_MEDIA for a disc in an optical drive, DBTF_NET for a network
// volume, 0 for any other drive. The mount table is watched with poll() from
// the UI thread's event loop; notices are posted, one per volume, in the
// order the table changed.
//
// Tests put a drive table over folders in place of the mount table
// (ScopedDriveTable): mounting and unmounting a folder there raises the same
// notices. UI thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/devices/audio_cd.h"
#include "platform/win/messages.h"

class QTemporaryDir;

namespace tolvanix::platform {

// Drive types, as the drive-type query answers them.
inline constexpr Uint DRIVE_UNKNOWN = 0;
inline constexpr Uint DRIVE_NO_ROOT_DIR = 1;
inline constexpr Uint DRIVE_REMOVABLE = 2;
inline constexpr Uint DRIVE_FIXED = 3;
inline constexpr Uint DRIVE_REMOTE = 4;
inline constexpr Uint DRIVE_CDROM = 5;

// DevBroadcastVolume flags besides DBTF_MEDIA.
inline constexpr std::uint16_t DBTF_NET = 0x0002;

struct Volume {
    QString root;    // mount point with a trailing "/"
    QString source;  // what is mounted: "/dev/sr0", "server:/share", a folder
    QString fsType;  // "iso9660", "ext4", "nfs", ...
    Uint type = DRIVE_UNKNOWN;
};

struct OpticalDrive {
    QString device;  // "/dev/sr0"
    QString root;    // where its disc is mounted; empty without a mounted disc
};

// The drives now mounted, in mount order.
std::vector<Volume> ListVolumes();
// The optical drives, in the order of their names.
std::vector<OpticalDrive> ListOpticalDrives();
// The drive's caption among "D:".."Z:": "D:" for /dev/sr0 up to "Z:" for
// /dev/sr22, the same with or without a disc; "" for any other device.
QString OpticalDriveCaption(const OpticalDrive& drive);
// The root of the medium in the drive, ready to be read: where its disc is
// mounted. A data disc that is in the drive but not mounted is mounted
// through UDisks2 first (blocks for that call); an audio CD gets its folder
// of track files. "" when the drive holds no readable medium.
QString ReadableDiscRoot(const OpticalDrive& drive);
// The type of the drive whose root is `root` (a trailing "/" may be left
// out); DRIVE_NO_ROOT_DIR when no drive is mounted there.
Uint GetDriveType(const QString& root);
// The root of the drive that holds an absolute path: the longest mounted
// root it lies under; empty for a relative path.
QString VolumeRootOf(const QString& path);

// The drives of a mount table's text (the format of /proc/self/mounts).
std::vector<Volume> ParseMountTable(const QByteArray& text);

// The flags a notice of this volume carries.
std::uint16_t NoticeFlags(const Volume& volume);

// Starts notices for window h; answers a registration id (0 when h is not
// a window or the mount table cannot be watched). Notices stop by id, or by
// themselves when the window goes.
std::int32_t RegisterDeviceNotification(Hwnd h);
bool UnregisterDeviceNotification(std::int32_t id);

// Reads the mount table again now and posts the notices of what changed
// (the watch does this by itself when poll() reports a change).
void CheckDrivesNow();

// --- the test double ---------------------------------------------------------
// True when the path lies on a disc of the active drive table. Such a folder
// stands for an ISO 9660 disc, whose file system lists a folder's entries in
// the order the disc keeps them, by name; the disc file search lists it so.
bool OnDiscOfDriveTable(const QString& path);

// While one lives, the drives are its folders instead of the mount table
// (optical drives included) and the notices follow its Mount and Unmount.
class ScopedDriveTable {
  public:
    ScopedDriveTable();
    ~ScopedDriveTable();
    ScopedDriveTable(const ScopedDriveTable&) = delete;
    ScopedDriveTable& operator=(const ScopedDriveTable&) = delete;

    // Mounts the folder as a drive of the type (DRIVE_CDROM: a disc in an
    // optical drive; DRIVE_REMOTE: a network volume) and posts its arrival.
    // A disc goes into the optical drive named by device, else into a new
    // drive "/dev/srN" with the lowest N free. Answers its root.
    QString Mount(const QString& folder, Uint type, const QString& device = QString());
    // Posts the removal of the drive mounted at the folder; false when none
    // is. An optical drive stays, without its disc.
    bool Unmount(const QString& folder);
    // An optical drive without a disc.
    void AddEmptyOpticalDrive(const QString& device);
    // Puts an audio CD with this table of contents into the optical drive
    // (a new one when device is empty) and posts its arrival: its track
    // folder is written as for a real disc and is the drive's root. A track
    // plays the sound file given for it (tracks without one: the drive's CD
    // audio source). Unmount(root) takes it out again. Answers the root.
    QString InsertAudioCd(const CdToc& toc, const QString& device = QString(),
                          std::map<int, QString> sounds = {});

  private:
    std::unique_ptr<QTemporaryDir> audioFolders_;
};

}  // namespace tolvanix::platform
