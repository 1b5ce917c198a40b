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

}  // namespace
}  // namespace tolvanix::platform
