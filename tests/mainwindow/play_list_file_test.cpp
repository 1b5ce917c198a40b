// Play-list files: export through the save dialog, import through the open
// dialog, their bytes on disk (GB18030, CR LF) and what survives a failed
// read or write.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <climits>

#include "mainwindow/play_list.h"
#include "platform/text/ansi.h"
#include "platform/win/drop_files.h"
#include "play_list_fixture.h"

namespace tolvanix {
namespace {

using test::Contents;
using test::Put;

class PlayListFile : public test::PlayListFixture {
  protected:
    void Export(const QString& typed) {
        Answer(typed);
        form_->CommListSave.PerformClick();
    }
    void Import(const QString& typed) {
        Answer(typed);
        form_->CommListLoad.PerformClick();
    }
};

TEST_F(PlayListFile, NamesOfEveryScriptGoOutAndComeBackUnchanged) {
    // Chinese names, names GBK cannot hold (Hangul, an emoji, an ideograph
    // beyond the basic plane) and characters with a meaning elsewhere.
    const QStringList paths = {
        Media(QStringLiteral("中文歌曲.mp3")),
        Media(QStringLiteral("한국어 노래.MP3")),
        Media(QStringLiteral("🎵 夜曲.wav")),
        Media(QStringLiteral("𠀀𠀁.avi")),
        Media(QStringLiteral("it's \"$(x)\" ; a.mkv")),
    };
    Fill(paths);
    Export(dir_.filePath("mine"));

    // The dialog offered the default name in the list folder, with no
    // question before replacing a file, and both windows were disabled.
    EXPECT_EQ(seen_.title, QStringLiteral("保存列表文件"));
    EXPECT_EQ(seen_.folder, QDir(GetMyListDir()).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^zqList\\d{14}\\.LST$")).match(seen_.fileName).hasMatch())
        << seen_.fileName.toStdString();
    EXPECT_FALSE(seen_.confirmsOverwrite);
    EXPECT_FALSE(seen_.mainEnabled);
    EXPECT_NE(seen_.commonDialogWnd, 0);
    EXPECT_TRUE(form_->Enabled());
    EXPECT_EQ(gCommonDialogWnd, 0);

    // The typed name got the extension; the bytes are GB18030, not UTF-8,
    // every line ended by CR LF.
    const QByteArray bytes = Contents(dir_.filePath("mine.LST"));
    EXPECT_FALSE(platform::IsValidUtf8(bytes));
    EXPECT_TRUE(bytes.contains("/\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA.mp3\r\n")) << "中文歌曲 in GBK bytes";
    EXPECT_EQ(bytes.count("\r\n"), paths.size());
    EXPECT_TRUE(bytes.endsWith("a.mkv\r\n"));
    EXPECT_FALSE(bytes.contains("\n\n"));

    // Emptied and read back: the same rows in the same order.
    const QStringList rows = Rows();
    form_->ListJustFile.Clear();
    form_->ListFullFile.Clear();
    Import(dir_.filePath("mine.LST"));
    EXPECT_EQ(seen_.title, QStringLiteral("导入列表文件"));
    EXPECT_EQ(seen_.openDialogKind, DialogImport);
    EXPECT_EQ(seen_.okCaption, QStringLiteral("导入(&L)"));
    EXPECT_EQ(gOpenDialogKind, DialogOpen);
    EXPECT_EQ(Paths(), paths);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Rows().at(0), QStringLiteral("1. 中文歌曲.mp3"));
    EXPECT_EQ(Selected(), paths.size() - 1);
}

TEST_F(PlayListFile, AListWrittenInGbkWithCrLfImports) {
    const QString chinese = Media(QStringLiteral("中文歌曲.mp3"));
    const QString plain = Media("b.avi");
    // As the Windows player writes it: code page 936 bytes, CR LF.
    const QByteArray folder = QFile::encodeName(dir_.path());
    Put(dir_.filePath("old.LST"),
        folder + "/\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA.mp3\r\n" + folder + "/b.avi\r\n");
    Import(dir_.filePath("old.LST"));
    EXPECT_EQ(Paths(), (QStringList{chinese, plain}));
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1. 中文歌曲.mp3"), QStringLiteral("2. b.avi")}));
}

// Lists made on Linux (`ls > list.LST`, any editor) end their lines with LF
// alone: they import, and the player's own lists keep CR LF.
TEST_F(PlayListFile, AListWrittenOnLinuxWithLfImports) {
    const QStringList paths = {Media(QStringLiteral("中文歌曲.mp3")), Media("b.avi"), Media("c d.mkv")};
    Put(dir_.filePath("ls.LST"), paths.join('\n').toUtf8() + "\n");
    Import(dir_.filePath("ls.LST"));
    EXPECT_EQ(Paths(), paths);
    EXPECT_EQ(Rows().at(0), QStringLiteral("1. 中文歌曲.mp3"));

    Export(dir_.filePath("back"));
    const QByteArray bytes = Contents(dir_.filePath("back.LST"));
    EXPECT_EQ(bytes.count("\r\n"), paths.size());
    EXPECT_EQ(bytes.count('\n'), paths.size());
}

TEST(PlayListFileLines, EndAtLfAloneOrAfterOneCr) {
    const struct {
        QByteArray bytes;
        QStringList lines;
    } rows[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},  // only the CR before LF belongs to the line end
        {"a\rb\n", {"a\rb"}},  // CR alone ends no line
        {"a\nb", {"a"}},       // text after the last line end is no line
        {"a\r", {}},
        {" a \t\n", {" a \t"}},  // nothing trimmed
        {"\n\r\n", {"", ""}},
        {"\xEF\xBB\xBF/a\n", {"/a"}},  // a UTF-8 file's byte-order mark
    };
    for (const auto& row : rows) {
        QStringList lines;
        for (const QStringList& readings : PlayListFileLines(row.bytes)) lines << readings.first();
        EXPECT_EQ(lines, row.lines) << row.bytes.toHex().toStdString();
    }
}

TEST_F(PlayListFile, LinesThatReadAsBothEncodingsComeBackAsTheFileTheyName) {
    // "山水" in GB18030 is C9 BD CB AE, which is valid UTF-8 too ("ɽˮ"): the
    // whole list reads as UTF-8, and only its GB18030 reading names the file.
    const QStringList paths = {Media(QStringLiteral("山水.mp3")), Media("b.avi")};
    Fill(paths);
    Export(dir_.filePath("both.LST"));
    ASSERT_TRUE(platform::IsValidUtf8(Contents(dir_.filePath("both.LST"))));
    form_->ListJustFile.Clear();
    form_->ListFullFile.Clear();
    Import(dir_.filePath("both.LST"));
    EXPECT_EQ(Paths(), paths);

    // A UTF-8 list with one damaged line is no UTF-8 file as a whole: its
    // good lines still name their files.
    const QString chinese = Media(QStringLiteral("中文歌曲.mp3"));
    Put(dir_.filePath("damaged.LST"), chinese.toUtf8() + "\r\n/x\xFF.mp3\r\n" + paths[0].toUtf8() + "\r\n");
    Import(dir_.filePath("damaged.LST"));
    EXPECT_EQ(Paths(), (QStringList{chinese, paths[0]}));
}

TEST_F(PlayListFile, ImportTakesOnlyWholeLinesOfExistingPlayableFilesOnce) {
    const QString a = Media("a.mp3");
    const QString b = Media("B.Mp3");  // extensions compare in upper case
    Media("notes.txt");
    Media("VIDEO_TS.IFO");
    QDir(dir_.path()).mkdir("folder.mp3");
    const QByteArray d = QFile::encodeName(dir_.path());
    const QByteArray text = d + "/a.mp3\r\n"           // taken
                            + "\r\n"                   // empty line
                            + d + "/gone.mp3\r\n"      // no such file
                            + d + "/folder.mp3\r\n"    // a folder
                            + d + "/notes.txt\r\n"     // not a playable type
                            + d + "/VIDEO_TS.IFO\r\n"  // DVD entries never
                            + d + "/a.mp3 \r\n"        // not trimmed: no such file
                            + "a.mp3\r\n"              // relative
                            + d + "/a.mp3\r\n"         // twice
                            + d + "/a.mp3\r\r\n"       // one CR is the line end's: no such file
                            + d + "/B.Mp3";            // no line end: not a line
    Put(dir_.filePath("mixed.LST"), text);
    // From the media folder the relative line would name a file there.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    Import(dir_.filePath("mixed.LST"));
    QDir::setCurrent(cwd);
    EXPECT_EQ(Paths(), QStringList{a});

    Put(dir_.filePath("b.LST"), d + "/B.Mp3\r\n" + d + "/a.mp3\r\n");
    Import(dir_.filePath("b.LST"));
    EXPECT_EQ(Paths(), (QStringList{b, a}));
    EXPECT_EQ(Rows(), (QStringList{"1. B.Mp3", "2. a.mp3"}));
}

TEST_F(PlayListFile, ALongListKeepsItsOrderAndFindsEveryRepeat) {
    // Hundreds of Chinese names in GB18030, each repeated later in the file,
    // one repeat far from its first line; names that differ only in case
    // are different files.
    QStringList paths;
    for (int i = 0; i < 300; ++i) paths << Media(QStringLiteral("第%1首 夜曲.mp3").arg(i));
    paths << Media(QStringLiteral("Song.mp3")) << Media(QStringLiteral("song.mp3"));
    QByteArray text;
    for (const QString& p : paths) text += platform::ToAnsi(p) + "\r\n";
    for (int i : {0, 150, 299, 300}) text += platform::ToAnsi(paths.at(i)) + "\r\n";
    Put(dir_.filePath("long.LST"), text);
    Import(dir_.filePath("long.LST"));
    EXPECT_EQ(Paths(), paths);
    ASSERT_EQ(Rows().size(), paths.size());
    EXPECT_EQ(Rows().at(0), QStringLiteral("1. 第0首 夜曲.mp3"));
    EXPECT_EQ(Rows().at(299), QStringLiteral("300. 第299首 夜曲.mp3"));
    EXPECT_EQ(Rows().at(301), QStringLiteral("302. song.mp3"));
    EXPECT_EQ(Selected(), paths.size() - 1);

    // A drop onto that list adds only what it does not hold yet.
    const QString more = Media(QStringLiteral("新歌.wav"));
    form_->DropListFiles(platform::MakeDrop({paths.at(150), more, paths.at(0), more}));
    EXPECT_EQ(Paths(), paths + QStringList{more});
    EXPECT_EQ(Selected(), paths.size());
}

TEST_F(PlayListFile, AnEmptyListIsAnEmptyFileBothWays) {
    Export(dir_.filePath("empty.LST"));
    ASSERT_TRUE(QFileInfo::exists(dir_.filePath("empty.LST")));
    EXPECT_EQ(QFileInfo(dir_.filePath("empty.LST")).size(), 0);

    Fill({Media("a.mp3")});
    Import(dir_.filePath("empty.LST"));
    EXPECT_TRUE(Paths().isEmpty());
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Selected(), -1);
}

