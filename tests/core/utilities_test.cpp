/*
 * Exercises the helpers the player relies on: path splitting and the extension key, existence and
 * emptiness tests, whole-file reads and writes, the per-user pictures and list folders with their
 * fallbacks, time stamps, name validators, byte budgets, bar coordinate scaling, number
 * conversions and list searches. Most tests are tables checked row by row, with the input attached
 * to each failure. Tests that change gAppDir, gBarWidth or the current folder set them back before
 * they end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <limits>

#include "core/playback_state.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "support/scoped_env.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using test::Contents;
using test::FileSizeLimit;
using test::Put;

// Both are given as raw UTF-8 bytes; AnsiByteLen counts kRareHan as four bytes, and
// TruncateToBytes must drop kEmoji whole rather than split it.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");
const QString kRareHan = QString::fromUtf8("\xF0\xA0\x80\x80");

using test::ScopedEnv;

TEST(PathTexts, SplitAndJoinAtSlash) {
    // AddBackslash appends one slash unless the text already ends in one, so "" becomes "/".
    // GetFileFolder keeps everything through the last slash and GetFileName keeps the rest.
    // GetFileExt upper-cases what follows the name's last dot, so "/a/a.tar.gz" gives "GZ"; a
    // trailing dot, a dot only in a folder name, or no dot gives "".
    const struct {
        const char* path;
        const char* withSlash;
        const char* folder;
        const char* name;
        const char* ext;
    } rows[] = {
        {"/a/b.mp3", "/a/b.mp3/", "/a/", "b.mp3", "MP3"},
        {"", "/", "", "", ""},
        {"/", "/", "/", "", ""},
        {"/music/", "/music/", "/music/", "", ""},
        {"b.mp3", "b.mp3/", "", "b.mp3", "MP3"},
        {"/v.1/clip", "/v.1/clip/", "/v.1/", "clip", ""},  // the dot lies in a folder name
        {"/a/name.", "/a/name./", "/a/", "name.", ""},
        {"/a/a.tar.gz", "/a/a.tar.gz/", "/a/", "a.tar.gz", "GZ"},
        {"/a/Clip.Mkv", "/a/Clip.Mkv/", "/a/", "Clip.Mkv", "MKV"},
        {"/媒体/青柚.rmvb", "/媒体/青柚.rmvb/", "/媒体/", "青柚.rmvb", "RMVB"},
        {"C:x", "C:x/", "", "C:x", ""},  // no drives here: just a name
    };
    for (const auto& r : rows) {
        const QString path = QString::fromUtf8(r.path);
        EXPECT_EQ(AddBackslash(path), QString::fromUtf8(r.withSlash)) << r.path;
        EXPECT_EQ(GetFileFolder(path), QString::fromUtf8(r.folder)) << r.path;
        EXPECT_EQ(GetFileName(path), QString::fromUtf8(r.name)) << r.path;
        EXPECT_EQ(GetFileExt(path), QString::fromUtf8(r.ext)) << r.path;
    }
}

// The playable test searches "*." + extension + ";" in the patterns: the
// ";" keeps "MP" from matching "MP3" and no extension from matching at all.
TEST(PathTexts, ExtensionKeyMatchesOnlyWholePatterns) {
    // The extra ";" gives the last pattern a terminator too; without it "*.AVI" could never match
    // the ";"-ended key built below.
    const QString patterns = QString("*.MP3;*.MP4;*.AVI") + ";";
    const struct {
        const char* path;
        bool playable;
    } rows[] = {
        {"/a/x.mp3", true}, {"/a/x.MP4", true}, {"/a/x.mp", false}, {"/a/x", false}, {"/a/x.avi", true}};
    // For "/a/x" the key is "*.;", found nowhere; for "/a/x.mp" it is "*.MP;", which "*.MP3;" does
    // not contain.
    for (const auto& r : rows)
        EXPECT_EQ(patterns.contains("*." + GetFileExt(r.path) + ";"), r.playable) << r.path;
}

// Each test gets its own temporary folder, removed with the fixture. It holds folder/sub, plain,
// hidden and empty files, a relative symlink to file.mp3, a FIFO and a real file literally named
// a?b.
class FileSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = dir_.path();
        ASSERT_TRUE(QDir(root_).mkpath("folder/sub"));
        Put(root_ + "/file.mp3", "data");
        Put(root_ + "/.hidden.mp3", "data");
        Put(root_ + "/empty.mp3", "");
        Put(root_ + "/a?b", "data");  // a real file whose name a path test refuses
        ASSERT_EQ(::symlink("file.mp3", QFile::encodeName(root_ + "/link.mp3").constData()), 0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + "/fifo").constData(), 0600), 0);
    }
    QString P(const char* name) const { return root_ + "/" + name; }

    QTemporaryDir dir_;
    QString root_;
};

TEST_F(FileSystemTest, ExistingFileAndFolder) {
    const struct {
        QString path;
        bool file;
        bool folder;
    } rows[] = {
        {P("file.mp3"), true, false},
        {P(".hidden.mp3"), true, false},
        {P("empty.mp3"), true, false},
        {P("link.mp3"), true, false},
        {P("folder"), false, true},
        {P("folder/"), false, true},
        {P("folder/sub/"), false, true},
        {"/", false, true},
        {P("missing"), false, false},
        {P("a?b"), false, false},
        {P("*"), false, false},
        {P("fifo"), false, false},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
    };
    // Each helper returns the path unchanged when it passes and an empty string otherwise. A
    // folder passes with or without a trailing slash, while wildcard names, the FIFO, "", "." and
    // ".." fail both, even where something by that name exists.
    for (const auto& r : rows) {
        EXPECT_EQ(ExistingFile(r.path), r.file ? r.path : QString()) << r.path.toStdString();
        EXPECT_EQ(ExistingFolder(r.path), r.folder ? r.path : QString()) << r.path.toStdString();
    }
    // A relative folder name never passes, even when it exists from here.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root_));
    EXPECT_EQ(ExistingFolder("folder"), "");
    EXPECT_EQ(ExistingFolder("folder/sub"), "");
    EXPECT_EQ(ExistingFile("file.mp3"), "file.mp3");
    QDir::setCurrent(cwd);
}

TEST_F(FileSystemTest, OnlyAReadableFileWithBytesIsNotEmpty) {
    const struct {
        QString path;
        bool empty;
    } rows[] = {
        {P("file.mp3"), false},
        {P("link.mp3"), false},
        {P("empty.mp3"), true},
        {P("folder"), true},
        {P("missing"), true},
        {P("fifo"), true},
        {"", true},
    };
    // Only a readable regular file with at least one byte counts as non-empty, and a symlink is
    // judged by its target.
    for (const auto& r : rows) EXPECT_EQ(IsFileEmpty(r.path), r.empty) << r.path.toStdString();
}

TEST_F(FileSystemTest, WholeFilesRoundTripEveryCharacter) {
    const QString texts[] = {
        "",
        "/media/a.mp3\r\n/media/b.mp4\r\n",
        QString::fromUtf8("/媒体/青柚.rmvb\r\n") + "/x/" + kEmoji + kRareHan + ".mkv\r\n",
        QString(100000, u'z'),
    };
    for (const QString& text : texts) {
        ASSERT_TRUE(WriteWholeFile(text, P("list.lst")));
        EXPECT_EQ(ReadWholeFile(P("list.lst")), text);
    }
    // Written as GB18030: no byte-order mark, no terminator.
    ASSERT_TRUE(WriteWholeFile(QString::fromUtf8("青柚"), P("list.lst")));
    // Compared as raw bytes: the two characters take four bytes, the same count AnsiByteLen gives
    // for that text.
    EXPECT_EQ(Contents(P("list.lst")), "\xC7\xE0\xE8\xD6");
    // Read as UTF-8 when the bytes are valid UTF-8.
    Put(P("utf8.lst"), QString::fromUtf8("/媒体/青柚.mp3\r\n").toUtf8());
    EXPECT_EQ(ReadWholeFile(P("utf8.lst")), QString::fromUtf8("/媒体/青柚.mp3\r\n"));

    EXPECT_EQ(ReadWholeFile(P("empty.mp3")), "");
    EXPECT_EQ(ReadWholeFile(P("missing")), "");
    EXPECT_EQ(ReadWholeFile(P("folder")), "");
    EXPECT_EQ(ReadWholeFile(P("fifo")), "");
    EXPECT_EQ(ReadWholeFile(P("a?b")), "data");  // no wildcard rule here: it names one file
}

TEST_F(FileSystemTest, FailedWholeFileWriteKeepsTheOldFile) {
    Put(P("list.lst"), "/media/old.mp3\r\n");
    bool written = true;
    {
        const FileSizeLimit fullDisk(64);  // a full disk, as far as this write can tell
        written = WriteWholeFile(QString(1000, u'n'), P("list.lst"));
    }

    // The write reports failure and the old contents survive, so WriteWholeFile must not leave the
    // target truncated or half-written when the new text cannot be written in full.
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWholeFile(P("list.lst")), "/media/old.mp3\r\n");
    EXPECT_FALSE(WriteWholeFile("x", P("folder")));
    EXPECT_TRUE(QFileInfo(P("folder")).isDir());
}

class SpecialFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedAppDir_ = gAppDir;
        gAppDir = "/opt/tolvanix/";
    }
    void TearDown() override { gAppDir = savedAppDir_; }
    QTemporaryDir dir_;
    QString savedAppDir_;
};

// Without a pictures folder, pictures go to the per-user data folder (the
// program's folder of an installed copy cannot be written); the program's
// folder is the last resort only when that cannot be made either.
TEST_F(SpecialFoldersTest, PicturesFolderOrDataFolder) {
    {
        ScopedEnv env("XDG_PICTURES_DIR", QFile::encodeName(dir_.path()));
        EXPECT_EQ(GetMyPicturesDir(), dir_.path() + "/");
    }
    const QString data = dir_.filePath("data");
    // Stays set for the rest of the test; the later ScopedEnv for the same variable overrides it
    // and is destroyed first, before this one restores the original.
    ScopedEnv home("XDG_DATA_HOME", QFile::encodeName(data));
    {
        ScopedEnv env("XDG_PICTURES_DIR", QFile::encodeName(dir_.filePath("missing")));
        EXPECT_EQ(GetMyPicturesDir(), data + "/tolvanix/");
        EXPECT_TRUE(QFileInfo(data + "/tolvanix").isDir());
        EXPECT_EQ(GetMyPicturesDir(), data + "/tolvanix/");  // and again, once it exists
    }
    Put(dir_.filePath("blocked"), "a file, not a folder");
    ScopedEnv blocked("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("blocked")));
    ScopedEnv env("XDG_PICTURES_DIR", QFile::encodeName(dir_.filePath("missing")));
    // A regular file in place of the data home stops the tolvanix folder being made, so gAppDir
    // comes back with its trailing slash.
    EXPECT_EQ(GetMyPicturesDir(), "/opt/tolvanix/");
}

TEST_F(SpecialFoldersTest, ListFolderIsCreatedInTheDataFolder) {
    {
        ScopedEnv env("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
        const QString expected = dir_.path() + "/tolvanix/MyLIST";
        EXPECT_EQ(GetMyListDir(), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(GetMyListDir(), expected);  // and again, once it exists
    }
    Put(dir_.filePath("blocked"), "a file, not a folder");
    ScopedEnv env("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("blocked")));
    EXPECT_EQ(GetMyListDir(), "/opt/tolvanix/");
}

TEST(TimeStamp, FourteenDigitsYearToSecond) {
    const struct {
        QDateTime when;
        const char* text;
    } rows[] = {
        {QDateTime(QDate(2009, 7, 6), QTime(9, 5, 3)), "20090706090503"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "20261231235959"},
        {QDateTime(QDate(7, 1, 2), QTime(0, 0, 0)), "00070102000000"},
        {QDateTime(QDate(12345, 1, 2), QTime(0, 0, 0)), "23450102000000"},
    };
    // The year is padded to four digits or cut to its last four, so year 7 gives "0007" and year
    // 12345 gives "2345".
    for (const auto& r : rows) EXPECT_EQ(FormatTimeStamp(r.when), r.text);

    const QString before = FormatTimeStamp(QDateTime::currentDateTime());
    const QString now = GetTimeStamp();
    const QString after = FormatTimeStamp(QDateTime::currentDateTime());
    EXPECT_EQ(now.size(), 14);
    // GetTimeStamp is bracketed by two clock readings. Fixed-width digit stamps compare as text in
    // time order, so it must fall between them.
    EXPECT_TRUE(before <= now && now <= after) << now.toStdString();
}

TEST(NameValidators, FolderNamesPrefixesAndExtensions) {
    const QString han12 = QString(12, QChar(0x9752));  // 24 bytes
    const QString han13 = QString(13, QChar(0x9752));
    // 0 means accepted and 1 refused. Folder names refuse blank text, over 24 bytes (twelve Han
    // characters pass, thirteen do not), the reserved characters, a leading slash and any ".."
    // part, yet allow "/" and ".." inside a name. Prefixes refuse a leading dot and more than ten
    // ASCII characters. Extensions pass only at four bytes or fewer with no dot, space or slash.
    const struct {
        QString name;
        int folder;
        int prefix;
        int extension;
    } rows[] = {
        {"MPEGAV", 0, 0, 1},
        {"Video/CD", 0, 0, 1},
        {"MP3", 0, 0, 0},
        {"DAT", 0, 0, 0},
        {"MPEG4", 0, 0, 1},
        {"avseq", 0, 0, 1},
        {".avseq", 0, 1, 1},
        {"a.b", 0, 0, 1},
        {"a b", 0, 0, 1},
        {"", 1, 1, 1},
        {"   ", 1, 1, 1},
        {QString(24, u'f'), 0, 1, 1},
        {QString(25, u'f'), 1, 1, 1},
        {QString(10, u'p'), 0, 0, 1},
        {QString(11, u'p'), 0, 1, 1},
        {han12, 0, 1, 1},
        {han13, 1, 1, 1},
        {QString::fromUtf8("青柚"), 0, 0, 0},
        {QString::fromUtf8("青柚a"), 0, 0, 1},
        {kEmoji, 0, 0, 0},
        {"a\\b", 1, 1, 1},
        {"a:b", 1, 1, 1},
        {"a*b", 1, 1, 1},
        {"a?b", 1, 1, 1},
        {"a>b", 1, 1, 1},
        {"a<b", 1, 1, 1},
        {"a|b", 1, 1, 1},
        {"a\"b", 1, 1, 1},
        {"a/b", 0, 0, 1},
        {"/abs", 1, 1, 1},  // would leave the disc root
        {"..", 1, 1, 1},
        {"a/../b", 1, 1, 1},
        {"../x", 1, 1, 1},
        {"a..b", 0, 0, 1},
        {"x/..", 1, 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(IsBadFolderName(r.name), r.folder);
        EXPECT_EQ(IsBadNamePrefix(r.name), r.prefix);
        EXPECT_EQ(IsBadExtension(r.name), r.extension);
    }
}

// TruncateToBytes keeps only whole characters that fit. Forty two-byte characters cut to 32 bytes
// leave sixteen. A budget of 3 keeps one such character, since the second would need bytes three
// and four. "abc" followed by kEmoji keeps only "abc", as kEmoji needs more than the three bytes
// left.
TEST(ByteBudget, CountsAndCutsInAnsiBytes) {
    EXPECT_EQ(AnsiByteLen(""), 0);
    EXPECT_EQ(AnsiByteLen("ab"), 2);
    EXPECT_EQ(AnsiByteLen(QString::fromUtf8("青柚")), 4);
    EXPECT_EQ(AnsiByteLen(kRareHan), 4);
    const QString han40(40, QChar(0x9752));
    EXPECT_EQ(TruncateToBytes(han40, 32), han40.left(16));
    EXPECT_EQ(TruncateToBytes(QString::fromUtf8("青柚播"), 3), QString::fromUtf8("青"));
    EXPECT_EQ(TruncateToBytes("abc" + kEmoji, 6), "abc");
    EXPECT_EQ(TruncateToBytes("", 32), "");
}

TEST(BarScaling, MainAndVideoBars) {
    const struct {
        std::int32_t mainWidth;
        std::int32_t videoWidth;
        std::int32_t mainX;
        std::int32_t videoX;  // MainToVideoX(mainX)
        std::int32_t back;    // VideoToMainX(videoX)
    } rows[] = {
        {3000, 3000, 1500, 1500, 1500}, {3000, 4200, 1500, 2100, 1500}, {3000, 4200, 1, 1, 0},
        {3000, 4200, -1, -1, 0},        {3000, 2000, 2999, 1999, 2998}, {0, 4200, 1500, 0, 0},
        {3000, 0, 1500, 0, 0},
    };
    // Both directions scale by the width ratio and truncate toward zero. On 3000/4200, 1500 goes
    // to 2100 and back to 1500, while 1 gives 1.4 cut to 1, and back 0.71 cut to 0. On 3000/2000,
    // 2999 gives 1999.33 cut to 1999, and back 2998.5 cut to 2998. A zero width on either side
    // yields 0.
    for (const auto& r : rows) {
        gBarWidth = r.mainWidth;
        gVideoBarWidth = r.videoWidth;
        EXPECT_EQ(MainToVideoX(r.mainX), r.videoX) << r.mainWidth << "/" << r.videoWidth << " " << r.mainX;
        EXPECT_EQ(VideoToMainX(r.videoX), r.back) << r.mainWidth << "/" << r.videoWidth << " " << r.videoX;
    }
    gBarWidth = 3000;
    gVideoBarWidth = 3000;
}

TEST(WholeNumbers, TruncateRoundAndCeiling) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double v;
        std::int32_t trunc;
        std::int32_t round;
    } rows[] = {
        {2.7, 2, 3},
        {-2.7, -2, -3},
        {2.5, 2, 2},
        {3.5, 3, 4},
        {-2.5, -2, -2},
        {-0.5, 0, 0},
        {0.5, 0, 0},
        {1.5, 1, 2},
        {1e20, INT32_MAX, INT32_MAX},
        {-1e20, INT32_MIN, INT32_MIN},
        {nan, 0, 0},
        {2147483647.4, INT32_MAX, INT32_MAX},
    };
    // TruncToLong cuts toward zero, and RoundToLong rounds halves to the even neighbour, so 2.5
    // gives 2 but 3.5 gives 4. Both clamp beyond the 32-bit range and turn NaN into 0.
    for (const auto& r : rows) {
        EXPECT_EQ(TruncToLong(r.v), r.trunc) << r.v;
        EXPECT_EQ(RoundToLong(r.v), r.round) << r.v;
    }
    const struct {
        float v;
        std::int32_t ceiling;
    } ceilings[] = {{2.0f, 2}, {2.1f, 3},          {-2.5f, -2},       {-2.0f, -2},
                    {0.0f, 0}, {1000.0f / 3, 334}, {3e10f, INT32_MAX}};
    // CeilingToLong rounds up, so -2.5 gives -2 and 1000/3 gives 334, and it clamps 3e10 to
    // INT32_MAX.
    for (const auto& c : ceilings) EXPECT_EQ(CeilingToLong(c.v), c.ceiling) << c.v;
    EXPECT_EQ(KeyCodeToLong(-1), -1);
    EXPECT_EQ(KeyCodeToLong(105), 105);
}

TEST(ListSearches, CaseRulesOfEachSearch) {
    const struct {
        QStringList items;
        const char* text;
        int exact;
        int exactCase;
        int path;
    } rows[] = {
        {{"ffdshow", "FFDShow"}, "FFDShow", 0, 1, 1},
        {{"ffdshow", "FFDShow"}, "FFDSHOW", 0, 0, -1},
        {{"ffdshow", "FFDShow"}, "ffdshow", 0, 0, 0},
        {{"a", "B", "b", "b"}, "b", 1, 2, 2},
        {{"x", "y"}, "z", -1, -1, -1},
        {{}, "a", -1, -1, -1},
        {{"/m/Clip.mp4", "/m/clip.mp4"}, "/m/clip.mp4", 0, 1, 1},
        {{"/m/Clip.mp4"}, "/M/CLIP.MP4", 0, 0, -1},
        {{"", "a"}, "", 0, 0, 0},
    };
    // Each search returns the first matching index or -1. ListFindExact ignores case, while the
    // other two compare case-sensitively, so "b" in {"a","B","b","b"} gives 1, 2 and 2. An empty
    // text matches an empty item.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ListFindExact(r.items, r.text), r.exact);
        EXPECT_EQ(ListFindExactCase(r.items, r.text), r.exactCase);
        EXPECT_EQ(ListFindPath(r.items, r.text), r.path);
    }
}

}  // namespace
}  // namespace tolvanix
