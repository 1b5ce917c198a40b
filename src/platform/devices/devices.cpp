/*
 * Builds the list of drives from /proc/self/mounts plus the track folders of audio CDs, or from a
 * test table behind ActiveTable() while a ScopedDriveTable lives, and answers the drive queries
 * from that list. A single Watch keeps the last list it saw and compares it with a fresh one
 * whenever the mount table's file reports a change or a two-second timer has probed the optical
 * drives. It then posts arrival and removal notices to every registered window. The first
 * registration starts this watching and removing the last one stops it. The test table's Mount,
 * Unmount and InsertAudioCd edit the table and then call CheckDrivesNow, so notices follow them.
 * Creating or ending a table calls Rebase, so the switch itself raises no notices.
 */
#include "platform/devices/devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "platform/devices/udisks.h"
#include "platform/win/handle_table.h"
#include "platform/win/window_proc.h"

namespace tolvanix::platform {
namespace {

// Gives roots one form so they compare as plain strings: "/mnt/cd" and "/mnt/cd/" both become
// "/mnt/cd/", and "/" stays "/".
QString WithSlash(QString root) {
    if (!root.endsWith(u'/')) root += u'/';
    return root;
}

// /proc/self/mounts writes blanks, tabs, new lines and backslashes of its
// fields as three octal digits after a backslash.
QString Unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Only a backslash followed by exactly three octal digits is decoded, for example
        // "My\040Disc" becomes "My Disc". Any other backslash is copied as it is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            const int v = oct.toInt(&ok, 8);
            if (ok && oct.size() == 3) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // Bytes are decoded as UTF-8 only after unescaping, so escaped bytes of one multi-byte
    // character join up again.
    return QString::fromUtf8(out);
}

bool IsNetworkFs(const QString& fs) {
    static const QStringList kNetwork = {
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),        QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),       QStringLiteral("ncpfs"),
        QStringLiteral("afs"),        QStringLiteral("ceph"),        QStringLiteral("glusterfs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.davfs2"), QStringLiteral("9p"),
    };
    // An exact match on the type name, so other fuse types do not count as network types and fall
    // through to the "/dev/" test.
    return kNetwork.contains(fs);
}

// The block device's folder in sysfs ("/sys/devices/.../block/sr0"), empty
// when the source is no block device.
QString SysfsFolderOf(const QString& source) {
    // Sources such as "server:/share" or "tmpfs" have no sysfs folder.
    if (!source.startsWith(QLatin1String("/dev/"))) return {};
    const QString node = QFileInfo(source).canonicalFilePath();  // /dev/cdrom -> /dev/sr0
    // canonicalFilePath is empty when the node cannot be resolved, and the given name is used
    // then.
    const QString name = QFileInfo(node.isEmpty() ? source : node).fileName();
    if (name.isEmpty()) return {};
    // The entry under /sys/class/block is a link; resolving it gives the device's own folder, or
    // empty when there is no such entry.
    const QString folder = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    return folder;
}

QByteArray ReadSmallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Reads at most 64 bytes and trims them, so the value "1\n" in sysfs becomes "1". An
    // unreadable file gives an empty array.
    return f.read(64).trimmed();
}

bool IsOpticalName(const QString& name) {
    // "sr" must be followed by at least one character, and all of them must be digits: "sr0" and
    // "sr12" pass, while "sr", "sra" and "sda" fail.
    if (!name.startsWith(QLatin1String("sr")) || name.size() < 3) return false;
    return std::all_of(name.begin() + 2, name.end(), [](QChar c) { return c.isDigit(); });
}