TEST_F(PlayListFile, AFailedReadOrWriteLosesNothing) {
    const QStringList paths = {Media("a.mp3"), Media("b.mp3")};
    Fill(paths);
    const QStringList rows = Rows();

    // Cancelled dialogs change nothing.
    Import({});
    EXPECT_TRUE(seen_.shown);
    EXPECT_EQ(Paths(), paths);
    EXPECT_TRUE(form_->Enabled());
    EXPECT_EQ(gOpenDialogKind, DialogOpen);

    // A write that fails keeps the old file whole.
    const QString target = dir_.filePath("kept.LST");
    const QByteArray old = "/old/one.mp3\r\n/old/two.mp3\r\n";
    Put(target, old);
    {
        test::FileSizeLimit limit(4);
        Export(target);
    }
    EXPECT_EQ(Contents(target), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter("kept").size(), 1)
        << "no temporary file left behind";

    // A list file that cannot be read (a regular file whose reading fails,
    // for every user) leaves the list as it was.
    Import(QStringLiteral("/proc/self/mem"));
    EXPECT_TRUE(seen_.shown);
    EXPECT_EQ(Paths(), paths);
    EXPECT_EQ(Rows(), rows);
}

// A file larger than a full list of the longest rows is no list of ours:
// it is refused before anything is read or changed.
TEST_F(PlayListFile, AFileLargerThanAnyListLeavesTheListAsItWas) {
    const QStringList paths = {Media("a.mp3"), Media("b.mp3")};
    Fill(paths);
    // Larger than any list of full rows could be; sparse, so it costs no disk.
    const QString huge = dir_.filePath("huge.LST");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64{kMaxPlayListRows} * (PATH_MAX + 2) + 1));
    }
    Import(huge);
    EXPECT_TRUE(seen_.shown);
    EXPECT_EQ(Paths(), paths);
}

// A list as long as a list can be, of names as long as Linux allows, is
// read to its end: its last row is taken.
TEST_F(PlayListFile, AListOfFullRowsOfTheLongestNamesIsReadToItsEnd) {
    const QString last = Media("last.mp3");
    const QByteArray missing = "/" + QByteArray(PATH_MAX - 2, 'n') + "\r\n";
    QByteArray text;
    text.reserve(missing.size() * kMaxPlayListRows);
    for (int i = 0; i < kMaxPlayListRows - 1; ++i) text += missing;
    text += QFile::encodeName(last) + "\r\n";
    ASSERT_GT(text.size(), qint64{kMaxPlayListRows - 1} * PATH_MAX);
    const QString list = dir_.filePath("full.LST");
    Put(list, text);
    Import(list);
    EXPECT_EQ(Paths(), QStringList{last});
}

}  // namespace
}  // namespace tolvanix
