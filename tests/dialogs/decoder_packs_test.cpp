// Registration of the decoder packs: the precondition, the file tables, the
// order of the component records and the store writes, the reset of the
// folder values, a record that fails, and folders a hostile program chose.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "core/settings_store.h"
#include "dialogs/decoder_packs.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/component_registration.h"
#include "platform/shell/system_folder.h"
#include "support/scoped_env.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::ComponentCall;
using platform::RegHive;
using platform::RegistryStore;
using platform::RegType;
using platform::RegValue;
using platform::ScopedComponentRecorder;

// Where a pack file lies: install folder, its "Filter" folder, system folder.
enum Where { I, F, S };
// One file of a pack: which of the three folders it lies in, and its name. Folder() gives that
// folder with a trailing "/", so the name is appended directly.
struct PackFile {
    Where where;
    const char* name;
};

// The files these tests place for the FFDShow pack. Most lie in the Filter folder, two runtimes
// lie in the system folder and three lie in the install folder. The cases below remove one of
// these to make RegistFFDShow return false.
const std::vector<PackFile> kFFDShow = {
    {F, "ff_kerneldeint.dll"}, {F, "ff_liba52.dll"},   {F, "ff_libdts.dll"},
    {F, "ff_libfaad2.dll"},    {F, "ff_libmad.dll"},   {F, "ff_realaac.dll"},
    {F, "ff_samplerate.dll"},  {F, "ff_theora.dll"},   {F, "ff_tremor.dll"},
    {F, "ff_unrar.dll"},       {F, "ff_wmv9.dll"},     {F, "ff_x264.dll"},
    {F, "libavcodec.dll"},     {F, "libmpeg2_ff.dll"}, {F, "libmplayer.dll"},
    {F, "TomsMoComp_ff.dll"},  {F, "ffdshow.ax"},      {S, "msvcp71.dll"},
    {S, "msvcr71.dll"},        {F, "xvidvfw.dll"},     {F, "xvid.ax"},
    {I, "xvidcore.dll"},       {F, "wmadmod.dll"},     {F, "wmvdmod.dll"},
    {I, "wmasf.dll"},          {I, "wmvcore.dll"},     {F, "cddareader.ax"},
    {F, "ac3filter.ax"},       {F, "atidvdv.ax"},      {F, "AviSplitter.ax"},
    {F, "FLVSplitter.ax"},     {F, "MP4Splitter.ax"},
};
// Every Haali file lies in the Filter folder. So an empty or missing system folder still lets
// RegistHaali succeed, as the incomplete-packs cases expect.
const std::vector<PackFile> kHaali = {
    {F, "avss.dll"}, {F, "mkunicode.dll"}, {F, "mkzlib.dll"},  {F, "avi.dll"},
    {F, "avs.dll"},  {F, "dxr.dll"},       {F, "mkx.dll"},     {F, "mp4.dll"},
    {F, "ogm.dll"},  {F, "ts.dll"},        {F, "splitter.ax"},
};
// Real's table ends with pncrt.dll in the system folder. Removing that file, or the whole system
// folder, makes RegistReal return false.
const std::vector<PackFile> kReal = {
    {F, "atrc3260.dll"},         {F, "cook3260.dll"}, {F, "drv13260.dll"}, {F, "drv23260.dll"},
    {F, "drv33260.dll"},         {F, "drv43260.dll"}, {F, "rnlt3260.dll"}, {F, "rv103260.dll"},
    {F, "rv203260.dll"},         {F, "rv303260.dll"}, {F, "rv403260.dll"}, {F, "sipr3260.dll"},
    {F, "RealMediaSplitter.ax"}, {S, "pncrt.dll"},
};
// The expected order of FFDShow's component records: ten of kFFDShow's names, in that table's
// order. Paths() prefixes each with the Filter folder so the list can be compared with the
// recorded calls.
const QStringList kFFDShowOrder = {"ffdshow.ax",     "xvid.ax",       "wmadmod.dll", "wmvdmod.dll",
                                   "cddareader.ax",  "ac3filter.ax",  "atidvdv.ax",  "AviSplitter.ax",
                                   "FLVSplitter.ax", "MP4Splitter.ax"};
