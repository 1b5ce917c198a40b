// The start-up routine: the command line, the registration after a version
// change, the file opened at start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "core/string_table.h"
#include "mainwindow/main_form.h"
#include "platform/files/file_names.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/component_registration.h"
#include "support/forms.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;

// On Linux the shell has removed the quotes around a name: what reaches the
// player is the name, quotes and blanks included, as its bytes.
TEST(CommandLine, ArgumentsAreOneTextAndOnePathAsTheyStand) {
    struct Case {
        std::vector<std::string> argv;  // after the program's path
        QString text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"/m/a.mp4"}, "/m/a.mp4"},
        {{"/m/a b/c.mp4"}, "/m/a b/c.mp4"},
        {{"/m/a", "b/c.mp4"}, "/m/a b/c.mp4"},  // split words are one path again
        {{"/m/a\"b.mp4"}, "/m/a\"b.mp4"},       // a quote in the name
        {{"\"/m/a.mp4\""}, "\"/m/a.mp4\""},
        {{"/m/end.mp4 "}, "/m/end.mp4 "},  // a name that ends in a blank
        {{"  /m/a.mp4\t"}, "  /m/a.mp4\t"},
        {{"/m/视频.mkv"}, "/m/视频.mkv"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("tolvanix")};
        for (const std::string& word : c.argv) argv.push_back(const_cast<char*>(word.c_str()));
        const QString text = ArgumentText(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(CommandLinePath(text), c.text) << text.toStdString();
    }
    // A name in GBK keeps its bytes.
    std::string gbk = "/m/\xC7\xE0\xD3\xC6.mp3";
    char* argv[] = {const_cast<char*>("tolvanix"), gbk.data()};
    EXPECT_EQ(platform::FileNameBytes(CommandLinePath(ArgumentText(2, argv))).toStdString(), gbk);
}

class StartUpRoutine : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        RegistryStore::Default().DeleteKey(RegHive::CurrentUser, "Software\\Tolvanix");
        RegistryStore::Default().DeleteKey(RegHive::LocalMachine, platform::kComponentsKey);
        gStartupDone = 0;
    }
    void TearDown() override { test::UnloadForms(); }
    QString MakeFile(const QString& name) { return test::MakeFile(dir_.path(), name); }
    QTemporaryDir dir_;
};

TEST_F(StartUpRoutine, RegistersOnlyTheInstalledCopyAfterAVersionChange) {
    const QString folder = dir_.path() + "/";
    MakeFile("MSSTDFMT.DLL");
    MakeFile("QUARTZ.DLL");  // the media framework is there: not registered
    struct Case {
        const char* what;
        QString installPath;
        QString storedVersion;  // "-": none stored
        bool registers;
    };
    const Case cases[] = {
        {"fresh install", dir_.path(), "-", true},
        {"older version", folder, "4.9", true},
        {"same version", folder, "5.0", false},
        {"version differs in form", folder, "5.00", true},
        {"another copy", dir_.path() + "/other/", "-", false},
        {"path differs in case", folder.toUpper(), "-", false},
        {"no install path", "", "-", false},
    };
    for (const Case& c : cases) {
        SetUp();
        gAppDir = folder;
        if (!c.installPath.isEmpty()) SaveMySetting(kSectionMain, "Install_Path", c.installPath);
        if (c.storedVersion != "-") SaveMySetting(kSectionMain, "Install_Ver", c.storedVersion);
        RegisterAfterVersionChange();
        EXPECT_EQ(!platform::RegisteredComponentPath("MSSTDFMT.DLL").isEmpty(), c.registers) << c.what;
        EXPECT_TRUE(platform::RegisteredComponentPath("QUARTZ.DLL").isEmpty()) << c.what;
        const QString expectedVersion = c.registers ? "5.0" : (c.storedVersion == "-" ? "" : c.storedVersion);
        EXPECT_EQ(GetMySetting(kSectionMain, "Install_Ver"), expectedVersion) << c.what;
    }
    // The next start of the same copy registers nothing again.
    SetUp();
    gAppDir = folder;
    SaveMySetting(kSectionMain, "Install_Path", folder);
    RegisterAfterVersionChange();
    RegistryStore::Default().DeleteKey(RegHive::LocalMachine, platform::kComponentsKey);
    RegisterAfterVersionChange();
    EXPECT_TRUE(platform::RegisteredComponentPath("MSSTDFMT.DLL").isEmpty());
}

