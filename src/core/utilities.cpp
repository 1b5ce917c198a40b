/*
 * Path texts are cut at the last "/", and the file tests go through stat on the platform's byte
 * form of the name. Special folders fall back step by step: first the user's own folder, then the
 * per-user data folder, then gAppDir. The name validators and byte budgets count encoded ANSI
 * bytes through the platform's text helpers, not characters. The bar conversions scale by the
 * ratio of gVideoBarWidth to gBarWidth, which are shared playback state. Every whole-number
 * conversion ends in TruncToLong, and the list searches clamp their indices to 16 bits.
 */
#include "core/utilities.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "core/playback_state.h"
#include "core/startup.h"
#include "platform/files/atomic_file.h"
#include "platform/files/file_names.h"
#include "platform/shell/system_folder.h"
#include "platform/text/ansi.h"

namespace tolvanix {
namespace {

constexpr char kDataFolderName[] = "tolvanix";
constexpr char kListFolderName[] = "MyLIST";
constexpr std::int16_t kBad = 1;
constexpr std::int16_t kGood = 0;

// Names that a path test refuses before it looks at the disk.
bool RefusedAtOnce(const QString& path) {
    // Empty, ".", "..", "?" and "*" are refused without any stat call.
    return path.isEmpty() || path == u"." || path == u".." || path.contains(u'?') || path.contains(u'*');
}

bool StatPath(const QString& path, struct stat* st) {
    // stat follows symbolic links, so a link is judged by its target; any stat failure, missing or
    // not permitted, reads as not found.
    return ::stat(platform::FileNameBytes(path).constData(), st) == 0;
}

bool OnlyBlanks(const QString& name) {
    for (const QChar c : name)
        if (c != u' ') return false;
    return true;
}

bool HasAnyOf(const QString& name, QStringView chars) {
    for (const QChar c : name)
        if (chars.contains(c)) return true;
    return false;
}

// A name relative to a disc root: never absolute, never ".." climbing out.
bool LeavesRoot(const QString& name) {
    // Splitting "a/../b" gives "a", "..", "b", so any ".." part refuses the name, even one that
    // would stay inside the root.
    if (name.startsWith(u'/')) return true;
    for (const QString& part : name.split(u'/'))
        if (part == u"..") return true;
    return false;
}

QString UserFolder(const char* variable, QStandardPaths::StandardLocation fallback) {
    // An environment value is used only when it is absolute; an empty or relative one falls to
    // Qt's writable location, which may itself be empty.
    const QString v = qEnvironmentVariable(variable);
    if (!v.isEmpty() && QDir::isAbsolutePath(v)) return v;
    return QStandardPaths::writableLocation(fallback);
}

std::int16_t ClampIndex(qsizetype i) {
    // Indices past 32767 do not fit the 16-bit answer and come back as -1, the not-found value.
    return i >= 0 && i <= INT16_MAX ? static_cast<std::int16_t>(i) : -1;
}

}  // namespace

// --- path texts -------------------------------------------------------------

QString AddBackslash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

QString GetFileFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // Adding 1 to the slash's index keeps the slash: "/a/b.txt" gives "/a/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString GetFileName(const QString& path) {
    // lastIndexOf gives -1 when there is no slash, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString GetFileExt(const QString& path) {
    const QString name = GetFileName(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The dot is searched in the name only, so "/a.b/c" has no extension; "x.mp4" gives "MP4" and
    // "x." gives "".
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

// --- file-system tests --------------------------------------------------------

QString ExistingFile(const QString& path) {
    if (RefusedAtOnce(path) || path.endsWith(u'/')) return {};
    struct stat st {};
    return StatPath(path, &st) && S_ISREG(st.st_mode) ? path : QString();
}

QString ExistingFolder(const QString& path) {
    // A relative path is refused, so the answer never depends on the current folder.
    if (RefusedAtOnce(path) || !path.startsWith(u'/')) return {};
    struct stat st {};
    return StatPath(path, &st) && S_ISDIR(st.st_mode) ? path : QString();
}

bool IsFileEmpty(const QString& path) {
    if (path.isEmpty()) return true;
    // Non-blocking, so a FIFO cannot hold the caller; it counts as empty.
    const int fd = ::open(platform::FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened, missing or unreadable, counts as empty.
    if (fd < 0) return true;
    struct stat st {};
    // fstat on the open descriptor measures the very file that was opened; folders, devices and
    // FIFOs count as empty.
    const bool hasBytes = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    ::close(fd);
    return !hasBytes;
}

// --- special folders ----------------------------------------------------------

QString GetSystemDir() {
    // ExistingFolder needs an absolute path, so a relative SystemFolder gives "".
    return ExistingFolder(platform::SystemFolder());
}

namespace {

// The per-user data folder ("$XDG_DATA_HOME/tolvanix/"), which stands in for
// the program's folder wherever the player writes: an installed copy cannot
// write its own folder.
QString DataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME falls back to ~/.local/share; with XDG_DATA_HOME "/d" the
    // folder is "/d/tolvanix/".
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.local/share";
    return AddBackslash(base) + kDataFolderName + u'/';
}

}  // namespace

QString GetMyPicturesDir() {
    const QString dir = UserFolder("XDG_PICTURES_DIR", QStandardPaths::PicturesLocation);
    if (!dir.isEmpty()) {
        const QString withSlash = AddBackslash(dir);
        // The pictures folder is only taken when it already exists; it is never created here.
        if (!ExistingFolder(withSlash).isEmpty()) return withSlash;
    }
    // Without a pictures folder a picture saved in the program's folder would
    // be lost without a word; the data folder can be written.
    const QString data = DataFolder();
    // mkpath creates the folder with its parents, and the stat test confirms it; gAppDir is the
    // last fallback.
    if (!QDir().mkpath(data) || ExistingFolder(data).isEmpty()) return gAppDir;
    return data;
}

QString GetMyListDir() {
    const QString dir = DataFolder() + kListFolderName;
    if (!QDir().mkpath(dir) || ExistingFolder(dir).isEmpty()) return gAppDir;
    return dir;
}

// --- whole files and time stamps ---------------------------------------------

QString ReadWholeFile(const QString& path) {
    // Only regular files: a FIFO or a device would block or never end.
    struct stat st {};
    if (path.isEmpty() || !StatPath(path, &st) || !S_ISREG(st.st_mode)) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    // A read error midway gives "" rather than a partial text.
    if (f.error() != QFileDevice::NoError) return {};
    return platform::DecodeTextFile(bytes);
}

bool WriteWholeFile(const QString& text, const QString& path) {
    return platform::WriteFileAtomically(path, platform::ToAnsi(text));
}

QString FormatTimeStamp(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    // The year as four digits: zero-padded, the last four kept.
    const int year = std::abs(d.year()) % 10000;
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", year, d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QString GetTimeStamp() {
    return FormatTimeStamp(QDateTime::currentDateTime());
}

// --- name validators ------------------------------------------------------------

std::int16_t IsBadFolderName(const QString& name) {
    // The length is counted in encoded bytes, so twelve common Chinese characters, two bytes each
    // in GB18030, already fill the 24-byte limit.
    if (AnsiByteLen(name) > 24 || OnlyBlanks(name)) return kBad;
    if (HasAnyOf(name, u"\\:*?><|\"") || LeavesRoot(name)) return kBad;
    return kGood;
}

std::int16_t IsBadNamePrefix(const QString& name) {
    // On Linux a name starting with "." makes a hidden file, so a leading dot is refused.
    if (AnsiByteLen(name) > 10 || OnlyBlanks(name) || name.startsWith(u'.')) return kBad;
    if (HasAnyOf(name, u"\\:*?><|\"") || LeavesRoot(name)) return kBad;
    return kGood;
}

std::int16_t IsBadExtension(const QString& name) {
    const std::int32_t bytes = AnsiByteLen(name);
    if (bytes > 4 || bytes == 0 || OnlyBlanks(name)) return kBad;
    // This set also bans "/", "." and the blank, so "mp4" passes while "m p" and ".mp4" fail.
    return HasAnyOf(name, u"\\/:*?><|.\" ") ? kBad : kGood;
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') ++first;
    while (last > first && text[last - 1] == u' ') --last;
    return text.mid(first, last - first);
}

// --- byte budgets ---------------------------------------------------------------

std::int32_t AnsiByteLen(const QString& text) {
    return platform::AnsiByteCount(text);
}

QString TruncateToBytes(const QString& text, std::int32_t maxBytes) {
    return platform::CutToAnsiBytes(text, maxBytes);
}

// --- position bars ----------------------------------------------------------------

std::int32_t MainToVideoX(std::int32_t x) {
    // A zero or negative main width gives 0 instead of a division by zero.
    if (gBarWidth <= 0) return 0;
    // The product is taken in double, so it cannot overflow: with widths 6000 and 3000, x = 1001
    // gives 500.5, which truncates to 500.
    return TruncToLong(static_cast<double>(x) * gVideoBarWidth / gBarWidth);
}

std::int32_t VideoToMainX(std::int32_t x) {
    if (gVideoBarWidth <= 0) return 0;
    return TruncToLong(static_cast<double>(x) * gBarWidth / gVideoBarWidth);
}

// --- whole numbers ------------------------------------------------------------------

std::int32_t TruncToLong(double v) {
    if (std::isnan(v)) return 0;
    // The clamps run before the cast, because a cast of an out-of-range double to int is
    // undefined.
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<std::int32_t>(v);  // the conversion truncates toward zero
}

std::int32_t RoundToLong(double v) {
    // nearbyint follows the current rounding mode, which by default is to nearest with halves to
    // even: 2.5 gives 2 and 3.5 gives 4.
    return TruncToLong(std::nearbyint(v));
}

std::int32_t CeilingToLong(float v) {
    return TruncToLong(std::ceil(static_cast<double>(v)));
}

// --- list searches ------------------------------------------------------------------

std::int16_t ListFindExact(const QStringList& items, const QString& text) {
    // The i <= INT16_MAX bound ends the scan after 32768 items, so a later match is never found.
    for (qsizetype i = 0; i < items.size() && i <= INT16_MAX; ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0) return ClampIndex(i);
    return -1;
}

std::int16_t ListFindExactCase(const QStringList& items, const QString& text) {
    const std::int16_t first = ListFindExact(items, text);
    if (first < 0) return -1;
    // The exact match cannot lie before the first case-free one, so the scan starts there: for
    // ["AB","ab"] and "ab", first is 0 and the answer is 1.
    for (qsizetype i = first; i < items.size() && i <= INT16_MAX; ++i)
        if (items[i] == text) return ClampIndex(i);
    return first;
}

std::int16_t ListFindPath(const QStringList& items, const QString& path) {
    // indexOf compares exactly, case included; ClampIndex turns both not-found and an index past
    // 32767 into -1.
    return ClampIndex(items.indexOf(path));
}

}  // namespace tolvanix