// Haali's expected records are the last eight names of kHaali, in table order. The first three
// files are required but never recorded.
const QStringList kHaaliOrder = {"avi.dll", "avs.dll", "dxr.dll", "mkx.dll",
                                 "mp4.dll", "ogm.dll", "ts.dll",  "splitter.ax"};

// The first two keys are current-user keys checked for the player's values. kMachineKey holds
// "pth" under the local machine. kRealKey's unnamed default value holds the Real codecs folder.
constexpr char kFfdshowKey[] = "Software\\GNU\\ffdshow";
constexpr char kAudioKey[] = "Software\\GNU\\ffdshow_audio";
constexpr char kMachineKey[] = "SOFTWARE\\GNU\\ffdshow";
constexpr char kRealKey[] = "Software\\RealNetworks\\Preferences\\DT_Codecs";

// Public: the cases of a table prepare it through a reference.
class DecoderPacks : public ::testing::Test {
  public:
    // An install folder (named by `name`) with its "Filter" folder, stored as
    // "Install_Path", and a system folder of its own.
    void Install(const QString& name = "Player") {
        // install_ always ends in "/", so Folder(I) and Folder(F) can be joined straight to a file
        // name.
        install_ = home_.Path() + "/" + name + "/";
        ASSERT_TRUE(QDir().mkpath(install_ + "Filter"));
        // Several cases overwrite this stored value after Install() to test an empty or relative
        // install path.
        SaveMySetting(kSectionMain, kValueInstallPath, install_);
    }
    QString Folder(Where where) const {
        // The system folder is the fixture's temporary folder, the one systemFolder_ was built
        // with.
        return where == I ? install_ : where == F ? install_ + "Filter/" : system_.path() + "/";
    }
    void Put(const std::vector<PackFile>& files) {
        // MakeFile receives the folder without its trailing "/", the same form used for the extra
        // runtime copy below.
        for (const PackFile& f : files) test::MakeFile(Folder(f.where).chopped(1), f.name);
    }
    void PutAll() {
        Put(kFFDShow);
        Put(kHaali);
        Put(kReal);
    }
    // ASSERT_TRUE in a void helper only returns from Remove. A missing file fails the test, but
    // the calling case goes on.
    void Remove(Where where, const char* name) { ASSERT_TRUE(QFile::remove(Folder(where) + name)); }
    QStringList Paths(const QStringList& names) const {
        QStringList paths;
        for (const QString& n : names) paths << Folder(F) + n;
        return paths;
    }
    // Gathers recorded paths in call order. It flags any call whose direction differs from
    // `registering`, so unregister calls can't pass for registrations or the reverse.
    static QStringList Registered(const ScopedComponentRecorder& r, bool registering = true) {
        QStringList paths;
        for (const ComponentCall& c : r.Calls()) {
            EXPECT_EQ(c.registering, registering) << c.path.toStdString();
            paths << c.path;
        }
        return paths;
    }
    // True if any of the three roots the packs write under exists. The incomplete cases compare it
    // before and after a call to show a failing pack writes nothing.
    static bool AnyPackValue() {
        RegistryStore& store = RegistryStore::Default();
        return store.KeyExists(RegHive::CurrentUser, "Software\\GNU") ||
               store.KeyExists(RegHive::LocalMachine, "SOFTWARE\\GNU") ||
               store.KeyExists(RegHive::ClassesRoot, "Software\\RealNetworks");
    }
    static std::optional<RegValue> Value(RegHive hive, const char* key, const char* name) {
        return RegistryStore::Default().GetValue(hive, key, name);
    }