Uint TypeOfBlockSource(const QString& source) {
    const QString folder = SysfsFolderOf(source);
    // The name comes from the canonical path, so "/dev/cdrom" linked to sr0 counts as optical by
    // name.
    const QString name = QFileInfo(QFileInfo(source).canonicalFilePath()).fileName();
    if (IsOpticalName(name)) return DRIVE_CDROM;
    if (folder.isEmpty()) return DRIVE_FIXED;
    // SCSI type 5 is a CD or DVD drive, whatever its name.
    if (ReadSmallFile(folder + QStringLiteral("/device/type")) == "5") return DRIVE_CDROM;
    // A partition answers through the disk it belongs to.
    QByteArray removable = ReadSmallFile(folder + QStringLiteral("/removable"));
    // A partition's folder, such as ".../sda/sda1", has no removable file of its own, so the
    // disk's file one level up is read instead.
    if (removable.isEmpty()) removable = ReadSmallFile(folder + QStringLiteral("/../removable"));
    // Anything other than exactly "1", including an unreadable file, counts as a fixed drive.
    return removable == "1" ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

}  // namespace

// Blanks inside a field are escaped, so splitting on single blanks gives source, mount point and
// type as the first three fields. Lines with fewer fields, such as the empty one after the last
// newline, are skipped.
std::vector<Volume> ParseMountTable(const QByteArray& text) {
    std::vector<Volume> out;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 3) continue;
        Volume v;
        v.source = Unescape(f[0]);
        v.root = WithSlash(Unescape(f[1]));
        v.fsType = Unescape(f[2]);
        if (IsNetworkFs(v.fsType)) {
            v.type = DRIVE_REMOTE;
        } else if (v.source.startsWith(QLatin1String("/dev/"))) {
            v.type = TypeOfBlockSource(v.source);
        } else {
            continue;  // the kernel's own file systems hold no media
        }
        // A later mount on the same root hides the earlier one.
        out.erase(std::remove_if(out.begin(), out.end(), [&](const Volume& o) { return o.root == v.root; }),
                  out.end());
        // The volume is appended after the old one on its root is removed, so the list keeps mount
        // order. For example, "/dev/sdb1 /mnt" followed by "/dev/sdc1 /mnt" leaves only sdc1, at
        // the end.
        out.push_back(v);
    }
    return out;
}

namespace {

// --- the folder table of the tests ---------------------------------------------

struct FolderTable {
    // The test drives with discs, in the order they were mounted.
    std::vector<Volume> volumes;
    // Optical drives of the test table that hold no disc; ListOpticalDrives lists them after the
    // drives with discs.
    std::vector<OpticalDrive> emptyDrives;
};

// Returns a reference so ScopedDriveTable can set and clear the pointer; null means the real mount
// table is in use.
FolderTable*& ActiveTable() {
    static FolderTable* table = nullptr;
    return table;
}

// "/dev/srN" with the lowest N no drive of the table uses.
QString FreeOpticalDevice(const FolderTable& t) {
    // For example, with /dev/sr0 mounted and /dev/sr1 standing empty, the answer is /dev/sr2. The
    // table is finite, so the loop ends.
    for (int n = 0;; ++n) {
        const QString device = QStringLiteral("/dev/sr%1").arg(n);
        const auto used = [&](const QString& d) { return d == device; };
        if (std::none_of(t.volumes.begin(), t.volumes.end(),
                         [&](const Volume& v) { return used(v.source); }) &&
            std::none_of(t.emptyDrives.begin(), t.emptyDrives.end(),
                         [&](const OpticalDrive& d) { return used(d.device); }))
            return device;
    }
}

// Marks audio CD volumes in both the real list and the test table, which is how Unmount and
// ~ScopedDriveTable know to drop a track folder.
constexpr char kAudioCdFs[] = "cdda";

Volume AudioCdVolume(const AudioCdInDrive& cd) {
    Volume v;
    v.root = cd.root;
    v.source = cd.device;
    v.fsType = QString::fromLatin1(kAudioCdFs);
    v.type = DRIVE_CDROM;
    return v;
}

std::vector<Volume> MountTable() {
    QFile f(QStringLiteral("/proc/self/mounts"));
    // An unreadable table reads as no drives at all.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return ParseMountTable(f.readAll());
}

std::vector<Volume> CurrentVolumes() {
    // While a test table is active, only its volumes count; audio CDs enter it through
    // InsertAudioCd.
    if (FolderTable* t = ActiveTable()) return t->volumes;
    std::vector<Volume> volumes = MountTable();
    for (const AudioCdInDrive& cd : AudioCdsInDrives()) volumes.push_back(AudioCdVolume(cd));
    return volumes;
}

QStringList SystemOpticalDevices() {
    // Every optical drive, with or without a disc, appears under /sys/block.
    QStringList names = QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString& n) { return !IsOpticalName(n); }),
        names.end());
    // The sort compares numbers, so "sr10" comes after "sr9"; string order would put it right
    // after "sr1".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.mid(2).toInt() < b.mid(2).toInt(); });
    for (QString& n : names) n.prepend(QStringLiteral("/dev/"));
    return names;
}