TEST_F(StartUpRoutine, TheFirstCopyToStartRecordsItselfAsTheInstalledOne) {
    const QString own = QCoreApplication::applicationDirPath();
    struct Case {
        const char* what;
        QString stored;  // "Install_Path" before the start
        QString installPath, version;
    };
    const QString other = dir_.path() + "/other";
    const QString gone = dir_.path() + "/gone";
    const Case cases[] = {
        // Recorded, so this first start is the installed copy's first start.
        {"none stored", "", own, kVersionText},
        {"another copy installed", other, other, ""},
        {"this copy installed", own + "/", own + "/", kVersionText},
        // The installed copy was moved away or deleted: this one takes over.
        {"the installed copy gone", gone, own, kVersionText},
    };
    for (const Case& c : cases) {
        SetUp();
        QDir().mkpath(other);
        MakeFile("other/" + QString(kExecutableName));
        if (!c.stored.isEmpty()) SaveMySetting(kSectionMain, kValueInstallPath, c.stored);
        ASSERT_TRUE(StartUp(""));
        EXPECT_EQ(GetMySetting(kSectionMain, kValueInstallPath), c.installPath) << c.what;
        EXPECT_EQ(GetMySetting(kSectionMain, kValueInstallVer), c.version) << c.what;
    }
}

TEST_F(StartUpRoutine, OpensOnlyAnAbsolutePlayableFileFromTheCommandLine) {
    const QString clip = MakeFile("my clip.mp4");
    const QString lower = MakeFile("song.mp3");
    const QString ifo = MakeFile("VIDEO_TS.IFO");
    const QString txt = MakeFile("a.txt");
    const QString quoted = MakeFile("a\"b.mp4");  // no "ab.mp4" beside it
    const QString twin = MakeFile("twin.mp4");
    const QString blank = MakeFile("twin.mp4 ");  // its type is "MP4 ", no playable one
    // A name written in GBK on a Linux disk, as the command line brings it.
    const QByteArray gbkBytes = QFile::encodeName(dir_.path()) + "/\xC7\xE0\xD3\xC6.mp3";
    {
        const int fd = ::open(gbkBytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    std::string gbkWord = gbkBytes.toStdString();
    char* gbkArgv[] = {const_cast<char*>("tolvanix"), gbkWord.data()};
    const QString gbk = ArgumentText(2, gbkArgv);
    QDir::setCurrent(dir_.path());
    struct Case {
        QString argument;
        QString caption;  // "" : idle; the one-byte files reach the engine and fail there
    };
    const Case cases[] = {
        {clip, "无法播放 my clip.mp4"},
        {lower, "无法播放 song.mp3"},
        {quoted, "无法播放 a\"b.mp4"},
        {blank, ""},  // not its twin without the blank
        {gbk, "无法播放 " + GetFileName(gbk)},
        {"\"" + clip + "\"", ""},  // quotes that are no part of the name
        {" " + clip, ""},          // nor is a blank
        {ifo, ""},                 // the DVD entry is not opened at start
        {txt, ""},                 // not playable
        {"my clip.mp4", ""},       // relative, although it exists here
        {dir_.path(), ""},         // a folder
        {clip + " " + lower, ""},
        {dir_.path() + "/gone.mp4", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(StartUp(c.argument));
        EXPECT_EQ(kForm->LabPlayInfo.Caption(), c.caption.isEmpty() ? gIdleInfoText : c.caption)
            << c.argument.toStdString();
        EXPECT_EQ(gStartupDone, 1);
        EXPECT_EQ(gAppDir, QCoreApplication::applicationDirPath() + "/");
        EXPECT_TRUE(kForm->Visible());
    }
}

TEST_F(StartUpRoutine, AutoPlayTakesTheNewestRecentFile) {
    const QString newest = MakeFile("newest.mkv");
    const QString older = MakeFile("older.mp4");
    struct Case {
        const char* what;
        const char* autoPlay;
        QStringList recent;
        QString caption;
    };
    const Case cases[] = {
        {"on", "Y", {newest, older}, "无法播放 newest.mkv"},
        {"off", "N", {newest, older}, ""},
        {"on, empty list", "Y", {}, ""},
        {"on, newest gone", "Y", {dir_.path() + "/gone.mp4", older}, "无法播放 older.mp4"},
    };
    for (const Case& c : cases) {
        SetUp();
        SaveMySetting(kSectionMySet, "AutoPlaySaveFileFlag", c.autoPlay);
        for (int i = 0; i < c.recent.size(); ++i)
            SaveMySetting(kSectionMyFile, QString(QChar('A' + i)), c.recent[i]);
        ASSERT_TRUE(StartUp(""));
        EXPECT_EQ(kForm->LabPlayInfo.Caption(), c.caption.isEmpty() ? gIdleInfoText : c.caption) << c.what;
        EXPECT_EQ(gStartupDone, 1);
    }
}

}  // namespace
}  // namespace tolvanix
