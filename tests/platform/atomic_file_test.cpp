#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "support/file_modes.h"
#include "support/test_files.h"

namespace tolvanix::platform {
namespace {

using test::Contents;
using test::FileSizeLimit;
using test::Put;

mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// What a symbolic link holds; empty for no link.
QString LinkText(const QString& path) {
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n > 0 ? QFile::decodeName(QByteArray(buf, n)) : QString();
}

// Nothing but the given names may be left in the folder (no temporaries).
void ExpectOnly(const QString& folder, const QStringList& names) {
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    QStringList want = names;
    want.sort();
    EXPECT_EQ(left, want);
}

TEST(AtomicFile, WritesNewAndReplacesExistingFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.lst");
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(Contents(path), "first");
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(Contents(path), "");
    EXPECT_TRUE(QFileInfo::exists(path));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(Contents(path), "second");
    ExpectOnly(dir.path(), {"list.lst"});
}

TEST(AtomicFile, ModeIsKeptOrGiven) {
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept");
    Put(kept, "x");
    ::chmod(QFile::encodeName(kept).constData(), 0640);
    ASSERT_TRUE(WriteFileAtomically(kept, "y"));
    EXPECT_EQ(ModeOf(kept), 0640u);

    const QString given = dir.filePath("given");
    ASSERT_TRUE(WriteFileAtomically(given, "secret", 0600));
    EXPECT_EQ(ModeOf(given), 0600u);

    const QString fresh = dir.filePath("fresh");
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(fresh, "z"));
    ::umask(mask);
    EXPECT_EQ(ModeOf(fresh), 0644u);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.lst");
    Put(path, "old contents");
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(WriteFileAtomically(path, QByteArray(4096, 'n')));
    }
    EXPECT_EQ(Contents(path), "old contents");
    ExpectOnly(dir.path(), {"list.lst"});
}