bool MountedAnywhere(const std::vector<Volume>& mounts, const QString& device) {
    // Mount sources are resolved but device is compared as given, so it must already be canonical,
    // as the /dev/srN names from SystemOpticalDevices are.
    return std::any_of(mounts.begin(), mounts.end(),
                       [&](const Volume& v) { return QFileInfo(v.source).canonicalFilePath() == device; });
}

// Asks the real drives without a mounted disc for an audio CD, keeping its
// track folder while it is in the drive and dropping it when it goes.
void RefreshAudioCds(const QStringList& devices) {
    // The mount table is read once for all the drives.
    const std::vector<Volume> mounts = MountTable();
    for (const QString& device : devices) {
        const auto kept = std::find_if(AudioCdsInDrives().begin(), AudioCdsInDrives().end(),
                                       [&](const AudioCdInDrive& cd) { return cd.device == device; });
        const bool known = kept != AudioCdsInDrives().end();
        const bool mounted = MountedAnywhere(mounts, device);
        // A drive with a mounted disc is never asked for a table of contents.
        const std::optional<CdToc> toc = mounted ? std::nullopt : ReadAudioCdToc(device);
        if (!toc) {
            // A drive that is busy or spinning up keeps its disc.
            if (known && (mounted || DriveIsEmpty(device))) DropAudioCd(device);
            continue;
        }
        // Two tables of contents count as the same when their lead-out and their track count
        // agree; the folder is not written again then.
        const auto sameToc = [&](const CdToc& a) {
            return a.leadOut == toc->leadOut && a.tracks.size() == toc->tracks.size();
        };
        // A new disc, or a changed table of contents, passes the new toc to KeepAudioCd.
        if (!known || !sameToc(kept->toc)) KeepAudioCd(device, *toc);
    }
}

// --- notices ---------------------------------------------------------------------

class Watch {
  public:
    // Never destroyed, so the notifier and timer lambdas that capture this stay valid.
    static Watch& Instance() {
        static Watch* watch = new Watch;  // lives as long as the program
        return *watch;
    }

    std::int32_t Add(Hwnd h) {
        // Answers 0 for a non-window or when watching cannot start; real ids count up from 1.
        if (!IsWindow(h) || !EnsureWatching()) return 0;
        const std::int32_t id = nextId_++;
        windows_[id] = h;
        return id;
    }

    bool Remove(std::int32_t id) {
        // Removing an unknown id answers false, but an empty map stops watching all the same.
        const bool found = windows_.erase(id) > 0;
        if (windows_.empty()) StopWatching();
        return found;
    }

    // Takes the table as it is now without telling anyone (the source of
    // the drives changed).
    void Rebase() { known_ = CurrentVolumes(); }