    // Members are built in declaration order. system_ must come before systemFolder_, whose
    // initializer reads system_.path().
    test::ScopedXdgHome home_;
    QTemporaryDir system_;
    platform::ScopedSystemFolder systemFolder_{system_.path()};
    QString install_;
};

TEST_F(DecoderPacks, IncompletePacksRecordAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(DecoderPacks&)> prepare;
        bool ffdshow, haali, real;
    };
    // Each case says which of the three packs should register. Expected false means no component
    // call and no new store value.
    const Case cases[] = {
        {"complete",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
         },
         true, true, true},
        {"no install path",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             // With Install_Path emptied, every pack fails even though all files are present.
             SaveMySetting(kSectionMain, kValueInstallPath, "");
         },
         false, false, false},
        {"no Filter folder",
         [](DecoderPacks& t) {
             t.Install();
             // No files are placed, and the Filter folder itself is removed.
             QDir(t.install_ + "Filter").removeRecursively();
         },
         false, false, false},
        {"relative install path",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             // A relative Install_Path fails all three packs, even with every file in place.
             SaveMySetting(kSectionMain, kValueInstallPath, "Player");
         },
         false, false, false},
        {"last FFDShow file missing",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             // Removing the last entry of each table shows the check reaches the end of the table,
             // not just a prefix.
             t.Remove(F, "MP4Splitter.ax");
         },
         false, true, true},
        {"last Haali file missing",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             t.Remove(F, "splitter.ax");
         },
         true, false, true},
        {"last Real file missing",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             t.Remove(S, "pncrt.dll");
         },
         true, true, false},
        {"a file of the install folder missing",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             t.Remove(I, "wmvcore.dll");
         },
         false, true, true},
        {"runtime in the pack folder, not in the system folder",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             t.Remove(S, "msvcp71.dll");
             // A runtime copy in the Filter folder doesn't stand in for the one the table expects
             // in the system folder.
             test::MakeFile(t.install_ + "Filter", "msvcp71.dll");
         },
         false, true, true},
        {"empty system folder",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             // An empty system folder fails FFDShow and Real, whose tables name system files.
             // Haali, which is all in the Filter folder, still registers.
             QDir(t.system_.path()).removeRecursively();
             QDir().mkpath(t.system_.path());
         },
         false, true, false},
        {"no system folder",
         [](DecoderPacks& t) {
             t.Install();
             t.PutAll();
             // With the system folder removed entirely, the outcome matches the empty-folder case.
             QDir(t.system_.path()).removeRecursively();
         },
         false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedXdgHome home;  // a fresh store for each case
        // Clearing the fixture's home drops the previous case's install folder and settings. The
        // next line recreates the system folder a previous case may have deleted.
        QDir(home_.Path()).removeRecursively();
        QDir().mkpath(system_.path());
        c.prepare(*this);
        const struct {
            bool (*regist)();
            bool expected;
        } packs[] = {{RegistFFDShow, c.ffdshow}, {RegistHaali, c.haali}, {RegistReal, c.real}};
        for (const auto& pack : packs) {
            // A fresh recorder per pack keeps each pack's calls apart.
            ScopedComponentRecorder recorder;
            const bool anyBefore = AnyPackValue();
            EXPECT_EQ(pack.regist(), pack.expected);
            if (!pack.expected) {
                EXPECT_TRUE(recorder.Calls().empty());
                EXPECT_EQ(AnyPackValue(), anyBefore);
            } else {
                EXPECT_FALSE(recorder.Calls().empty());
            }
        }
    }
}

TEST_F(DecoderPacks, WithoutTheirFoldersUnregistrationsDoNothing) {
    Install();
    PutAll();
    // Both stored folders point at the Filter folder, which is removed next. The unregistrations
    // must then make no component call and leave both values unchanged.
    SetFfdshowPath(Folder(F));
    SetRealCodecsPath(Folder(F));
    QDir(install_ + "Filter").removeRecursively();
    ScopedComponentRecorder recorder;
    UnRegistFFDShow();
    UnRegistHaali();
    UnRegistReal();
    EXPECT_TRUE(recorder.Calls().empty());
    EXPECT_EQ(GetFfdshowPath(), Folder(F));
    EXPECT_EQ(GetRealCodecsPath(), Folder(F));
}

