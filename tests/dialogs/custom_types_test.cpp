// The custom file types dialog eForm: adding and deleting in the working
// list, Apply's one write of MyType and the patterns, Cancel and the reload,
// and the stored list read back at the next start.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "dialogs/custom_types_dialog.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "support/scoped_env.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;

const QString kMyTypeKey = QString("Software\\") + kSectionMyType;

// SetUp resets the defaults to the built-in patterns and applies an empty list, so each test
// starts with only the built-in types playable; TearDown unloads the dialog.
class CustomTypes : public ::testing::Test {
  protected:
    void SetUp() override {
        gDefaultPatterns = kBuiltInPatterns;
        SetApplied({});
    }
    void TearDown() override { Close(); }
    // Flushing deferred deletes after the unload lets the next *eForm build a fresh dialog from
    // the applied list.
    static void Close() {
        eForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The applied list, as the start's load leaves it.
    static void SetApplied(const QStringList& types) {
        gCustomPatterns = PatternsOf(types);
        gMediaPatterns = JoinMediaPatterns(gDefaultPatterns, gCustomPatterns);
    }
    static EForm& Open() {
        Close();
        return *eForm;
    }
    // Types into the text box and presses Comm3, the add button.
    static void Type(EForm& form, const QString& text) {
        form.Text1.SetText(text);
        form.Comm3.PerformClick();
    }
    // Value names under the MyType key, sorted. "" is the key's default value, which stays even
    // when no types are stored.
    static QStringList StoredNames() {
        QStringList names = RegistryStore::Default().ValueNames(RegHive::CurrentUser, kMyTypeKey);
        names.sort();
        return names;
    }
    static QByteArray Hive() {
        return test::Contents(RegistryStore::Default().HiveFile(RegHive::CurrentUser));
    }

    test::ScopedXdgHome home_;
};

TEST_F(CustomTypes, LoadShowsBothListsAndLimitsTheTextBox) {
    SetApplied({"TS", "OGG"});
    EForm& form = Open();
    EXPECT_EQ(form.Caption(), "扩展类型");
    EXPECT_EQ(form.List1.items(), (QStringList{"CDA", "MID", "MP3", "WAV", "WMA", "ASF", "AVI", "DAT", "FLV",
                                               "MKV", "MP4", "MPG", "WMV", "RM", "RMVB", "SWF"}));
    EXPECT_EQ(form.List2.items(), (QStringList{"TS", "OGG"}));
    EXPECT_EQ(form.Text1.Text(), "");
    EXPECT_EQ(form.Text1.MaxLength(), 4);
    EXPECT_TRUE(form.Comm2.Cancel());
    EXPECT_FALSE(form.Comm1.Default());
}

TEST_F(CustomTypes, AddTakesOnlyValidNewTypes) {
    struct Case {
        QString typed;
        const char* added;  // nullptr: refused
    };
    const Case cases[] = {
        {"  ts  ", "TS"},   {"Ts", nullptr},    // the list holds it already, in another case
        {"mp3", nullptr},   {"Rmvb", nullptr},  // built-in types in any case
        {"ifo", nullptr},   {"IFO", nullptr},  {"iFo", nullptr},   {"a\\b", nullptr},
        {"a/b", nullptr},   {"a:b", nullptr},  {"a*b", nullptr},   {"a?b", nullptr},
        {"a\"b", nullptr},  {"a>b", nullptr},  {"a<b", nullptr},   {"a|b", nullptr},
        {"a.b", nullptr},   {"a b", nullptr},  {"AB;C", nullptr},  // ";" separates the patterns
        {";", nullptr},     {"a\tb", nullptr}, {"a\x7f", nullptr}, {"", nullptr},
        {"   ", nullptr},   {"ogg", "OGG"},    {"青柚", "青柚"},  // four bytes in the system code page
        {"青柚a", nullptr}, {"flac", "FLAC"},
    };
    EForm& form = Open();
    QStringList expected;
    // Add trims and upper-cases the text. It refuses duplicates in any case, built-in types, IFO,
    // reserved and control characters, dots, spaces, ";", blank text and more than four bytes.
    // Either way the text box is cleared, and the selection stays on the last added row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Type(form, c.typed);
        if (c.added != nullptr) expected << QString::fromUtf8(c.added);
        EXPECT_EQ(form.List2.items(), expected);
        EXPECT_EQ(form.List2.ListIndex(), expected.size() - 1);  // the added row; a refusal keeps it
        EXPECT_EQ(form.Text1.Text(), "");
    }
}