    // Volumes are matched by root, source and fs type, so a change of type alone raises no notice.
    // Removals are queued before arrivals, so a remount on the same root reads as a removal
    // followed by an arrival.
    void Check() {
        std::vector<Volume> now = CurrentVolumes();
        const auto same = [](const Volume& a, const Volume& b) {
            return a.root == b.root && a.source == b.source && a.fsType == b.fsType;
        };
        std::vector<std::pair<WParam, Volume>> notices;
        for (const Volume& old : known_) {
            if (std::none_of(now.begin(), now.end(), [&](const Volume& n) { return same(n, old); }))
                notices.emplace_back(DBT_DEVICEREMOVECOMPLETE, old);
        }
        for (const Volume& n : now) {
            if (std::none_of(known_.begin(), known_.end(), [&](const Volume& o) { return same(n, o); }))
                notices.emplace_back(DBT_DEVICEARRIVAL, n);
        }
        known_ = std::move(now);
        // known_ is already the new list before the first notice is posted.
        for (const auto& [event, volume] : notices) Post(event, volume);
    }

  private:
    Watch() = default;

    void Post(WParam event, const Volume& volume) {
        DevBroadcastVolume record;
        record.flags = NoticeFlags(volume);
        record.root = volume.root;
        for (auto it = windows_.begin(); it != windows_.end();) {
            // A window that went takes its registration with it.
            if (!PostDeviceChange(it->second, event, record))
                it = windows_.erase(it);
            else
                ++it;
        }
    }

    bool EnsureWatching() {
        // Does nothing while the file is open, so only the first Add sets up the notifier and the
        // timer.
        if (fd_ >= 0) return true;
        fd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return false;
        // The mount table reports a change as POLLPRI (with POLLERR), never
        // as plain readability: it is always readable.
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, QCoreApplication::instance());
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] {
            DrainFd();
            Check();
        });
        // The table as it stands now is read here, so that only later changes activate the
        // notifier.
        DrainFd();
        // Audio CDs change no mount table: their drives are asked.
        poll_ = new QTimer(QCoreApplication::instance());
        // Every 2000 ms.
        poll_->setInterval(kAudioCdPollMs);
        QObject::connect(poll_, &QTimer::timeout, poll_, [this] {
            // Under a test table no real drive is probed; test changes call CheckDrivesNow
            // themselves.
            if (ActiveTable()) return;
            RefreshAudioCds(SystemOpticalDevices());
            Check();
        });
        poll_->start();
        // Taking the snapshot here means the volumes already present raise no arrival notices.
        known_ = CurrentVolumes();
        return true;
    }

    // Reading the table to its end arms the next change report.
    void DrainFd() {
        if (fd_ < 0) return;
        ::lseek(fd_, 0, SEEK_SET);
        char buf[4096];
        while (::read(fd_, buf, sizeof buf) > 0) {
        }
    }

    void StopWatching() {
        // The QPointers become null when the application, their parent, has already destroyed
        // these objects; deleting null does nothing.
        delete poll_.data();
        delete notifier_.data();
        if (fd_ >= 0) ::close(fd_);
        // Reset so that a later Add opens the file again through EnsureWatching.
        fd_ = -1;
    }

    int fd_ = -1;
    static constexpr int kAudioCdPollMs = 2000;
    QPointer<QSocketNotifier> notifier_;
    QPointer<QTimer> poll_;
    std::vector<Volume> known_;
    // The map is ordered by id, so windows get each notice in the order they registered.
    std::map<std::int32_t, Hwnd> windows_;
    std::int32_t nextId_ = 1;
};

}  // namespace

std::vector<Volume> ListVolumes() {
    return CurrentVolumes();
}

// Under a test table the list holds its CD volumes, using their source as the device, followed by
// its empty drives, with no sorting. Otherwise it holds each sysfs drive in numeric order.
std::vector<OpticalDrive> ListOpticalDrives() {
    std::vector<OpticalDrive> out;
    const std::vector<Volume> volumes = CurrentVolumes();
    const auto rootOf = [&](const QString& device) {
        for (const Volume& v : volumes)
            if (v.type == DRIVE_CDROM && QFileInfo(v.source).canonicalFilePath() == device) return v.root;
        return QString();
    };
    if (FolderTable* t = ActiveTable()) {
        for (const Volume& v : t->volumes)
            if (v.type == DRIVE_CDROM) out.push_back({v.source, v.root});
        for (const OpticalDrive& d : t->emptyDrives) out.push_back(d);
    } else {
        for (const QString& device : SystemOpticalDevices()) out.push_back({device, rootOf(device)});
    }
    return out;
}