TEST_F(DecoderPacks, AFullRegistrationRecordsAndWritesInOrder) {
    Install();
    PutAll();
    // Another program's list is replaced, not extended.
    RegWriteString(HKEY_CURRENT_USER, kFfdshowKey, "whitelist", "other.exe;");

    ScopedComponentRecorder ffdshow;
    QList<bool> pathWritten, valuesWritten;
    // onCall runs at each component call. It samples whether the folder value and the audio "MP3"
    // value exist at that moment, which orders the store writes against the records.
    ffdshow.onCall = [&](const ComponentCall&) {
        pathWritten << !GetFfdshowPath().isEmpty();
        valuesWritten << Value(RegHive::CurrentUser, kAudioKey, "MP3").has_value();
    };
    ASSERT_TRUE(RegistFFDShow());
    EXPECT_EQ(Registered(ffdshow), Paths(kFFDShowOrder));
    // "ffdshow.ax" first, then the folder and the player's values, then the rest.
    const QList<bool> before{false};
    EXPECT_EQ(pathWritten.mid(0, 1), before);
    EXPECT_EQ(valuesWritten.mid(0, 1), before);
    // The remaining nine calls are records two to ten, all made after the values exist.
    EXPECT_EQ(pathWritten.mid(1), QList<bool>(9, true));
    EXPECT_EQ(valuesWritten.mid(1), QList<bool>(9, true));

    EXPECT_EQ(Value(RegHive::LocalMachine, kMachineKey, "pth"), RegValue::FromString(Folder(F)));
    const struct {
        const char* key;
        const char* name;
        RegValue value;
    } values[] = {
        {kFfdshowKey, "whitelist", RegValue::FromString("Tolvanix.exe;")},
        {kFfdshowKey, "flv1", RegValue::FromDword(1)},
        {kFfdshowKey, "wmv1", RegValue::FromDword(1)},
        {kFfdshowKey, "wmv2", RegValue::FromDword(1)},
        {kFfdshowKey, "wmv3", RegValue::FromDword(1)},
        {kFfdshowKey, "mp4v", RegValue::FromDword(1)},
        {kAudioKey, "whitelist", RegValue::FromString("Tolvanix.exe;")},
        {kAudioKey, "aac", RegValue::FromDword(8)},
        {kAudioKey, "amr", RegValue::FromDword(1)},
        {kAudioKey, "wma1", RegValue::FromDword(1)},
        {kAudioKey, "wma2", RegValue::FromDword(1)},
        {kAudioKey, "MP2", RegValue::FromDword(7)},
        {kAudioKey, "MP3", RegValue::FromDword(7)},
    };
    for (const auto& v : values) EXPECT_EQ(Value(RegHive::CurrentUser, v.key, v.name), v.value) << v.name;
    // Exactly six names under the video key and seven under the audio key: the whitelist plus the
    // listed codec values, and nothing else.
    EXPECT_EQ(RegistryStore::Default().ValueNames(RegHive::CurrentUser, kFfdshowKey).size(), 6);
    EXPECT_EQ(RegistryStore::Default().ValueNames(RegHive::CurrentUser, kAudioKey).size(), 7);

    ScopedComponentRecorder haali;
    ASSERT_TRUE(RegistHaali());
    EXPECT_EQ(Registered(haali), Paths(kHaaliOrder));

    ScopedComponentRecorder real;
    QList<bool> realPathWritten;
    // RegistReal makes a single record, and it sees no folder value yet. So the Real folder is
    // written only after that record.
    real.onCall = [&](const ComponentCall&) { realPathWritten << !GetRealCodecsPath().isEmpty(); };
    ASSERT_TRUE(RegistReal());
    EXPECT_EQ(Registered(real), Paths({"RealMediaSplitter.ax"}));
    EXPECT_EQ(realPathWritten, QList<bool>{false});
    // The empty name selects the key's default value.
    EXPECT_EQ(Value(RegHive::ClassesRoot, kRealKey, ""), RegValue::FromString(Folder(F)));

    // Again: the same records, the same values.
    ScopedComponentRecorder again;
    // Registering FFDShow again yields the same ten records in the same order.
    ASSERT_TRUE(RegistFFDShow());
    EXPECT_EQ(Registered(again), Paths(kFFDShowOrder));
}

