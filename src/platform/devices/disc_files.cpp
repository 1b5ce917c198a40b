/*
 * Finds folders and files on disc file systems without regard to case, reading entries with
 * readdir in the order the file system gives them. FindFolderIgnoringCase walks a relative path
 * part by part, trying an exact name before it scans the listing. FindFilesIgnoringCase filters
 * entries through the wildcard matcher and takes two orders from the devices code. An audio CD
 * folder from AudioCdsInDrives lists in table-of-contents order, and a disc of the test drive
 * table sorts by name.
 */
#include "platform/devices/disc_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <memory>

#include "platform/devices/audio_cd.h"
#include "platform/devices/devices.h"

namespace tolvanix::platform {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

QString WithSlash(QString path) {
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

bool IsFolder(const QString& path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder; a missing path answers false.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameIgnoringCase(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Calls each(name) for the folder's entries in the file system's order
// until it answers false.
template <typename Each>
void ForEachEntry(const QString& folder, Each each) {
    // A folder that cannot be opened calls each for no entries.
    DirHandle dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) return;
    while (const dirent* e = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        if (!each(name)) return;
    }
}

}  // namespace

// When a character does not match after a "*", the star takes one more name character and matching
// resumes there. For example, "*.DAT" against "avseq01.dat" slides the star until ".dat" lines up.
bool MatchesMaskIgnoringCase(const QString& name, const QString& mask) {
    // Greedy matching with one back-track point for the last "*".
    qsizetype n = 0, m = 0, starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            starAt = m++;
            resumeAt = n;
        } else if (m < mask.size() && (mask[m] == u'?' || SameIgnoringCase(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starAt >= 0) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

std::optional<QString> FindFolderIgnoringCase(const QString& root, const QString& rel) {
    if (rel.startsWith(u'/') || !IsFolder(root)) return std::nullopt;
    QString here = WithSlash(root);
    QString found;
    // Empty parts are skipped, so "a//b/" acts as "a/b", and "" gives no parts and answers "".
    for (const QString& part : rel.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) return std::nullopt;
        QString match;
        if (IsFolder(here + part)) {
            match = part;
        } else {
            ForEachEntry(here, [&](const QString& name) {
                // When several names differ only in case, the first one in listing order wins.
                if (name.compare(part, Qt::CaseInsensitive) == 0 && IsFolder(here + name)) {
                    match = name;
                    return false;
                }
                return true;
            });
        }
        if (match.isEmpty()) return std::nullopt;
        here += match + u'/';
        found += match + u'/';
    }
    return found;
}

QStringList FindFilesIgnoringCase(const QString& folder, const QString& mask, int limit) {
    QStringList names;
    if (limit <= 0) return names;
    // Our own folder of an audio CD lists its tracks as the disc's table of
    // contents does: the file system's order there is only the order in
    // which the files happened to be written (newest first on a tmpfs).
    const QString here = WithSlash(QDir::cleanPath(folder));
    for (const AudioCdInDrive& cd : AudioCdsInDrives()) {
        if (cd.root != here) continue;
        for (const CdTrack& t : cd.toc.tracks) {
            const QString name = CdaFileName(t.number);
            // The limit is checked before each name is added, and only audio tracks whose file
            // exists are listed.
            if (names.size() >= limit) break;
            if (t.audio && MatchesMaskIgnoringCase(name, mask) && QFile::exists(here + name))
                names.append(name);
        }
        // A folder that is an audio CD root never falls through to the plain listing.
        return names;
    }
    const bool byName = OnDiscOfDriveTable(folder);
    ForEachEntry(folder, [&](const QString& name) {
        if (MatchesMaskIgnoringCase(name, mask)) names.append(name);
        // On a test disc every match is collected so the sort sees them all before the list is cut
        // to limit; elsewhere the listing stops once limit names are found.
        return byName || names.size() < limit;
    });
    if (byName) {
        // QString's operator< compares UTF-16 units with case, so "B" sorts before "a".
        std::sort(names.begin(), names.end());
        if (names.size() > limit) names.resize(limit);
    }
    return names;
}

}  // namespace tolvanix::platform
