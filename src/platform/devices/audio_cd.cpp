/*
 * Reads an audio CD's table of contents through the Linux CD-ROM ioctls, derives a disc id from
 * it, and writes a folder of 44-byte track files that stands for the disc. KeepAudioCd writes that
 * folder and records the disc in one process-wide list. CdaTrackUri searches that list to turn a
 * track file's path back into a playable URI. DropAudioCd removes both the record and the folder,
 * and the list's owner removes every folder still kept when static objects are destroyed at exit.
 */
#include "platform/devices/audio_cd.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

#include "platform/files/atomic_file.h"
#include "platform/ipc/instance_lock.h"

namespace tolvanix::platform {
namespace {

// The two seconds of lead-in before the program area, in frames.
constexpr std::uint32_t kLeadInFrames = 150;
// Frames are 1/75 s, so 4500 frames is 60 seconds.
constexpr std::uint32_t kFramesPerSecond = 75;

// The discs whose folders are written; the folders go with the program.
struct KeptDiscs {
    std::vector<AudioCdInDrive> discs;
    // Runs at static destruction, so the folders of discs still kept when the program ends are
    // removed.
    ~KeptDiscs() {
        for (const AudioCdInDrive& cd : discs) QDir(cd.root).removeRecursively();
    }
};

std::vector<AudioCdInDrive>& Kept() {
    static KeptDiscs kept;
    return kept.discs;
}

QString& Base() {
    static QString base;
    return base;
}

// The base is read on every call, so SetAudioCdBase("/tmp/t") and device "/dev/sr0" give
// "/tmp/t/sr0/". With no base and no instance folder the result is empty, and callers then write
// or remove nothing.
QString FolderOf(const QString& device) {
    QString base = Base();
    if (base.isEmpty()) {
        const QString runtime = InstanceFolder();
        if (runtime.isEmpty()) return {};
        // The runtime folder is the whole session's: ours is a folder of
        // the player's own, so nothing another program keeps is removed.
        base = runtime + QStringLiteral("tolvanix/cdda/");
    }
    if (!base.endsWith(u'/')) base += u'/';
    return base + QFileInfo(device).fileName() + u'/';
}

// Little-endian: 36 is written as the bytes 24 00 00 00.
void PutLe32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutLe16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

// Frame, second, minute and a zero byte.
void PutMsf(QByteArray& out, std::uint32_t frames) {
    // For example, 4650 frames is 62 s, which gives the bytes 0, 2, 1, 0; the minute byte stops at
    // 255.
    out.append(static_cast<char>(frames % kFramesPerSecond));
    out.append(static_cast<char>((frames / kFramesPerSecond) % 60));
    out.append(static_cast<char>(std::min<std::uint32_t>(frames / kFramesPerSecond / 60, 255)));
    out.append('\0');
}

// Closes the descriptor on every return path; a failed open (-1) is skipped.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<CdToc> ReadAudioCdToc(const QString& device) {
    // Non-blocking: an empty drive or an open tray answers at once.
    const FdCloser f{::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) return std::nullopt;
    // Anything but a ready disc (no disc, open tray, drive not ready, error) yields nothing.
    if (::ioctl(f.fd, CDROM_DRIVE_STATUS, CDSL_CURRENT) != CDS_DISC_OK) return std::nullopt;
    cdrom_tochdr header{};
    if (::ioctl(f.fd, CDROMREADTOCHDR, &header) != 0 || header.cdth_trk0 == 0 ||
        header.cdth_trk1 < header.cdth_trk0)
        return std::nullopt;
    CdToc toc;
    const auto entry = [&](int track) -> std::optional<cdrom_tocentry> {
        cdrom_tocentry e{};
        e.cdte_track = static_cast<__u8>(track);
        e.cdte_format = CDROM_LBA;
        if (::ioctl(f.fd, CDROMREADTOCENTRY, &e) != 0 || e.cdte_addr.lba < 0) return std::nullopt;
        return e;
    };
    std::vector<std::pair<int, cdrom_tocentry>> entries;
    // One unreadable entry drops the whole table rather than leaving a gap.
    for (int t = header.cdth_trk0; t <= header.cdth_trk1; ++t) {
        const auto e = entry(t);
        if (!e) return std::nullopt;
        entries.emplace_back(t, *e);
    }
    const auto leadOut = entry(CDROM_LEADOUT);
    if (!leadOut) return std::nullopt;
    toc.leadOut = static_cast<std::uint32_t>(leadOut->cdte_addr.lba);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [number, e] = entries[i];
        const auto start = static_cast<std::uint32_t>(e.cdte_addr.lba);
        // A track ends where the next one starts and the last one ends at the lead-out. Starts 0
        // and 15000 with lead-out 30000 give lengths 15000 and 15000; an end not after the start
        // gives 0.
        const std::uint32_t end = i + 1 < entries.size()
                                      ? static_cast<std::uint32_t>(entries[i + 1].second.cdte_addr.lba)
                                      : toc.leadOut;
        toc.tracks.push_back(
            {number, (e.cdte_ctrl & CDROM_DATA_TRACK) == 0, start, end > start ? end - start : 0});
    }
    if (toc.tracks.empty() || !toc.tracks.front().audio) return std::nullopt;
    return toc;
}