TEST_F(DecoderPacks, UnregistrationResetsOnlyThePackFolder) {
    Install();
    PutAll();
    // f ends in "/". The cases store it with and without that separator.
    const QString f = Folder(F);
    struct Case {
        const char* what;
        std::optional<QString> stored;  // nothing: no value
        std::optional<QString> after;
    };
    const Case cases[] = {
        {"the pack folder", f, QString()},
        {"without the trailing separator", f.chopped(1), QString()},
        // Linux paths are case-sensitive: another case is another folder.
        {"in another case", f.toUpper(), f.toUpper()},
        {"another folder", home_.Path() + "/Elsewhere/Filter/", home_.Path() + "/Elsewhere/Filter/"},
        {"missing", std::nullopt, std::nullopt},
    };
    // Converts a stored value to text while keeping "no value" distinct from an empty string.
    const auto text = [](const std::optional<RegValue>& v) -> std::optional<QString> {
        if (!v) return std::nullopt;
        return QString::fromUtf8(v->data);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are deleted each round so that a case's stored value, or its absence, is all
        // that is there.
        RegistryStore::Default().DeleteKey(RegHive::LocalMachine, "SOFTWARE\\GNU");
        RegistryStore::Default().DeleteKey(RegHive::ClassesRoot, "Software\\RealNetworks");
        if (c.stored) {
            SetFfdshowPath(*c.stored);
            SetRealCodecsPath(*c.stored);
        }
        UnRegistFFDShow();
        UnRegistReal();
        EXPECT_EQ(text(Value(RegHive::LocalMachine, kMachineKey, "pth")), c.after);
        EXPECT_EQ(text(Value(RegHive::ClassesRoot, kRealKey, "")), c.after);
    }
}

TEST_F(DecoderPacks, UnregistrationUndoesTheRecordsInOrderAndKeepsThePlayersValues) {
    Install();
    PutAll();
    ASSERT_TRUE(RegistFFDShow());
    ASSERT_TRUE(RegistHaali());
    ASSERT_TRUE(RegistReal());
    // After registration, splitter.ax's component path points at its Filter copy.
    EXPECT_EQ(platform::RegisteredComponentPath("splitter.ax"), Folder(F) + "splitter.ax");

    {
        ScopedComponentRecorder recorder;
        recorder.FailCall(1);  // a failing step stops nothing
        UnRegistFFDShow();
        // All ten unregister calls are still made, in the registration order, not reversed.
        EXPECT_EQ(Registered(recorder, false), Paths(kFFDShowOrder));
    }
    // Haali's files need not be there to be unregistered.
    for (const PackFile& file : kHaali) Remove(file.where, file.name);
    {
        ScopedComponentRecorder recorder;
        UnRegistHaali();
        EXPECT_EQ(Registered(recorder, false), Paths(kHaaliOrder));
    }
    // Unregistering Haali a second time, then Real, leaves every Haali name and the Real splitter
    // without a component path.
    UnRegistHaali();
    UnRegistReal();
    for (const QString& name : kHaaliOrder + QStringList{"RealMediaSplitter.ax"})
        EXPECT_TRUE(platform::RegisteredComponentPath(name).isEmpty()) << name.toStdString();
    EXPECT_EQ(platform::RegisteredComponentPath("ffdshow.ax"),
              Folder(F) + "ffdshow.ax");  // the double took it
    // Real's folder value is reset to empty. The two user keys still hold their six and seven
    // values.
    EXPECT_EQ(GetRealCodecsPath(), "");
    EXPECT_EQ(RegistryStore::Default().ValueNames(RegHive::CurrentUser, kFfdshowKey).size(), 6);
    EXPECT_EQ(RegistryStore::Default().ValueNames(RegHive::CurrentUser, kAudioKey).size(), 7);
}

