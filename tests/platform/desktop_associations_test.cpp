// The desktop's file associations: our desktop entry and the defaults in
// mimeapps.list, edited so that every other line stays and the previous
// default comes back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/shell/desktop_associations.h"
#include "support/scoped_env.h"
#include "support/test_files.h"

namespace tolvanix::platform {
namespace {

using test::Contents;
using test::Put;

// Each test gets its own XDG home from ScopedXdgHome, so mimeapps.list and the desktop entry live
// in a throwaway folder. List() is the path the list is expected at.
class DesktopAssociations : public ::testing::Test {
  protected:
    QString List() const { return home_.ConfigFolder() + "/mimeapps.list"; }
    QString Path(const QString& name) const { return home_.Path() + "/" + name; }
    void PutList(const QByteArray& text) { Put(List(), text); }

    test::ScopedXdgHome home_;
};

TEST_F(DesktopAssociations, FoldersFollowTheEnvironment) {
    EXPECT_EQ(MimeAppsListFile(), List());
    EXPECT_EQ(DesktopEntryFile(), home_.DataFolder() + "/applications/tolvanix.desktop");
    // A relative XDG_CONFIG_HOME is ignored, and the list falls back to .config under the home
    // folder.
    test::ScopedEnv relative("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(MimeAppsListFile(), QDir::homePath() + "/.config/mimeapps.list");
}

// Lookup ignores the case of the extension, and an unknown or empty extension gives an empty
// string.
TEST_F(DesktopAssociations, MimeTypesAreSharedMimeInfos) {
    const struct {
        const char* extension;
        const char* mime;
    } rows[] = {
        {"MP4", "video/mp4"},
        {"mkv", "video/x-matroska"},
        {"WMV", "video/x-ms-wmv"},
        {"WMA", "audio/x-ms-wma"},
        {"RM", "application/vnd.rn-realmedia"},
        {"RMVB", "application/vnd.rn-realmedia"},
        {"DAT", ""},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(MimeTypeForExtension(r.extension), r.mime) << r.extension;
}

// Only an absolute path free of the listed characters is accepted. These are blanks, quotes, shell
// signs, percent, DEL, a zero-width space and U+0085. Non-ASCII letters and -._+=,@ pass
// unchanged.
TEST_F(DesktopAssociations, ExecTakesOnlyPathsThatNeedNoQuoting) {
    EXPECT_EQ(ExecProgramText("/opt/tolvanix/tolvanix"), QString("/opt/tolvanix/tolvanix"));
    EXPECT_EQ(ExecProgramText("/opt/青柚-1.0_x+y=z,w@v/tolvanix"),
              QString("/opt/青柚-1.0_x+y=z,w@v/tolvanix"));
    EXPECT_FALSE(ExecProgramText("tolvanix"));
    EXPECT_FALSE(ExecProgramText("./tolvanix"));
    for (const char* c : {" ", "\t", "\n", "\r", "\"", "'", "\\", ">", "<", "~",    "|",      "&",
                          ";", "$",  "*",  "?",  "#",  "`", "(",  ")", "%", "\x7f", "\u200b", "\u0085"}) {
        EXPECT_FALSE(ExecProgramText(QString("/opt/a") + QString::fromUtf8(c) + "b/tolvanix")) << c;
    }
}

// Order matters: SetDesktopDefault fails, and makes no list, until the entry exists. Rewriting the
// entry keeps its MimeType list. Exec is the program followed by " %f". desktop-file-validate must
// exit 0 and print nothing.
TEST_F(DesktopAssociations, TheEntryStartsTheProgramAndNamesItsDefaults) {
    const QString program = Path("inst/tolvanix");
    EXPECT_FALSE(SetDesktopDefault("video/mp4"));  // no entry to name yet
    EXPECT_FALSE(QFile::exists(List()));
    ASSERT_TRUE(WriteDesktopEntry("青柚播放器", program));
    ASSERT_TRUE(SetDesktopDefault("video/mp4"));
    ASSERT_TRUE(SetDesktopDefault("audio/mpeg"));
    ASSERT_TRUE(WriteDesktopEntry("青柚播放器", program));  // the types stay
    const QByteArray entry = Contents(DesktopEntryFile());
    EXPECT_TRUE(entry.contains("\nExec=" + program.toUtf8() + " %f\n")) << entry.constData();
    EXPECT_EQ(DesktopEntryMimeTypes(), (QStringList{"video/mp4", "audio/mpeg"}));
    EXPECT_TRUE(DesktopEntryStarts(program));
    EXPECT_FALSE(DesktopEntryStarts(Path("other/tolvanix")));

    QProcess validate;
    validate.start("desktop-file-validate", {DesktopEntryFile()});
    ASSERT_TRUE(validate.waitForFinished(60000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    EXPECT_EQ(validate.readAllStandardOutput(), "");

    // A path that would need quoting writes nothing and leaves the old entry.
    EXPECT_FALSE(WriteDesktopEntry("青柚播放器", Path("a b/tolvanix")));
    EXPECT_FALSE(WriteDesktopEntry("青柚播放器", Path("$(touch x)/tolvanix")));
    EXPECT_EQ(Contents(DesktopEntryFile()), entry);

    // A type no longer ours is no longer named: nothing falls back on us.
    ASSERT_TRUE(RemoveDesktopDefault("video/mp4"));
    EXPECT_EQ(DesktopEntryMimeTypes(), QStringList{"audio/mpeg"});
    ASSERT_TRUE(RemoveDesktopDefault("audio/mpeg"));
    EXPECT_EQ(DesktopEntryMimeTypes(), QStringList{});
    EXPECT_TRUE(DesktopEntryStarts(program));
}

// Setting a default puts our entry first and keeps the previous ones after it. The line is
// rewritten with no blanks around = and a closing semicolon. A repeated set adds nothing, a new
// type goes at the end of the group before its blank line, and the other groups and the comment
// stay as they were.
TEST_F(DesktopAssociations, DefaultsKeepThePreviousOneAndEveryOtherLine) {
    const QByteArray before =
        "# my defaults\n"
        "[Added Associations]\n"
        "video/mp4=vlc.desktop;\n"
        "\n"
        "[Default Applications]\n"
        "video/mp4 = other.desktop;second.desktop\n"
        "audio/mpeg=player.desktop;\n"
        "\n"
        "[Removed Associations]\n"
        "video/mpeg=bad.desktop;\n";
    PutList(before);
    ASSERT_TRUE(WriteDesktopEntry("青柚播放器", Path("inst/tolvanix")));
    EXPECT_FALSE(IsDesktopDefault("video/mp4"));

    ASSERT_TRUE(SetDesktopDefault("video/mp4"));
    ASSERT_TRUE(SetDesktopDefault("video/mp4"));  // twice is once
    ASSERT_TRUE(SetDesktopDefault("video/x-matroska"));
    EXPECT_EQ(Contents(List()),
              "# my defaults\n"
              "[Added Associations]\n"
              "video/mp4=vlc.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "video/mp4=tolvanix.desktop;other.desktop;second.desktop;\n"
              "audio/mpeg=player.desktop;\n"
              "video/x-matroska=tolvanix.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "video/mpeg=bad.desktop;\n");
    EXPECT_TRUE(IsDesktopDefault("video/mp4"));
    EXPECT_TRUE(IsDesktopDefault("video/x-matroska"));
    EXPECT_FALSE(IsDesktopDefault("audio/mpeg"));
    // video/mpeg appears only under Removed Associations, which does not count as a default.
    EXPECT_FALSE(IsDesktopDefault("video/mpeg"));  // only the defaults group counts

    ASSERT_TRUE(RemoveDesktopDefault("video/mp4"));
    ASSERT_TRUE(RemoveDesktopDefault("video/x-matroska"));
    // Removing a default that is not ours succeeds and leaves its line untouched.
    ASSERT_TRUE(RemoveDesktopDefault("audio/mpeg"));  // not ours: unchanged
    EXPECT_EQ(Contents(List()),
              "# my defaults\n"
              "[Added Associations]\n"
              "video/mp4=vlc.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "video/mp4=other.desktop;second.desktop;\n"
              "audio/mpeg=player.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "video/mpeg=bad.desktop;\n");
    EXPECT_FALSE(IsDesktopDefault("video/mp4"));
}

TEST_F(DesktopAssociations, ListsWithoutTheGroupOrWithoutAFile) {
    ASSERT_TRUE(WriteDesktopEntry("青柚播放器", Path("inst/tolvanix")));
    // No file: made with the group; taking the default away leaves no line.
    ASSERT_TRUE(SetDesktopDefault("video/mp4"));
    EXPECT_EQ(Contents(List()), "[Default Applications]\nvideo/mp4=tolvanix.desktop;\n");
    ASSERT_TRUE(RemoveDesktopDefault("video/mp4"));
    EXPECT_EQ(Contents(List()), "[Default Applications]\n");

    // Another group only, its last line without a newline.
    PutList("[Added Associations]\naudio/x-wav=a.desktop;");
    // A list without the group first gets a newline after its last line, then a blank line, then
    // the new group.
    ASSERT_TRUE(SetDesktopDefault("audio/x-wav"));
    EXPECT_EQ(Contents(List()),
              "[Added Associations]\naudio/x-wav=a.desktop;\n\n[Default "
              "Applications]\naudio/x-wav=tolvanix.desktop;\n");

    // A link to the real file stays a link.
    const QString real = Path("dotfiles/mimeapps.list");
    QDir().mkpath(Path("dotfiles"));
    Put(real, "[Default Applications]\nvideo/mp4=other.desktop;\n");
    QFile::remove(List());
    // Through a symbolic link, the file the link leads to is edited and the link itself stays.
    ASSERT_TRUE(QFile::link(real, List()));
    ASSERT_TRUE(SetDesktopDefault("video/mp4"));
    EXPECT_TRUE(QFileInfo(List()).isSymLink());
    EXPECT_EQ(Contents(real), "[Default Applications]\nvideo/mp4=tolvanix.desktop;other.desktop;\n");
}

// A folder at the list's path cannot be read, so both edits fail and leave it, and nothing counts
// as a default.
TEST_F(DesktopAssociations, AnUnreadableListIsNeverWrittenOver) {
    ASSERT_TRUE(WriteDesktopEntry("青柚播放器", Path("inst/tolvanix")));
    QDir().mkpath(List());  // a folder in its place cannot be read as a file
    EXPECT_FALSE(SetDesktopDefault("video/mp4"));
    EXPECT_FALSE(RemoveDesktopDefault("video/mp4"));
    EXPECT_TRUE(QFileInfo(List()).isDir());
    EXPECT_FALSE(IsDesktopDefault("video/mp4"));
}

}  // namespace
}  // namespace tolvanix::platform