// For example, "/dev/sr3" gives n = 3 and "G:". kLetters is 23, so sr22 gives "Z:" and sr23 gives
// "".
QString OpticalDriveCaption(const OpticalDrive& drive) {
    const QString name = QFileInfo(drive.device).fileName();
    if (!IsOpticalName(name)) return {};
    bool ok = false;
    const int n = name.mid(2).toInt(&ok);
    constexpr int kLetters = 'Z' - 'D' + 1;
    if (!ok || n < 0 || n >= kLetters) return {};
    return QString(QChar(u'D' + n)) + u':';
}

QString ReadableDiscRoot(const OpticalDrive& drive) {
    // A mounted root is returned at once. Under a test table nothing is probed or mounted, so an
    // empty root stays empty.
    if (!drive.root.isEmpty() || ActiveTable()) return drive.root;
    // Probes only this drive, so its track folder is present before the lookup below.
    RefreshAudioCds({drive.device});
    for (const AudioCdInDrive& cd : AudioCdsInDrives())
        if (cd.device == drive.device) return cd.root;
    const QString root = MountThroughUDisks(drive.device);
    // After a successful mount, the change is checked at once rather than waiting for the
    // notifier.
    if (!root.isEmpty()) CheckDrivesNow();
    return root;
}

Uint GetDriveType(const QString& root) {
    if (root.isEmpty()) return DRIVE_NO_ROOT_DIR;
    const QString r = WithSlash(root);
    for (const Volume& v : CurrentVolumes())
        if (v.root == r) return v.type;
    return DRIVE_NO_ROOT_DIR;
}

QString VolumeRootOf(const QString& path) {
    if (!path.startsWith(u'/')) return {};
    QString best;
    for (const Volume& v : CurrentVolumes()) {
        // The second test lets the mount point itself match without its slash. The longest root
        // wins: "/mnt/cd/a" lies under both "/" and "/mnt/cd/" and gets "/mnt/cd/". The trailing
        // slash keeps "/mnt/cdrom" from matching "/mnt/cd/".
        if ((path.startsWith(v.root) || WithSlash(path) == v.root) && v.root.size() > best.size())
            best = v.root;
    }
    return best;
}

std::uint16_t NoticeFlags(const Volume& volume) {
    switch (volume.type) {
        // Audio CD volumes are DRIVE_CDROM too, so they also carry DBTF_MEDIA.
        case DRIVE_CDROM:
            return DBTF_MEDIA;
        case DRIVE_REMOTE:
            return DBTF_NET;
        default:
            return 0;
    }
}

std::int32_t RegisterDeviceNotification(Hwnd h) {
    return Watch::Instance().Add(h);
}

bool UnregisterDeviceNotification(std::int32_t id) {
    return Watch::Instance().Remove(id);
}

void CheckDrivesNow() {
    Watch::Instance().Check();
}

bool OnDiscOfDriveTable(const QString& path) {
    const FolderTable* t = ActiveTable();
    if (!t) return false;
    // Cleaned and given a slash, so a disc's own folder matches its root as well as every path
    // below it.
    const QString p = WithSlash(QDir::cleanPath(path));
    return std::any_of(t->volumes.begin(), t->volumes.end(),
                       [&](const Volume& v) { return v.type == DRIVE_CDROM && p.startsWith(v.root); });
}