TEST_F(DecoderPacks, ARecordFailingStopsTheRegistrationAtThatStep) {
    Install();
    PutAll();
    struct Case {
        int failing;
        qsizetype records;
        bool valuesWritten;
    };
    // Call n fails, and exactly n calls are recorded, because the failing call is itself recorded
    // and nothing after it runs. With n = 1 (ffdshow.ax), the store writes that follow the first
    // record never happen; with 2 or 10 they already have.
    for (const Case c : {Case{1, 1, false}, Case{2, 2, true}, Case{10, 10, true}}) {
        SCOPED_TRACE(c.failing);
        // The keys are cleared each round so the value checks reflect this run alone.
        RegistryStore::Default().DeleteKey(RegHive::CurrentUser, "Software\\GNU");
        RegistryStore::Default().DeleteKey(RegHive::LocalMachine, "SOFTWARE\\GNU");
        ScopedComponentRecorder recorder;
        recorder.FailCall(c.failing);
        EXPECT_FALSE(RegistFFDShow());
        EXPECT_EQ(Registered(recorder), Paths(kFFDShowOrder.mid(0, c.records)));
        EXPECT_EQ(!GetFfdshowPath().isEmpty(), c.valuesWritten);
        EXPECT_EQ(Value(RegHive::CurrentUser, kAudioKey, "MP3").has_value(), c.valuesWritten);
    }
    ScopedComponentRecorder real;
    // Real's only record fails, so its folder value stays empty.
    real.FailCall(1);
    EXPECT_FALSE(RegistReal());
    EXPECT_EQ(GetRealCodecsPath(), "");
    ScopedComponentRecorder haali;
    // Haali stops at its third record: exactly three calls are recorded.
    haali.FailCall(3);
    EXPECT_FALSE(RegistHaali());
    EXPECT_EQ(haali.Calls().size(), 3u);
}

TEST_F(DecoderPacks, AHostileInstallPathRunsNothingAndWritesOnlyTheStore) {
    // Quotes, ";", a command substitution, a newline and ".." in the folder.
    Install("a\"b; $(touch pwned)\n`touch pwned2`/../x'y");
    PutAll();
    // Lists every entry under the home folder except the config folder, where the store lives. A
    // file made by running anything from the path would show up as a difference.
    const auto tree = [this] {
        QStringList files;
        QDirIterator it(home_.Path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(home_.ConfigFolder())) files << path;
        }
        files.sort();
        return files;
    };
    const QStringList before = tree();
    ASSERT_TRUE(RegistFFDShow());  // through the store itself, no double
    ASSERT_TRUE(RegistHaali());
    ASSERT_TRUE(RegistReal());
    UnRegistHaali();
    EXPECT_EQ(tree(), before);
    // Both names are checked relative to the process's working folder.
    EXPECT_FALSE(QFile::exists("pwned"));
    EXPECT_FALSE(QFile::exists("pwned2"));
    EXPECT_EQ(platform::RegisteredComponentPath("ffdshow.ax"), Folder(F) + "ffdshow.ax");
    // The stored folders keep the path exactly, every character included.
    EXPECT_EQ(GetFfdshowPath(), Folder(F));
    EXPECT_EQ(GetRealCodecsPath(), Folder(F));
}

}  // namespace
}  // namespace tolvanix
