// Drives and their notices: the mount table read as drives, the test
// table over folders, a real bind mount watched through poll(), and audio
// CDs with the folder of track files that stands for them.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/devices/devices.h"
#include "platform/ipc/instance_lock.h"
#include "platform/win/win.h"
#include "support/test_files.h"
#include "support/wait_for.h"

namespace tolvanix::platform {
namespace {

using tolvanix::test::WaitFor;

// One WM_DEVICECHANGE as received: the event from wParam, and the flags and root from the
// DevBroadcastVolume that lParam points to.
struct Notice {
    WParam event = 0;
    std::uint16_t flags = 0;
    QString root;
};

// A window that records the device notices it gets.
class NoticeWindow {
  public:
    // Replaces the window procedure of widget_'s window with one that records every device notice
    // carrying data and forwards all messages to the saved procedure. widget_ is declared before
    // h_, so it exists when HandleOf runs.
    NoticeWindow() : h_(HandleOf(&widget_)) {
        previous_ = GetWindowProc(h_);
        SetWindowProcId(h_, RegisterWndProc([this](Hwnd h, Uint m, WParam w, LParam l) -> LResult {
                            if (m == WM_DEVICECHANGE && l != 0) {
                                const auto* v = reinterpret_cast<const DevBroadcastVolume*>(l);
                                notices.push_back({w, v->flags, v->root});
                            }
                            return CallWindowProc(previous_, h, m, w, l);
                        }));
    }
    Hwnd hwnd() const { return h_; }
    std::vector<Notice> notices;

