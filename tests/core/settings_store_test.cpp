/*
 * Tests the settings helpers (SaveMySetting, GetMySetting, ReplaceMySection, SaveMyLetterList, the
 * Delete*Key calls and the RegRead/RegWrite functions) against a registry kept as hive files under
 * XDG_CONFIG_HOME. The fixture points that variable at a new temporary folder for each test, so
 * every test starts with no hives. Results are checked three ways: through the helpers, through
 * RegistryStore::Default(), and through a second RegistryStore on the same folder, which must load
 * the file again. Write failures are forced with a blocking file or folder, or with a file-size
 * cap, and test::ExpectedFailures collects the failure lines that get logged.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/settings_store.h"
#include "platform/registry/registry_store.h"
#include "platform/text/ansi.h"
#include "support/failure_reports.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;
using platform::RegValue;

// Both are built from raw UTF-8 bytes and are used only in the "outside GBK" row, where the whole
// path must come back unchanged.
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");
const QString kRareHan = QString::fromUtf8("\xF0\xA0\x80\x80");

// Each test gets its own, empty config folder.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // The old value is kept so that TearDown can put it back; the new value must be set before the
    // first store call, so that Folder() and the default store both resolve under home_.
    void SetUp() override {
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved_); }

    // The folder that holds the hive files, such as hkcu.json in the damaged-hive test.
    QString Folder() const { return home_.filePath("tolvanix"); }
    // The process-wide store that the helpers use; tests query it for the raw keys and values
    // behind each helper call.
    RegistryStore& Store() { return RegistryStore::Default(); }

    // Created with the fixture, before SetUp runs, and deleted with it, so no test sees another
    // test's hives.
    QTemporaryDir home_;
    QByteArray saved_;
};

// The lengths sit on both sides of 1024 bytes in the ANSI count: 1023 and 1024 'a's, or 511 CJK
// characters (1022 bytes) against 600 (1200 bytes).
TEST_F(SettingsStoreTest, TextsOfAnyLengthAndCharacterReadBackWhole) {
    const struct {
        const char* label;
        QString text;
    } rows[] = {
        {"flag", "Y"},
        {"1023 ANSI bytes", QString(1023, u'a')},
        {"1024 ANSI bytes", QString(1024, u'a')},
        {"long path", "/" + QString(5000, u'p') + ".mp4"},
        {"511 Chinese characters (1022 bytes)", QString(511, QChar(0x9752))},
        {"600 Chinese characters (1200 bytes)", QString(600, QChar(0x9752))},
        {"outside GBK", "/media/" + kEmoji + kRareHan + QString::fromUtf8("青柚.mkv")},
        {"blanks kept", "  padded  "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        // The same value name is overwritten on each row, so each read must return only the latest
        // text, with nothing left over from a longer earlier row.
        ASSERT_TRUE(SaveMySetting(kSectionMySet, "zqLabCaptionInfo", r.text));
        EXPECT_EQ(GetMySetting(kSectionMySet, "zqLabCaptionInfo"), r.text);
        // Through the file, as the next start of the program reads it.
        RegistryStore fresh(Folder());
        const auto v = fresh.GetValue(RegHive::CurrentUser, "Software\\Tolvanix\\MySet", "zqLabCaptionInfo");
        ASSERT_TRUE(v);
        EXPECT_EQ(QString::fromUtf8(v->data), r.text);
    }
    // Two ANSI bytes per character: 511 characters give 1022 bytes, which confirms the row's
    // label.
    EXPECT_EQ(platform::AnsiByteCount(QString(511, QChar(0x9752))), 1022);
}

// A missing section, a missing value and a value saved as empty all read as ""; only the store
// shows that the empty one really exists.
TEST_F(SettingsStoreTest, MissingAndEmptyReadTheSame) {
    EXPECT_EQ(GetMySetting("Tolvanix\\NoSuchSection", "A"), "");
    EXPECT_EQ(GetMySetting(kSectionMySet, "Never"), "");
    ASSERT_TRUE(SaveMySetting(kSectionMySet, "Empty", ""));
    EXPECT_EQ(GetMySetting(kSectionMySet, "Empty"), "");
    EXPECT_TRUE(Store().GetValue(RegHive::CurrentUser, "Software\\Tolvanix\\MySet", "Empty").has_value());
}

TEST_F(SettingsStoreTest, SaveCreatesTheWholeKeyPath) {
    // The section is three keys deep below Software, and none of them exists yet, so the save must
    // create each level.
    ASSERT_TRUE(SaveMySetting(FilterSection("MKV"), "A", "Matroska Splitter"));
    EXPECT_TRUE(Store().KeyExists(RegHive::CurrentUser, "Software\\Tolvanix\\MyFilter\\MKV"));
    // Exactly one subkey, so creating the path added no duplicate Tolvanix key.
    EXPECT_EQ(Store().SubKeyNames(RegHive::CurrentUser, "Software"), QStringList{"Tolvanix"});
    // The section and value names are given in lower case and still match, so lookups ignore case.
    EXPECT_EQ(GetMySetting("tolvanix\\myfilter\\mkv", "a"), "Matroska Splitter");
}

// Each Delete call removes its whole key. A later read answers "", and saving the unnamed value
// recreates the key with only that name.
TEST_F(SettingsStoreTest, DeletedSectionsComeBackWithOnlyTheirDefaultValue) {
    const struct {
        void (*remove)();
        const char* section;
    } rows[] = {
        {DeleteMyFileKey, kSectionMyFile},
        {DeleteMyTypeKey, kSectionMyType},
        {DeleteMyDiscKey, kSectionMyDisc},
    };
    // A value in a different section, checked after the loop, shows that no delete reached beyond
    // its own key.
    ASSERT_TRUE(SaveMySetting(kSectionMySet, "VideoTopFlag", "Y"));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.section);
        const QString key = QString("Software\\") + r.section;
        ASSERT_TRUE(SaveMySetting(r.section, "A", "one"));
        ASSERT_TRUE(SaveMySetting(r.section, "B", "two"));
        r.remove();
        EXPECT_FALSE(Store().KeyExists(RegHive::CurrentUser, key));
        EXPECT_EQ(GetMySetting(r.section, "A"), "");

        // An empty name with an empty text brings the key back holding just its default value.
        ASSERT_TRUE(SaveMySetting(r.section, "", ""));
        EXPECT_EQ(Store().ValueNames(RegHive::CurrentUser, key), QStringList{""});
    }
    // The other sections are untouched.
    EXPECT_EQ(GetMySetting(kSectionMySet, "VideoTopFlag"), "Y");
}

// ReplaceMySection drops every old value and subkey of the section. It keeps the default value ""
// next to the new names, so the sorted list is "", FileExte, FilePref.
TEST_F(SettingsStoreTest, ReplacedSectionsHoldExactlyTheNewValues) {
    const QString key = QString("Software\\") + kSectionMyDisc;
    ASSERT_TRUE(SaveMySetting(kSectionMyDisc, "FileExte", "DAT"));
    ASSERT_TRUE(SaveMySetting(kSectionMyDisc, "MenuExte", "MPG"));
    // A subkey, so the replacement is also shown to remove children, not only values.
    ASSERT_TRUE(SaveMySetting(kSectionMyDisc + QString("\\Sub"), "x", "1"));
    ASSERT_TRUE(SaveMySetting(kSectionMySet, "VideoTopFlag", "Y"));

    ASSERT_TRUE(ReplaceMySection(kSectionMyDisc, {{"FileExte", "MP4"}, {"FilePref", "AVSEQ"}}));
    QStringList names = Store().ValueNames(RegHive::CurrentUser, key);
    names.sort();
    EXPECT_EQ(names, (QStringList{"", "FileExte", "FilePref"}));
    EXPECT_EQ(GetMySetting(kSectionMyDisc, "FileExte"), "MP4");
    EXPECT_EQ(GetMySetting(kSectionMyDisc, "MenuExte"), "");
    EXPECT_TRUE(Store().SubKeyNames(RegHive::CurrentUser, key).isEmpty());
    EXPECT_EQ(GetMySetting(kSectionMySet, "VideoTopFlag"), "Y");

    // List items are stored under the letters A, B, … in list order. An empty list leaves only the
    // default value.
    ASSERT_TRUE(SaveMyLetterList(kSectionMyType, {"TS", "OGG"}));
    EXPECT_EQ(GetMySetting(kSectionMyType, "A"), "TS");
    EXPECT_EQ(GetMySetting(kSectionMyType, "B"), "OGG");
    ASSERT_TRUE(SaveMyLetterList(kSectionMyType, {}));
    EXPECT_EQ(Store().ValueNames(RegHive::CurrentUser, QString("Software\\") + kSectionMyType),
              QStringList{""});
}

// The failed replacement must leave both the file on disk and this process's view exactly as they
// were.
TEST_F(SettingsStoreTest, AFailedReplacementLeavesTheOldSectionWhole) {
    ASSERT_TRUE(SaveMyLetterList(kSectionMyType, {"TS", "OGG", "FLAC"}));
    const QByteArray before = test::Contents(Store().HiveFile(RegHive::CurrentUser));
    bool replaced = true;
    {
        // The new hive file would be larger than the disk allows.
        test::FileSizeLimit limit(static_cast<rlim_t>(before.size()) + 64);
        test::ExpectedFailures failures;
        replaced = SaveMyLetterList(kSectionMyType, {QString(4096, u'x'), "MKA"});
        EXPECT_TRUE(failures.Any({"ReplaceMySection: Software\\Tolvanix\\MyType not saved: cannot write "}))
            << failures.Lines().join('\n').toStdString();
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ(test::Contents(Store().HiveFile(RegHive::CurrentUser)), before);
    // This process sees the old section too, not the one that was not written.
    EXPECT_EQ(GetMySetting(kSectionMyType, "A"), "TS");
    EXPECT_EQ(GetMySetting(kSectionMyType, "B"), "OGG");
    EXPECT_EQ(GetMySetting(kSectionMyType, "C"), "FLAC");
    // Four names: the default value plus A, B and C.
    EXPECT_EQ(Store().ValueNames(RegHive::CurrentUser, QString("Software\\") + kSectionMyType).size(), 4);
}

// Deleting sections that were never created must not rewrite the hive; the file compares equal
// byte for byte.
TEST_F(SettingsStoreTest, DeletingAMissingKeyChangesNothing) {
    ASSERT_TRUE(SaveMySetting(kSectionMain, "Install_Ver", "5.0"));
    const QString file = Store().HiveFile(RegHive::CurrentUser);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    DeleteMyTypeKey();
    DeleteMyDiscKey();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Values that are not strings are read as their raw bytes, cut at the first zero. DWORD 0x00004241
// is stored low byte first as 41 42 00 00, so it reads "AB". 0x44434241 has no zero byte and reads
// "ABCD", and DWORD 0 reads "". The binary row is decoded as GB18030 up to its zero, so the bytes
// after it are dropped.
TEST_F(SettingsStoreTest, ReadsOtherTypesAsBytesUpToTheFirstZero) {
    const struct {
        const char* label;
        RegValue value;
        QString text;
    } rows[] = {
        {"DWORD with a zero byte", RegValue::FromDword(0x00004241), "AB"},
        {"DWORD without a zero byte", RegValue::FromDword(0x44434241), "ABCD"},
        {"DWORD 0", RegValue::FromDword(0), ""},
        {"binary GB18030 text", RegValue::FromBinary(QByteArray("\xC7\xE0\xE8\xD6\0junk", 9)),
         QString::fromUtf8("青柚")},
        {"string with a zero character", RegValue::FromString(QString("ab") + QChar(0) + "cd"), "ab"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.label);
        ASSERT_TRUE(Store().SetValue(RegHive::LocalMachine, "Software\\Pack", "v", r.value));
        EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, "Software\\Pack", "v"), r.text);
    }
    // The value is stored as a real DWORD. Read as text, its low byte 0x31 gives "1".
    ASSERT_TRUE(RegWriteDwordBytes(HKEY_CURRENT_USER, "Software\\Pack", "Flag", 0x00000031));
    EXPECT_EQ(Store().GetValue(RegHive::CurrentUser, "Software\\Pack", "Flag"), RegValue::FromDword(0x31));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Pack", "Flag"), "1");
}

// Each root handle reaches its own hive, so the same key holds a different value in each. An
// unknown root such as 99 makes every write return false and every read answer "".
TEST_F(SettingsStoreTest, RootKeysReachTheirOwnHives) {
    ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, ".mp4", "", "zqFile\\MP4"));
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, ".mp4", "", "machine"));
    // ".MP4" finds the key written as ".mp4".
    EXPECT_EQ(GetClassesRootDefault(".MP4"), "zqFile\\MP4");
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, ".mp4", ""), "machine");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, ".mp4", ""), "");
    EXPECT_FALSE(RegWriteString(99, ".mp4", "", "nowhere"));
    EXPECT_FALSE(RegWriteDwordBytes(99, ".mp4", "d", 1));
    EXPECT_EQ(RegReadString(99, ".mp4", ""), "");
    EXPECT_EQ(GetClassesRootDefault("zqFile\\Missing"), "");
}

// Each read reloads the file. After another store on the same folder writes 250, the default store
// answers 250 rather than its earlier 100.
TEST_F(SettingsStoreTest, EveryReadSeesWritesOfOtherProcesses) {
    ASSERT_TRUE(SaveMySetting(kSectionMain, "zqLeft", "100"));
    EXPECT_EQ(GetMySetting(kSectionMain, "zqLeft"), "100");
    // Another process's store writes the same file.
    RegistryStore other(Folder());
    ASSERT_TRUE(
        other.SetValue(RegHive::CurrentUser, "Software\\Tolvanix", "zqLeft", RegValue::FromString("250")));
    EXPECT_EQ(GetMySetting(kSectionMain, "zqLeft"), "250");
}

// A hive cut off mid-JSON reads as empty, and the damaged file is moved aside under a
// hkcu.json.*.bad name. The next save then writes a new hive.
TEST_F(SettingsStoreTest, DamagedHiveReadsEmptyAndIsWrittenAfresh) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const QString file = Store().HiveFile(RegHive::CurrentUser);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"format\":\"tolvanix-registry\",\"version\":1,\"root\":{\"name\":\"\",\"val");
    f.close();
    EXPECT_EQ(GetMySetting(kSectionMain, "Install_Ver"), "");
    // Kept aside under a name of its own, with the time in it.
    EXPECT_EQ(QDir(Folder()).entryList({"hkcu.json.*.bad"}, QDir::Files).size(), 1);
    ASSERT_TRUE(SaveMySetting(kSectionMain, "Install_Ver", "5.0"));
    EXPECT_EQ(GetMySetting(kSectionMain, "Install_Ver"), "5.0");
}

TEST_F(SettingsStoreTest, UnwritableConfigFolderFailsQuietly) {
    // A plain file stands where the config folder should be, so the folder can't be made.
    QFile blocker(Folder());  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::ExpectedFailures failures;
    EXPECT_FALSE(SaveMySetting(kSectionMySet, "VideoTopFlag", "Y"));
    // Only one failure line is expected from the save; it names the routine, the full value path
    // and the folder.
    ASSERT_EQ(failures.Count(), 1) << "the failed write of the settings is logged";
    EXPECT_TRUE(failures.Any({"SaveMySetting", "Software\\Tolvanix\\MySet\\VideoTopFlag not saved",
                              "cannot make the folder " + Folder()}))
        << failures.Lines()[0].toStdString();
    EXPECT_EQ(GetMySetting(kSectionMySet, "VideoTopFlag"), "");
    EXPECT_FALSE(RegWriteString(HKEY_CLASSES_ROOT, ".mp4", "", "zqFile\\MP4"));
    EXPECT_FALSE(RegWriteDwordBytes(HKEY_LOCAL_MACHINE, "Software\\Pack", "d", 1));
    EXPECT_EQ(GetClassesRootDefault(".mp4"), "");
    DeleteMyFileKey();
    // The blocking file is still there afterwards, so the delete left it alone.
    EXPECT_TRUE(QFileInfo(Folder()).isFile());
}

TEST_F(SettingsStoreTest, AFailedWriteOfTheSettingsIsLoggedWithItsReason) {
    // A folder where the hive's file should be: refused even to root.
    const QString file = Store().HiveFile(RegHive::CurrentUser);
    // A folder at the hive file's path makes every write of that hive fail.
    ASSERT_TRUE(QDir().mkpath(file));
    test::ExpectedFailures failures;
    EXPECT_FALSE(SaveMySetting(kSectionMySet, "VideoInitWidth", "500"));
    EXPECT_FALSE(ReplaceMySection(kSectionMyDisc, {{"FileExte", "MP4"}}));
    const QStringList lines = failures.Lines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("SaveMySetting: Software\\Tolvanix\\MySet\\VideoInitWidth not saved: "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("ReplaceMySection: Software\\Tolvanix\\MyDisc not saved: "))
        << lines[1].toStdString();
    // Each logged line also names the hive file that could not be written.
    for (const QString& line : lines) EXPECT_TRUE(line.contains(file)) << line.toStdString();

    ASSERT_TRUE(QDir(file).removeRecursively());
    EXPECT_TRUE(SaveMySetting(kSectionMySet, "VideoInitWidth", "500"));
    // The count is still 2 after the folder is removed, so the successful save logged nothing.
    EXPECT_EQ(failures.Count(), 2) << "a write that works reports nothing";
}

}  // namespace
}  // namespace tolvanix