// The list holds at most 26 types. A refused 27th keeps both the text box and the selection,
// unlike the earlier refusals, which clear the text.
TEST_F(CustomTypes, TheTwentySeventhTypeIsNotTaken) {
    QStringList types;
    for (int i = 0; i < 26; ++i) types << QString("X%1").arg(i, 2, 10, QChar('0'));
    SetApplied(types);
    EForm& form = Open();
    ASSERT_EQ(form.List2.ListCount(), 26);
    form.List2.SetListIndex(3);
    Type(form, "ogg");
    EXPECT_EQ(form.List2.items(), types);
    EXPECT_EQ(form.List2.ListIndex(), 3);
    EXPECT_EQ(form.Text1.Text(), "ogg");  // untouched
}

TEST_F(CustomTypes, DeleteSelectsTheNextRowOrTheNewLast) {
    struct Case {
        int rows;
        int selected;  // -1: none
        QStringList left;
        int selectedAfter;
    };
    // Delete removes the selected row and selects the row now at the same index, or the new last
    // row when the last one went. With no selection, nothing is removed.
    const Case cases[] = {
        {3, 0, {"B", "C"}, 0}, {3, 1, {"A", "C"}, 1},        {3, 2, {"A", "B"}, 1},
        {1, 0, {}, -1},        {3, -1, {"A", "B", "C"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, row " << c.selected);
        SetApplied(QStringList{"A", "B", "C"}.mid(0, c.rows));
        EForm& form = Open();
        form.List2.SetListIndex(c.selected);
        form.Comm4.PerformClick();
        EXPECT_EQ(form.List2.items(), c.left);
        EXPECT_EQ(form.List2.ListIndex(), c.selectedAfter);
    }
}

TEST_F(CustomTypes, ApplyRewritesTheKeyAndThePatternsAtOnce) {
    for (const char* letter : {"A", "B", "C", "D", "E"})
        SaveMySetting(kSectionMyType, letter, "X" + QString(letter));
    SaveMySetting(kSectionMyType, "Z", "OLD");
    SetApplied({"XA", "XB", "XC", "XD", "XE"});
    EForm& form = Open();
    form.List2.SetListIndex(0);
    form.Comm4.PerformClick();
    form.List2.SetListIndex(3);
    form.Comm4.PerformClick();
    Type(form, "ts");
    // Trace: deleting row 0 leaves XB..XE, deleting row 3 removes XE, and adding ts appends TS.
    // Apply writes XB, XC, XD and TS under A to D without gaps and drops the old E and Z. It
    // rebuilds both pattern strings at once, so clip.ts opens and clip.xa no longer does.
    form.Comm1.PerformClick();
    EXPECT_FALSE(eForm.IsLoaded());
    EXPECT_EQ(StoredNames(), (QStringList{"", "A", "B", "C", "D"}));
    EXPECT_EQ(GetMySetting(kSectionMyType, "A"), "XB");
    EXPECT_EQ(GetMySetting(kSectionMyType, "B"), "XC");
    EXPECT_EQ(GetMySetting(kSectionMyType, "C"), "XD");
    EXPECT_EQ(GetMySetting(kSectionMyType, "D"), "TS");
    EXPECT_EQ(gCustomPatterns, "*.XB;*.XC;*.XD;*.TS");
    EXPECT_EQ(gMediaPatterns, QString(kBuiltInPatterns) + ";*.XB;*.XC;*.XD;*.TS");
    EXPECT_TRUE(IsPlayableToOpen("/m/clip.ts"));
    EXPECT_FALSE(IsPlayableToOpen("/m/clip.xa"));

    // The empty list leaves the key with nothing but its default value.
    EForm& again = Open();
    for (int i = 0; i < 4; ++i) {
        again.List2.SetListIndex(0);
        again.Comm4.PerformClick();
    }
    again.Comm1.PerformClick();
    EXPECT_EQ(StoredNames(), QStringList{""});
    EXPECT_EQ(gCustomPatterns, "");
    EXPECT_EQ(gMediaPatterns, kBuiltInPatterns);
}

TEST_F(CustomTypes, CancelAndTheReloadDropWhatWasNotApplied) {
    SaveMyLetterList(kSectionMyType, {"TS", "OGG"});
    SetApplied({"TS", "OGG"});
    // Raw bytes of the hive file, kept to show that Cancel writes nothing.
    const QByteArray stored = Hive();
    EForm& form = Open();
    Type(form, "ape");
    Type(form, "flac");
    form.List2.SetListIndex(0);
    form.Comm4.PerformClick();
    form.Text1.SetText("mka");
    // Double-clicking Lab2 reloads the working list from the applied types and leaves the text box
    // alone.
    form.Lab2_DblClick();
    EXPECT_EQ(form.List2.items(), (QStringList{"TS", "OGG"}));
    EXPECT_EQ(form.Text1.Text(), "mka");

    Type(form, "ape");
    form.Comm2.PerformClick();
    EXPECT_FALSE(eForm.IsLoaded());
    EXPECT_EQ(Hive(), stored);
    EXPECT_EQ(gCustomPatterns, "*.TS;*.OGG");
}

TEST_F(CustomTypes, TheStoredListReadsBackAtTheNextStart) {
    // Bad values from elsewhere are dropped by the load, and Apply stores the
    // list without them and without gaps.
    const std::pair<const char*, const char*> stored[] = {
        {"A", "ts"},  {"B", "AB;C"}, {"C", "mkv"}, {"E", "T\tS"},
        {"F", "ogg"}, {"G", "OGG"},  {"H", "IFO"}, {"K", "青柚"},
    };
    for (const auto& [letter, value] : stored) SaveMySetting(kSectionMyType, letter, value);
    // The load drops "AB;C", the tab value, IFO, the duplicate OGG and the built-in MKV. It keeps
    // TS, OGG and the Han type in letter order despite the gaps, and Apply then stores the three
    // under A to C.
    gCustomPatterns = LoadMyType();
    EXPECT_EQ(gCustomPatterns, "*.TS;*.OGG;*.青柚");
    EForm& form = Open();
    EXPECT_EQ(form.List2.items(), (QStringList{"TS", "OGG", "青柚"}));
    form.Comm1.PerformClick();
    EXPECT_EQ(StoredNames(), (QStringList{"", "A", "B", "C"}));
    EXPECT_EQ(LoadMyType(), "*.TS;*.OGG;*.青柚");
}

// The real engine: a type the user adds plays like a built-in one.
TEST_F(CustomTypes, AnAddedTypeOpensAndPlays) {
    (void)*kForm;  // the main window's load reads the (empty) stored list
    const QString clip = test::FixturePath("clip.ts");
    ASSERT_FALSE(IsPlayableToOpen(clip));
    EForm& form = Open();
    Type(form, "TS");
    form.Comm1.PerformClick();
    ASSERT_TRUE(IsPlayableToOpen(clip));
    OpenMediaFile(clip);
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), "正在播放 clip.ts");
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_GT(gDuration, 0);
    // Closing the media, unloading both windows and flushing deferred deletes leaves no player
    // state for the next test.
    CloseMediaCommand();
    vForm.Unload();
    kForm.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace tolvanix