ScopedDriveTable::ScopedDriveTable() : audioFolders_(std::make_unique<QTemporaryDir>()) {
    // Replaces any table already present.
    delete ActiveTable();
    ActiveTable() = new FolderTable;
    SetAudioCdBase(audioFolders_->path());
    // Takes the now empty table as the known state, so the real volumes raise no removal notices.
    Watch::Instance().Rebase();
}

ScopedDriveTable::~ScopedDriveTable() {
    for (const Volume& v : ActiveTable()->volumes)
        if (v.fsType == QLatin1String(kAudioCdFs)) DropAudioCd(v.source);
    delete ActiveTable();
    ActiveTable() = nullptr;
    SetAudioCdBase(QString());
    // Takes the real volumes as known again without posting any notice.
    Watch::Instance().Rebase();
}

QString ScopedDriveTable::InsertAudioCd(const CdToc& toc, const QString& device,
                                        std::map<int, QString> sounds) {
    FolderTable* t = ActiveTable();
    Volume v;
    // An empty device picks the lowest free /dev/srN.
    v.source = device.isEmpty() ? FreeOpticalDevice(*t) : device;
    v.root = KeepAudioCd(v.source, toc, std::move(sounds));
    // When KeepAudioCd gives no root, nothing is added and no notice is posted.
    if (v.root.isEmpty()) return {};
    v.fsType = QString::fromLatin1(kAudioCdFs);
    v.type = DRIVE_CDROM;
    std::erase_if(t->emptyDrives, [&](const OpticalDrive& d) { return d.device == v.source; });
    t->volumes.push_back(v);
    // Posts the arrival to the registered windows.
    CheckDrivesNow();
    return v.root;
}

QString ScopedDriveTable::Mount(const QString& folder, Uint type, const QString& device) {
    FolderTable* t = ActiveTable();
    // For example, "/tmp/a/../b" gives the root "/tmp/b/".
    const QString root = WithSlash(QDir::cleanPath(folder));
    Volume v;
    v.root = root;
    if (type == DRIVE_CDROM) {
        v.source = device.isEmpty() ? FreeOpticalDevice(*t) : device;
        // The disc goes into that drive, which no longer stands empty.
        std::erase_if(t->emptyDrives, [&](const OpticalDrive& d) { return d.device == v.source; });
    } else {
        // A non-optical drive's source is the folder itself.
        v.source = QDir::cleanPath(folder);
    }
    // "iso9660" for a disc, "nfs" for a network volume, and "ext4" for anything else.
    v.fsType = type == DRIVE_CDROM    ? QStringLiteral("iso9660")
               : type == DRIVE_REMOTE ? QStringLiteral("nfs")
                                      : QStringLiteral("ext4");
    v.type = type;
    // Mounting again on the same root replaces the old volume; the check that follows posts a
    // removal and an arrival only if source or fs type changed.
    std::erase_if(t->volumes, [&](const Volume& o) { return o.root == root; });
    t->volumes.push_back(v);
    CheckDrivesNow();
    return root;
}

bool ScopedDriveTable::Unmount(const QString& folder) {
    FolderTable* t = ActiveTable();
    const QString root = WithSlash(QDir::cleanPath(folder));
    const auto it =
        std::find_if(t->volumes.begin(), t->volumes.end(), [&](const Volume& o) { return o.root == root; });
    if (it == t->volumes.end()) return false;
    // The drive itself stays when its disc leaves; an audio CD takes its
    // track folder with it.
    if (it->type == DRIVE_CDROM) t->emptyDrives.push_back({it->source, QString()});
    // Runs before the erase, which would invalidate it.
    if (it->fsType == QLatin1String(kAudioCdFs)) DropAudioCd(it->source);
    t->volumes.erase(it);
    CheckDrivesNow();
    return true;
}

void ScopedDriveTable::AddEmptyOpticalDrive(const QString& device) {
    // No duplicate check is made and no notice is posted; the drive only shows up in
    // ListOpticalDrives.
    ActiveTable()->emptyDrives.push_back({device, QString()});
}

}  // namespace tolvanix::platform