TEST(AtomicFile, RefusesWhatItMustNotReplace) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_FALSE(WriteFileAtomically(folder, "x"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(WriteFileAtomically(dir.filePath("missing/child"), "x"));
    EXPECT_FALSE(WriteFileAtomically(QString(), "x"));
    ExpectOnly(dir.path(), {"folder"});
}

TEST(AtomicFile, ReadOnlyFileStaysUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ro");
    Put(path, "keep");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    test::WhereFileModesBind([&] {
        EXPECT_FALSE(WriteFileAtomically(path, "lost"));
        EXPECT_EQ(Contents(path), "keep");
        ExpectOnly(dir.path(), {"ro"});
    });
}

// A write killed mid-way leaves its temporary beside the file (nothing can
// remove it then); the next write of that file clears it, but never the
// temporary of a write still at work, nor names that are not ours.
TEST(AtomicFile, AWriteClearsTheTemporariesOfKilledWritesOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.LST");
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    Put(path + ".tmp-dead1", "half a list");    // its writer was killed
    Put(path + ".tmp-live1", "being written");  // its writer still runs
    Put(path + ".tmp-Keep", "not our name");
    Put(dir.filePath("other.LST.tmp-dead2"), "another file's");
    const int live = ::open(QFile::encodeName(path + ".tmp-live1").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(Contents(path), "new");
    ExpectOnly(dir.path(), {"list.LST", "list.LST.tmp-live1", "list.LST.tmp-Keep", "other.LST.tmp-dead2"});

    // Once that writer has gone too, its temporary goes with the next clean.
    ::close(live);
    EXPECT_EQ(RemoveLeftoverTemporaries(path), 1);
    ExpectOnly(dir.path(), {"list.LST", "list.LST.tmp-Keep", "other.LST.tmp-dead2"});
}

// A file reached through a link (settings kept in a dotfiles folder) is
// written where the link leads, and the link stays: relative and absolute
// links, a chain of them, and one whose file does not exist yet.
TEST(AtomicFile, ALinkStaysALinkAndItsFileIsWritten) {
    QTemporaryDir dir;
    const QString dots = dir.filePath("dots");
    const QString config = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(dots) && QDir().mkpath(config));
    struct Case {
        const char* what;
        QString link;    // made in config, pointing there
        QString points;  // what the link holds
        QString file;    // where the data must land
    };
    const Case cases[] = {
        {"absolute", "a.json", dots + "/a.json", dots + "/a.json"},
        {"relative", "b.json", "../dots/b.json", dots + "/b.json"},
        {"chain", "c.json", "c2.json", dots + "/c.json"},
        {"nothing there yet", "d.json", dots + "/d.json", dots + "/d.json"},
    };
    Put(dots + "/a.json", "old");
    Put(dots + "/b.json", "old");
    Put(dots + "/c.json", "old");
    ASSERT_TRUE(QFile::link(dots + "/c.json", config + "/c2.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = config + "/" + c.link;
        ASSERT_EQ(::symlink(QFile::encodeName(c.points).constData(), QFile::encodeName(link).constData()), 0);
        ASSERT_TRUE(WriteFileAtomically(link, "new", 0600));
        EXPECT_EQ(LinkText(link).toStdString(), c.points.toStdString());
        EXPECT_EQ(Contents(c.file), "new");
        EXPECT_EQ(ModeOf(c.file), 0600u);
    }
    // The temporaries were made beside the files and none is left.
    ExpectOnly(dots, {"a.json", "b.json", "c.json", "d.json"});
    ExpectOnly(config, {"a.json", "b.json", "c.json", "c2.json", "d.json"});

    // A loop of links is no file to write.
    const QString loop = config + "/loop";
    ASSERT_EQ(::symlink("loop", QFile::encodeName(loop).constData()), 0);
    EXPECT_FALSE(WriteFileAtomically(loop, "x"));
    EXPECT_EQ(LinkText(loop).toStdString(), "loop");
}

// What each sync and rename of a write reached: a file (its inode and size
// then) or a folder, or the rename's two names.
struct DiskStep {
    std::string kind;  // "sync file", "sync folder", "rename"
    ino_t inode = 0;
    off_t size = 0;
    std::string from, to;
};
std::vector<DiskStep> gSteps;

int RecordSync(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    gSteps.push_back({S_ISDIR(st.st_mode) ? "sync folder" : "sync file", st.st_ino, st.st_size, {}, {}});
    return ::fsync(fd);
}

int RecordRename(const char* from, const char* to) {
    gSteps.push_back({"rename", 0, 0, from, to});
    return ::rename(from, to);
}

// The data reach the disk before the rename makes them the file, and the
// rename itself is synced through the folder after it: a crash at any
// point leaves the old file or the whole new one.
TEST(AtomicFile, SyncsTheDataBeforeTheRenameAndTheFolderAfterIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("hkcu.json");
    Put(path, "old");
    const QByteArray data(5000, 'n');
    gSteps.clear();
    const DiskCalls system = SetDiskCalls({&RecordSync, &RecordRename});
    const bool written = WriteFileAtomically(path, data);
    SetDiskCalls(system);
    ASSERT_TRUE(written);

    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    ASSERT_EQ(gSteps.size(), 3u);
    EXPECT_EQ(gSteps[0].kind, "sync file");
    EXPECT_EQ(gSteps[0].inode, file.st_ino) << "the file synced is the one renamed into place";
    EXPECT_EQ(gSteps[0].size, data.size()) << "synced once all of it was written";
    EXPECT_EQ(gSteps[1].kind, "rename");
    EXPECT_EQ(gSteps[1].to, QFile::encodeName(path).toStdString());
    EXPECT_EQ(gSteps[1].from.rfind(gSteps[1].to + ".tmp-", 0), 0u) << gSteps[1].from;
    EXPECT_EQ(gSteps[2].kind, "sync folder");
    EXPECT_EQ(gSteps[2].inode, folder.st_ino);
    EXPECT_EQ(Contents(path), data);
}

}  // namespace
}  // namespace tolvanix::platform