bool DriveIsEmpty(const QString& device) {
    const FdCloser f{::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) return true;
    const int status = ::ioctl(f.fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    // An ioctl error counts as empty, while "not ready" counts as a disc.
    return status == CDS_NO_DISC || status == CDS_TRAY_OPEN || status < 0;
}

std::uint32_t CdDiscId(const CdToc& toc) {
    const auto digitSum = [](std::uint32_t n) {
        std::uint32_t s = 0;
        for (; n > 0; n /= 10) s += n % 10;
        return s;
    };
    std::uint32_t n = 0;
    // Each track's start is counted from the disc's start including the lead-in. Start 0 gives
    // (0+150)/75 = 2 s, whose digit sum is 2.
    for (const CdTrack& t : toc.tracks) n += digitSum((t.start + kLeadInFrames) / kFramesPerSecond);
    const std::uint32_t first = toc.tracks.empty() ? 0 : toc.tracks.front().start;
    // Each position is truncated to whole seconds before subtracting. One track at 0 with lead-out
    // 33750 gives 450 s and id (2<<24)|(450<<8)|1.
    const std::uint32_t seconds = toc.leadOut / kFramesPerSecond - first / kFramesPerSecond;
    return ((n % 0xff) << 24) | (seconds << 8) | static_cast<std::uint32_t>(toc.tracks.size() & 0xff);
}

QByteArray CdaFileBytes(const CdTrack& track, std::uint32_t discId) {
    QByteArray out;
    out.reserve(44);
    out.append("RIFF");
    // 36 is the 44 bytes less the 8 of "RIFF" and this size; the "fmt " chunk holds 24 bytes:
    // 2+2+4+4+4+4+4.
    PutLe32(out, 36);
    out.append("CDDA");
    out.append("fmt ");
    PutLe32(out, 24);
    PutLe16(out, 1);  // version
    PutLe16(out, static_cast<std::uint16_t>(track.number));
    PutLe32(out, discId);
    PutLe32(out, track.start);
    PutLe32(out, track.length);
    PutMsf(out, track.start + kLeadInFrames);
    PutMsf(out, track.length);
    return out;
}

// Track 3 gives "Track03.cda", and track 100 gives "Track100.cda".
QString CdaFileName(int track) {
    return QStringLiteral("Track%1.cda").arg(track, 2, 10, QChar(u'0'));
}

QByteArray CdaTrackUri(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath() + u'/';
    for (const AudioCdInDrive& cd : Kept()) {
        // The absolute folder text must equal a kept root exactly. Data tracks never match because
        // they have no file.
        if (cd.root != folder) continue;
        for (const CdTrack& t : cd.toc.tracks) {
            if (!t.audio || info.fileName() != CdaFileName(t.number)) continue;
            if (const auto sound = cd.sounds.find(t.number); sound != cd.sounds.end())
                return QUrl::fromLocalFile(sound->second).toEncoded();
            return "cdda://" + QFile::encodeName(cd.device) + '#' + QByteArray::number(t.number);
        }
    }
    return {};
}

const std::vector<AudioCdInDrive>& AudioCdsInDrives() {
    return Kept();
}

QString KeepAudioCd(const QString& device, const CdToc& toc, std::map<int, QString> sounds) {
    // Dropping first keeps at most one entry per device.
    DropAudioCd(device);
    const QString root = FolderOf(device);
    if (root.isEmpty() || !QDir().mkpath(root)) return {};
    // Only the leaf folder is made owner-only; parents made by mkpath keep their default
    // permissions.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::uint32_t id = CdDiscId(toc);
    for (const CdTrack& t : toc.tracks) {
        if (!t.audio) continue;
        // Any failed write removes the whole folder and records nothing, so no half-written disc
        // is kept.
        if (!WriteFileAtomically(root + CdaFileName(t.number), CdaFileBytes(t, id))) {
            QDir(root).removeRecursively();
            return {};
        }
    }
    Kept().push_back({device, root, toc, std::move(sounds)});
    return root;
}

void DropAudioCd(const QString& device) {
    auto& kept = Kept();
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->device == device) {
            QDir(it->root).removeRecursively();
            it = kept.erase(it);
        } else {
            ++it;
        }
    }
    // A folder left by an earlier run goes too.
    const QString folder = FolderOf(device);
    if (!folder.isEmpty()) QDir(folder).removeRecursively();
}

void SetAudioCdBase(const QString& folder) {
    Base() = folder;
}

}  // namespace tolvanix::platform
