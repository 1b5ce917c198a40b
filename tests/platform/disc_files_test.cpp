// The disc file search: masks and folders matched without regard to case,
// names as found, the file system's own order, and paths that would leave
// the disc.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/devices/devices.h"
#include "platform/devices/disc_files.h"
#include "platform/files/atomic_file.h"
#include "support/test_files.h"

namespace tolvanix::platform {
namespace {

TEST(DiscFiles, MasksMatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"AVSEQ01.DAT", "*.DAT", true},
        {"avseq01.dat", "*.DAT", true},
        {"AVSEQ01.DATA", "*.DAT", false},
        {"AVSEQ01.DA", "*.DAT", false},
        {"item0001.dat", "ITEM*.DAT", true},
        {"xITEM0001.DAT", "ITEM*.DAT", false},
        {"Track01.cda", "TRACK*.CDA", true},
        {"TRACK.CDA", "TRACK*.CDA", true},
        {"video_ts.ifo", "VIDEO_TS.IFO", true},
        {"VIDEO_TS.BUP", "VIDEO_TS.IFO", false},
        {"a.b.DAT", "*.DAT", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"[x].mp4", "[x]*.MP4", true},
        {"x.mp4", "[x]*.MP4", false},
        {"CLIP1.MP4", "CLIP*.MP4", true},
        {"", "*", true},
        {"abc", "", false},
        {"aaab", "*a*b", true},
        {"abab", "*ab*ab", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMaskIgnoringCase(QString::fromLatin1(c.name), QString::fromLatin1(c.mask)),
                  c.matches)
            << c.name << " ~ " << c.mask;
}

TEST(DiscFiles, FoldersAreFoundAsTheDiscNamesThem) {
    QTemporaryDir disc;
    const QString root = disc.path() + "/";
    for (const char* f : {"mpegav", "Segment/Sub", "VIDEO_TS", "video_ts"}) QDir().mkpath(root + f);
    test::Put(root + "MPEGAV", "a file, not a folder");
    struct Case {
        const char* rel;
        const char* found;  // nullptr: none
    };
    const Case cases[] = {
        {"", ""},
        {"MPEGAV", "mpegav/"},  // the file of that name is no folder
        {"SEGMENT/SUB", "Segment/Sub/"},
        {"segment/sub/", "Segment/Sub/"},
        {"VIDEO_TS", "VIDEO_TS/"},  // the exact name first
        {"video_ts", "video_ts/"},
        {"NOSUCH", nullptr},
        {"../", nullptr},
        {"Segment/../mpegav", nullptr},
        {"./mpegav", nullptr},
        {"/tmp", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        const std::optional<QString> found = FindFolderIgnoringCase(root, QString::fromLatin1(c.rel));
        if (c.found == nullptr) {
            EXPECT_FALSE(found.has_value());
        } else {
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->toStdString(), c.found);
        }
    }
    EXPECT_FALSE(FindFolderIgnoringCase(root + "missing", "").has_value());
}

TEST(DiscFiles, TheSearchKeepsTheFolderOrderAndItsLimit) {
    QTemporaryDir disc;
    const QString folder = disc.path() + "/MPEGAV";
    QDir().mkpath(folder);
    for (int i = 0; i < 30; ++i)
        test::Put(folder + QStringLiteral("/AVSEQ%1.dat").arg(i, 2, 10, QChar('0')), "x");
    test::Put(folder + "/readme.txt", "x");
    QDir().mkpath(folder + "/SUB.DAT");  // folders match as files do
    const QStringList listed =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList expected;
    for (const QString& n : listed)
        if (n.endsWith(".dat", Qt::CaseInsensitive) || n.endsWith(".DAT")) expected << n;
    EXPECT_EQ(FindFilesIgnoringCase(folder, "*.DAT", 1000), expected);
    EXPECT_EQ(FindFilesIgnoringCase(folder, "*.DAT", 5), expected.mid(0, 5));
    EXPECT_TRUE(FindFilesIgnoringCase(folder, "*.DAT", 0).isEmpty());
    EXPECT_TRUE(FindFilesIgnoringCase(folder + "/missing", "*", 10).isEmpty());

    // A folder on a disc of the drive table lists as an ISO 9660 disc does.
    ScopedDriveTable table;
    table.Mount(disc.path(), DRIVE_CDROM);
    QStringList byName = expected;
    byName.sort();
    EXPECT_EQ(FindFilesIgnoringCase(folder, "*.DAT", 1000), byName);
    EXPECT_EQ(FindFilesIgnoringCase(folder, "*.DAT", 3), byName.mid(0, 3));
}

// The track folder of an audio CD is the player's own: it lists the tracks
// in the order of the disc, however the files were written. On a tmpfs (where
// the runtime folder lies) the file system lists the newest file first.
TEST(DiscFiles, AnAudioCdsTracksComeInTheDiscsOrder) {
    QTemporaryDir base(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/tolvanix-cd-XXXXXX")
                                                 : QDir::tempPath() + "/tolvanix-cd-XXXXXX");
    ASSERT_TRUE(base.isValid());
    SetAudioCdBase(base.path());
    CdToc toc;
    for (int n = 1; n <= 6; ++n) toc.tracks.push_back({n, true, (n - 1) * 1000u, 1000});
    toc.tracks.push_back({7, false, 6000, 1000});  // a data track has no file
    toc.leadOut = 7000;
    const QString device = QStringLiteral("/dev/sr7");
    const QString root = KeepAudioCd(device, toc);
    ASSERT_FALSE(root.isEmpty());
    const QStringList inOrder = {"Track01.cda", "Track02.cda", "Track03.cda",
                                 "Track04.cda", "Track05.cda", "Track06.cda"};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "written last track first" : "written first track first");
        if (reversed) {
            for (const QString& name : inOrder) ASSERT_TRUE(QFile::remove(root + name));
            for (int i = inOrder.size() - 1; i >= 0; --i)
                ASSERT_TRUE(WriteFileAtomically(root + inOrder[i], "x"));
        }
        EXPECT_EQ(FindFilesIgnoringCase(root, "*.cda", 1000), inOrder);
        EXPECT_EQ(FindFilesIgnoringCase(root.chopped(1), "TRACK0?.CDA", 2), inOrder.mid(0, 2));
        EXPECT_EQ(FindFilesIgnoringCase(root, "Track05*", 10), QStringList{"Track05.cda"});
    }
    // A track file that is gone is not listed.
    ASSERT_TRUE(QFile::remove(root + "Track03.cda"));
    EXPECT_EQ(FindFilesIgnoringCase(root, "*", 3),
              QStringList({"Track01.cda", "Track02.cda", "Track04.cda"}));
    DropAudioCd(device);
    SetAudioCdBase(QString());
    EXPECT_TRUE(FindFilesIgnoringCase(root, "*", 10).isEmpty());
}

}  // namespace
}  // namespace tolvanix::platform