  private:
    QWidget widget_;
    Hwnd h_;
    WndProcId previous_ = 0;
};

// Notices are posted, not sent, so each check first delivers the queued events.
void Drain() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// proc, sysfs and tmpfs lines yield no drive, and the broken line is skipped. The second mount on
// /mnt/x hides the first, and \040 reads as a blank. That leaves five roots, each ending in "/".
// Both nfs4 and cifs count as remote.
TEST(Devices, MountTableLinesBecomeDrives) {
    const QByteArray table =
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "/dev/vda / ext4 rw 0 0\n"
        "/dev/vda /media/My\\040Disk ext4 rw 0 0\n"
        "server:/share /net/share nfs4 rw 0 0\n"
        "//host/music /mnt/music cifs rw 0 0\n"
        "/dev/vdb /mnt/x ext4 rw 0 0\n"
        "/dev/vdc /mnt/x xfs rw 0 0\n"
        "broken-line\n";
    const std::vector<Volume> v = ParseMountTable(table);
    ASSERT_EQ(v.size(), 5u) << "the kernel's own file systems are no drives; a mount hides the one below";
    EXPECT_EQ(v[0].root, "/");
    EXPECT_EQ(v[0].type, DRIVE_FIXED);
    EXPECT_EQ(v[1].root, "/media/My Disk/") << "escaped blanks are read back";
    EXPECT_EQ(v[2].root, "/net/share/");
    EXPECT_EQ(v[2].type, DRIVE_REMOTE);
    EXPECT_EQ(NoticeFlags(v[2]), DBTF_NET);
    EXPECT_EQ(v[3].type, DRIVE_REMOTE);
    EXPECT_EQ(v[4].root, "/mnt/x/");
    EXPECT_EQ(v[4].source, "/dev/vdc");
    EXPECT_EQ(NoticeFlags(v[0]), 0);
}

// Runs on the real mount table: two paths in the temp folder share one root, a relative path has
// none, and an unknown mount point gives DRIVE_NO_ROOT_DIR.
TEST(Devices, TheRealMountTableHoldsTheRoot) {
    const std::vector<Volume> v = ListVolumes();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(VolumeRootOf(QDir::tempPath() + "/x"), VolumeRootOf(QDir::tempPath() + "/y"));
    EXPECT_FALSE(VolumeRootOf(QStringLiteral("/")).isEmpty());
    EXPECT_TRUE(VolumeRootOf(QStringLiteral("relative/path")).isEmpty());
    EXPECT_EQ(GetDriveType(QStringLiteral("/no/such/mount/point")), DRIVE_NO_ROOT_DIR);
}

// ScopedDriveTable stands in for the mount table for its lifetime. Three mounts post three
// arrivals in order, flagged DBTF_MEDIA for the CD, 0 for the removable drive and DBTF_NET for the
// share. The empty optical drive posts nothing but is still listed.
TEST(Devices, FolderTableMountsAndUnmountsWithNotices) {
    QTemporaryDir disc, stick, share;
    ScopedDriveTable table;
    NoticeWindow win;
    const std::int32_t id = RegisterDeviceNotification(win.hwnd());
    ASSERT_NE(id, 0);

    const QString discRoot = table.Mount(disc.path(), DRIVE_CDROM);
    const QString stickRoot = table.Mount(stick.path(), DRIVE_REMOVABLE);
    const QString shareRoot = table.Mount(share.path(), DRIVE_REMOTE);
    table.AddEmptyOpticalDrive(QStringLiteral("/dev/sr9"));
    EXPECT_EQ(discRoot, disc.path() + "/");
    EXPECT_TRUE(win.notices.empty()) << "notices are posted, not sent";
    Drain();
    ASSERT_EQ(win.notices.size(), 3u);
    EXPECT_EQ(win.notices[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(win.notices[0].flags, DBTF_MEDIA);
    EXPECT_EQ(win.notices[0].root, discRoot);
    EXPECT_EQ(win.notices[1].flags, 0);
    EXPECT_EQ(win.notices[1].root, stickRoot);
    EXPECT_EQ(win.notices[2].flags, DBTF_NET);

    EXPECT_EQ(GetDriveType(disc.path()), DRIVE_CDROM);
    EXPECT_EQ(GetDriveType(stickRoot), DRIVE_REMOVABLE);
    EXPECT_EQ(VolumeRootOf(stick.path() + "/a/b.mp3"), stickRoot);
    const std::vector<OpticalDrive> drives = ListOpticalDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].root, discRoot);
    EXPECT_TRUE(drives[1].root.isEmpty()) << "a drive without a disc has no root";

    win.notices.clear();
    EXPECT_TRUE(table.Unmount(disc.path()));
    // A second unmount of the same folder fails and posts no second removal.
    EXPECT_FALSE(table.Unmount(disc.path()));
    Drain();
    ASSERT_EQ(win.notices.size(), 1u);
    EXPECT_EQ(win.notices[0].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(win.notices[0].flags, DBTF_MEDIA);
    EXPECT_EQ(win.notices[0].root, discRoot);
    EXPECT_EQ(GetDriveType(disc.path()), DRIVE_NO_ROOT_DIR);

    // After unregistering nothing more arrives.
    EXPECT_TRUE(UnregisterDeviceNotification(id));
    EXPECT_FALSE(UnregisterDeviceNotification(id));
    win.notices.clear();
    table.Unmount(stick.path());
    Drain();
    EXPECT_TRUE(win.notices.empty());
}

TEST(Devices, OpticalDrivesHaveStableCaptions) {
    struct Case {
        const char* device;
        const char* caption;
    };
    const Case cases[] = {
        {"/dev/sr0", "D:"}, {"/dev/sr1", "E:"}, {"/dev/sr22", "Z:"}, {"/dev/sr23", ""},
        {"/dev/sda", ""},   {"/dev/sr", ""},    {"/dev/srx", ""},    {"", ""},
    };
    // Captions count from sr0 as D: up to sr22 as Z:. A higher number, another device name, or sr
    // with no digits gets no caption.
    for (const Case& c : cases)
        EXPECT_EQ(OpticalDriveCaption({QString::fromLatin1(c.device), QString()}).toStdString(), c.caption)
            << c.device;

    // A drive keeps its device when its disc leaves and when one comes back;
    // a new disc without a drive named goes into a new drive.
    QTemporaryDir a, b;
    ScopedDriveTable table;
    const QString rootA = table.Mount(a.path(), DRIVE_CDROM);
    ASSERT_EQ(ListOpticalDrives().size(), 1u);
    const QString device = ListOpticalDrives()[0].device;
    EXPECT_EQ(OpticalDriveCaption(ListOpticalDrives()[0]), "D:");
    EXPECT_EQ(ReadableDiscRoot(ListOpticalDrives()[0]), rootA);
    table.Unmount(a.path());
    ASSERT_EQ(ListOpticalDrives().size(), 1u);
    EXPECT_EQ(ListOpticalDrives()[0].device, device);
    EXPECT_TRUE(ReadableDiscRoot(ListOpticalDrives()[0]).isEmpty()) << "no disc, nothing to read";
    // A disc mounted without a device name goes into a new drive, so there are two.
    table.Mount(b.path(), DRIVE_CDROM);
    ASSERT_EQ(ListOpticalDrives().size(), 2u) << "another drive";
    EXPECT_TRUE(OnDiscOfDriveTable(b.path() + "/x/y"));
    EXPECT_FALSE(OnDiscOfDriveTable(a.path()));
    table.Unmount(b.path());
    // Naming the saved device puts the disc back into the first drive, which keeps the caption D:.
    table.Mount(a.path(), DRIVE_CDROM, device);
    std::vector<OpticalDrive> drives = ListOpticalDrives();
    ASSERT_EQ(drives.size(), 2u);
    const auto withDisc =
        std::find_if(drives.begin(), drives.end(), [](const OpticalDrive& d) { return !d.root.isEmpty(); });
    ASSERT_NE(withDisc, drives.end());
    EXPECT_EQ(withDisc->device, device);
    EXPECT_EQ(OpticalDriveCaption(*withDisc), "D:");
}

// The window is destroyed at the end of the block. The notice posted to it is dropped, its
// registration is gone so unregistering fails, and a null window cannot be registered.
TEST(Devices, AWindowThatGoesTakesItsRegistrationWithIt) {
    QTemporaryDir folder;
    ScopedDriveTable table;
    std::int32_t id = 0;
    {
        NoticeWindow win;
        id = RegisterDeviceNotification(win.hwnd());
        ASSERT_NE(id, 0);
    }
    table.Mount(folder.path(), DRIVE_REMOVABLE);  // posts to a dead window: dropped
    Drain();
    EXPECT_FALSE(UnregisterDeviceNotification(id));
    EXPECT_EQ(RegisterDeviceNotification(0), 0);
}

// A bind mount in a mount namespace of this test's own process: the
// system's mounts are not touched. Needs the right to make one (root).
TEST(Devices, ABindMountIsNoticedThroughThePolledMountTable) {
    // The new mount namespace, made private recursively, keeps the bind mount from reaching the
    // system's mounts. The test is skipped where that or the mount is not allowed. Notices come
    // from polling, so each check waits for them.
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace of our own (not root)";
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    QTemporaryDir from, onto;
    NoticeWindow win;
    ASSERT_NE(RegisterDeviceNotification(win.hwnd()), 0);
    const QByteArray target = QFile::encodeName(onto.path());
    if (::mount(QFile::encodeName(from.path()).constData(), target.constData(), nullptr, MS_BIND, nullptr) !=
        0)
        GTEST_SKIP() << "bind mounts are refused here";
    const QString root = onto.path() + "/";
    ASSERT_TRUE(WaitFor([&] { return !win.notices.empty(); })) << "no arrival";
    EXPECT_EQ(win.notices[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(win.notices[0].root, root);
    EXPECT_EQ(win.notices[0].flags, 0) << "a folder on a fixed disk";
    EXPECT_EQ(VolumeRootOf(root + "clip.mp3"), root);

    win.notices.clear();
    ASSERT_EQ(::umount(target.constData()), 0);
    ASSERT_TRUE(WaitFor([&] { return !win.notices.empty(); })) << "no removal";
    EXPECT_EQ(win.notices[0].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(win.notices[0].root, root);
    EXPECT_EQ(win.notices.size(), 1u);
}

// --- audio CDs: track files from the table of contents, the disc's folder ---

// Two audio tracks and a data track, in frames of 1/75 s.
CdToc ThreeTracks() {
    CdToc toc;
    // Fields are track number, audio or not, start and length, in frames. Track 3 is data; leadOut
    // ends the disc.
    toc.tracks = {{1, true, 0, 16000}, {2, true, 16000, 10000}, {3, false, 26000, 6000}};
    toc.leadOut = 32000;
    return toc;
}

// Builds the value from the highest byte down; bytes 78 56 34 12 give 0x12345678.
std::uint32_t Le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

TEST(AudioCd, TrackFilesCarryTheTrackAsOtherSystemsShowIt) {
    const CdToc toc = ThreeTracks();
    // Digit sums of every track's start second (2, 215, 348): 25; 426 s of
    // playing time; 3 tracks.
    EXPECT_EQ(CdDiscId(toc), 0x1901AA03u);
    struct Case {
        CdTrack track;
        const char* startMsf;   // frame, second, minute, 0 of the start after the lead-in
        const char* lengthMsf;  // and of the length
    };
    // Worked case, track 1: its start is 0 + 150 frames = 2 s, giving 00 02 00 00. Its length is
    // 16000 frames = 213 s and 25 frames, which is 3 min 33 s, giving 0x19 0x21 0x03.
    const Case cases[] = {
        {{1, true, 0, 16000}, "\x00\x02\x00\x00", "\x19\x21\x03\x00"},
        {{2, true, 16000, 10000}, "\x19\x23\x03\x00", "\x19\x0d\x02\x00"},
        {{12, true, 300000, 75}, "\x00\x2a\x42\x00", "\x00\x01\x00\x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track.number);
        // 44 bytes: RIFF with size 36 (44 - 8), CDDA, a 24-byte fmt chunk, the value 1, the track
        // number, the disc id, start and length in frames, then both again as frame, second and
        // minute.
        const QByteArray b = CdaFileBytes(c.track, 0x12345678);
        ASSERT_EQ(b.size(), 44);
        EXPECT_EQ(b.left(4), "RIFF");
        EXPECT_EQ(Le32(b, 4), 36u);
        EXPECT_EQ(b.mid(8, 8), "CDDAfmt ");
        EXPECT_EQ(Le32(b, 16), 24u);
        EXPECT_EQ(static_cast<int>(b[20]) | (static_cast<int>(b[21]) << 8), 1);
        EXPECT_EQ(static_cast<int>(b[22]) | (static_cast<int>(b[23]) << 8), c.track.number);
        EXPECT_EQ(Le32(b, 24), 0x12345678u);
        EXPECT_EQ(Le32(b, 28), c.track.start);
        EXPECT_EQ(Le32(b, 32), c.track.length);
        EXPECT_EQ(b.mid(36, 4), QByteArray(c.startMsf, 4));
        EXPECT_EQ(b.mid(40, 4), QByteArray(c.lengthMsf, 4));
    }
    EXPECT_EQ(CdaFileName(1), "Track01.cda");
    EXPECT_EQ(CdaFileName(12), "Track12.cda");
}

TEST(AudioCd, TheDiscsFolderLivesWhileItIsInItsDrive) {
    QTemporaryDir other;
    const QString sound = test::MakeFile(other.path(), "one.wav");
    ScopedDriveTable table;
    NoticeWindow win;
    const std::int32_t id = RegisterDeviceNotification(win.hwnd());
    ASSERT_NE(id, 0);
    // Track 1 is backed by the sound file, track 2 only by the drive. The drive /dev/sr1 gets the
    // caption E:.
    const QString root = table.InsertAudioCd(ThreeTracks(), QStringLiteral("/dev/sr1"), {{1, sound}});
    ASSERT_FALSE(root.isEmpty());
    EXPECT_FALSE(root.startsWith(QDir::homePath())) << "in the table's own folder";
    // One file per audio track; the data track has none.
    EXPECT_EQ(QDir(root).entryList(QDir::Files, QDir::Name), QStringList({"Track01.cda", "Track02.cda"}));
    EXPECT_EQ(test::Contents(root + "Track02.cda"),
              CdaFileBytes({2, true, 16000, 10000}, CdDiscId(ThreeTracks())));
    EXPECT_EQ(GetDriveType(root), DRIVE_CDROM);
    EXPECT_EQ(VolumeRootOf(root + "Track01.cda"), root);
    const std::vector<OpticalDrive> drives = ListOpticalDrives();
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(OpticalDriveCaption(drives[0]), "E:");
    EXPECT_EQ(ReadableDiscRoot(drives[0]), root);
    Drain();
    ASSERT_EQ(win.notices.size(), 1u);
    EXPECT_EQ(win.notices[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(win.notices[0].flags, DBTF_MEDIA);
    EXPECT_EQ(win.notices[0].root, root);

    // What each track file plays from.
    EXPECT_EQ(CdaTrackUri(root + "Track01.cda"), QUrl::fromLocalFile(sound).toEncoded());
    EXPECT_EQ(CdaTrackUri(root + "Track02.cda"), "cdda:///dev/sr1#2");
    EXPECT_EQ(CdaTrackUri(root + "Track03.cda"), "") << "no audio";
    EXPECT_EQ(CdaTrackUri(root + "track02.cda"), "");
    ASSERT_TRUE(QFile::copy(root + "Track02.cda", other.path() + "/Track02.cda"));
    EXPECT_EQ(CdaTrackUri(other.path() + "/Track02.cda"), "") << "a copy elsewhere holds no sound";

    // Out of the drive, the folder goes; the drive stays.
    ASSERT_TRUE(table.Unmount(root));
    EXPECT_FALSE(QDir(root).exists());
    EXPECT_EQ(CdaTrackUri(root + "Track02.cda"), "");
    ASSERT_EQ(ListOpticalDrives().size(), 1u);
    EXPECT_TRUE(ListOpticalDrives()[0].root.isEmpty());
    Drain();
    ASSERT_EQ(win.notices.size(), 2u);
    EXPECT_EQ(win.notices[1].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(win.notices[1].root, root);
    UnregisterDeviceNotification(id);
}

// In the user's runtime folder, which every program of the session shares,
// the track folders lie in the player's own folder: what another program
// keeps there is never touched, not even where a folder of a drive's name is.
TEST(AudioCd, TheTrackFoldersAreThePlayersOwn) {
    // The runtime path ends in "/". A stranger's cdda/sr5 folder exists first, so KeepAudioCd must
    // choose another folder, unreadable by group and others. DropAudioCd removes only that folder,
    // and the test deletes the cdda folder it made.
    const QString runtime = InstanceFolder();
    ASSERT_FALSE(runtime.isEmpty());
    const QString device = QStringLiteral("/dev/sr5");
    const QString strangers = runtime + QStringLiteral("cdda/sr5/");
    ASSERT_TRUE(QDir().mkpath(strangers));
    const QString kept = test::MakeFile(strangers, "keep.txt");
    const QString root = KeepAudioCd(device, ThreeTracks());
    ASSERT_FALSE(root.isEmpty());
    EXPECT_TRUE(root.startsWith(runtime)) << root.toStdString();
    EXPECT_NE(root, strangers);
    EXPECT_TRUE(QFile::exists(root + "Track01.cda"));
    EXPECT_EQ(QFileInfo(root).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    DropAudioCd(device);
    EXPECT_FALSE(QDir(root).exists());
    EXPECT_TRUE(QFile::exists(kept)) << "another program's file";
    QDir(runtime + QStringLiteral("cdda")).removeRecursively();
}

// A missing device and a plain file both give no table of contents and count as empty drives.
TEST(AudioCd, NoDriveNoTableOfContents) {
    EXPECT_FALSE(ReadAudioCdToc(QStringLiteral("/dev/no-such-drive")).has_value());
    QTemporaryDir dir;
    const QString notADrive = test::MakeFile(dir.path(), "sr0");
    EXPECT_FALSE(ReadAudioCdToc(notADrive).has_value());
    EXPECT_TRUE(DriveIsEmpty(QStringLiteral("/dev/no-such-drive")));
    EXPECT_TRUE(DriveIsEmpty(notADrive)) << "a plain file answers no drive status";
}

}  // namespace
}  // namespace tolvanix::platform
