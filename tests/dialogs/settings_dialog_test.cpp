// The settings dialog: what it loads and enables, its input rules, and
// Apply: the stored values, the one write of the disc layout, the effects at
// once and the media opened again, on the simulated engine.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>
#include <vector>

#include "core/flash_host.h"
#include "core/graph_build.h"
#include "core/open_road.h"
#include "core/play_fixture.h"
#include "core/play_modes.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "dialogs/settings_dialog.h"
#include "mainwindow/app_icons.h"
#include "mainwindow/main_form.h"
#include "platform/flash/scripted_flash.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "support/disk_writes.h"
#include "support/failure_reports.h"
#include "support/test_files.h"
#include "videowindow/frame_modes.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;
using platform::forms::vbChecked;
using platform::forms::vbUnchecked;

// Tests the settings dialog sForm on the play fixture's simulated engine. Open() unloads, drains
// and then loads and shows a fresh dialog. TearDown resets the view mode and the settings page,
// because the dialog reads and changes them. Most tests set controls and then run Apply, or click
// Comm1. They check three things: the values stored in the MySet and MyDisc sections, which Dump
// lists sorted by name; the global mirrors such as gVideoInitWidth; and the controls' text after
// Apply. Other tests count the graphs and Flash controls that Apply makes, to check when it opens
// the media again.
TEST(SettingsValues, SpeedEntriesStoreWholeNumbers) {
    // Steps of 0.1 map to whole numbers with 0.3 at zero: "0.1" gives "-2" and "0.5" gives "2".
    const std::pair<const char*, const char*> rows[] = {
        {"0.1", "-2"}, {"0.2", "-1"}, {"0.3", "0"}, {"0.4", "1"}, {"0.5", "2"}};
    for (const auto& [entry, stored] : rows) EXPECT_EQ(SpeedRangeText(entry), stored) << entry;
}

class SettingsDialog : public test::PlayFixture {
  protected:
    // The dialog is unloaded and drained before the play fixture tears down the media it may still
    // refer to.
    void TearDown() override {
        sForm.Unload();
        test::Drain();
        gViewMode = ViewNormal;
        // The dialog opens on gSettingsPage, so page 1 is restored for the next test.
        gSettingsPage = 1;
        PlayFixture::TearDown();
    }
    static SForm& Open() {
        // Unloading and draining first makes the load-time reading of the globals and the stored
        // values happen again.
        sForm.Unload();
        test::Drain();
        SForm& d = *sForm;
        d.Show();
        return d;
    }
    static QString MySet(const char* name) { return GetMySetting(kSectionMySet, name); }
    // Names are sorted so that whole sections compare independently of storage order. A value with
    // an empty name shows as "=".
    static QStringList Dump(const char* section) {
        const QString key = QStringLiteral("Software\\") + section;
        QStringList names = RegistryStore::Default().ValueNames(RegHive::CurrentUser, key);
        names.sort();
        QStringList lines;
        for (const QString& n : names) lines << n + "=" + GetMySetting(section, n);
        return lines;
    }
    // An icon file the pickers accept: a 16 x 16 .ICO.
    QString IconFile(const QString& name) {
        const QString path = dir_.filePath(name);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // EXPECT is used rather than ASSERT because this helper returns a value. The ICO format
        // comes from Qt's image writer.
        EXPECT_TRUE(image.save(path, "ICO"));
        return path;
    }
};

TEST_F(SettingsDialog, OneApplyFromAKnownStateStoresExactlyThese) {
    // The menu layout has no controls in the dialog; the final Dump of MyDisc shows it surviving
    // Apply.
    SaveMySetting(kSectionMyDisc, "MenuExte", "DAT");
    SaveMySetting(kSectionMyDisc, "MenuPref", "AVSEQ");
    SaveMySetting(kSectionMyDisc, "MenuPath", "MPEGAV");
    SForm& d = Open();
    ASSERT_TRUE(d.TakeIconFile(IconFile("my.ico")));
    // Choice 2 is the custom icon taken just before; choice 1 is the default.
    d.ChooseIcon(2);
    d.Option12.SetValue(true);
    // Surrounding blanks are trimmed on Apply, and the box shows "欢迎" afterwards.
    d.Text11.SetText(QStringLiteral("  欢迎  "));
    d.Check11.SetValue(vbChecked);
    d.Option22.SetValue(true);
    d.Text21.SetText("450");
    // 351 is above the 250 to 350 range of the least width, so 300 is stored.
    d.Text22.SetText("351");
    d.Text23.SetText(QStringLiteral(" 我的视频 "));
    d.Check21.SetValue(vbChecked);
    // Entries are looked up by text, so the test does not depend on the combo's order.
    d.Combo31.SetListIndex(static_cast<int>(d.Combo31.items().indexOf("MP4")));
    d.Text32.SetText(" CLIP ");
    d.Text31.SetText("VIDEO/PART");
    // "0.4" is stored as SpeedRange=1, and gSpeedStep becomes 0.4.
    d.Combo32.SetListIndex(static_cast<int>(d.Combo32.items().indexOf("0.4")));
    d.Check31.SetValue(vbChecked);
    d.Check33.SetValue(vbChecked);
    d.Check35.SetValue(vbChecked);
    // Comm1 runs Apply and leaves the dialog loaded.
    d.Comm1.PerformClick();

    const QString icon = dir_.filePath("my.ico");
    // The whole MySet section is compared. Values the test did not set appear with their defaults,
    // and the time option gives TotalTimeFlag=M.
    EXPECT_EQ(Dump(kSectionMySet), (QStringList{
                                       "AutoPlaySaveFileFlag=Y",
                                       "DBVideoActzqFlag=Y",
                                       "FlashSelfModeFlag=N",
                                       "IcoFlag=Y",
                                       "ImageFlag=N",
                                       "MyIco=" + icon,
                                       "MyImage=",
                                       "OpenAltBSavePictureFlag=Y",
                                       "PlayCompactFlag=N",
                                       "SaveRecentFlag=Y",
                                       "SpeedRange=1",
                                       "TotalTimeFlag=M",
                                       "VideoCaptionInfo=我的视频",
                                       "VideoInitWidth=450",
                                       "VideoMinWidth=300",
                                       "VideoShowCtlBarFlag=Y",
                                       "VideoShowModeFlag=Y",
                                       "zqLabCaptionInfo=欢迎",
                                   }));
    // The blank-named value, the three file keys and the seeded menu keys make up the MyDisc key.
    EXPECT_EQ(Dump(kSectionMyDisc), (QStringList{"=", "FileExte=MP4", "FilePath=VIDEO/PART", "FilePref=CLIP",
                                                 "MenuExte=DAT", "MenuPath=MPEGAV", "MenuPref=AVSEQ"}))
        << "the menu layout is kept";
    // The boxes show what was stored, and the mirrors hold it.
    EXPECT_EQ(d.Text11.Text(), QStringLiteral("欢迎"));
    EXPECT_EQ(d.Text22.Text(), QStringLiteral("300"));
    EXPECT_EQ(d.Text32.Text(), QStringLiteral("CLIP"));
    EXPECT_EQ(gVideoInitWidth, 450);
    EXPECT_EQ(gVideoMinWidth, 300);
    EXPECT_FLOAT_EQ(gSpeedStep, 0.4f);
    EXPECT_EQ(gIconFlag, QStringLiteral("Y"));
    EXPECT_EQ(gAltGraphCapture, 1);
    EXPECT_TRUE(sForm.IsLoaded()) << "the dialog stays open";

    // A restart reads back what was applied.
    gVideoInitWidth = 0;
    gIdleInfoText.clear();
    gVideoShowMode.clear();
    LoadMySet();
    EXPECT_EQ(gVideoInitWidth, 450);
    EXPECT_EQ(gIdleInfoText, QStringLiteral("欢迎"));
    EXPECT_EQ(gVideoShowMode, QStringLiteral("Y"));
    EXPECT_EQ(gDiscMenuExt, QStringLiteral("DAT"));
}

// What one apply stores reaches the file in one write, never half of it.
TEST_F(SettingsDialog, AnApplyReachesTheFileInOneWrite) {
    SForm& d = Open();
    d.Text11.SetText(QStringLiteral("欢迎"));
    d.Text21.SetText("450");
    d.Combo31.SetListIndex(static_cast<int>(d.Combo31.items().indexOf("MP4")));
    d.Text32.SetText("CLIP");
    d.Text31.SetText("VIDEO");
    // Writes are counted from here on, so loading and showing the dialog are left out of the
    // count.
    test::DiskWrites writes;
    d.Comm1.PerformClick();
    EXPECT_EQ(writes.Count(), 1);
    // A second store on the same folder reads what reached the file, not the default store's
    // memory.
    RegistryStore file(RegistryStore::Default().Folder());
    const auto get = [&](const char* section, const char* name) {
        const auto v = file.GetValue(RegHive::CurrentUser, QString("Software\\") + section, name);
        // A missing value reads as an empty string.
        return v ? QString::fromUtf8(v->data) : QString();
    };
    EXPECT_EQ(get(kSectionMySet, "zqLabCaptionInfo"), QStringLiteral("欢迎"));
    EXPECT_EQ(get(kSectionMySet, "VideoInitWidth"), "450");
    EXPECT_EQ(get(kSectionMyDisc, "FilePref"), "CLIP");
}

TEST_F(SettingsDialog, AFailingStepEndsAloneTheStepsAfterItRunAndTheLogNamesIt) {
    SForm& d = Open();
    d.Option12.SetValue(true);
    d.Check11.SetValue(vbChecked);
    d.Option22.SetValue(true);
    d.Text21.SetText("450");
    d.Check21.SetValue(vbChecked);
    d.Combo31.SetListIndex(static_cast<int>(d.Combo31.items().indexOf("MP4")));
    d.Combo32.SetListIndex(static_cast<int>(d.Combo32.items().indexOf("0.1")));
    d.Check33.SetValue(vbChecked);
    d.Check35.SetValue(vbChecked);
    // The step list is a copy, so replacing a step's run changes only this vector and Apply(steps)
    // is the only call that sees it.
    std::vector<SForm::ApplyStep> steps = SForm::ApplySteps();
    ASSERT_EQ(steps.size(), 20u);
    ASSERT_STREQ(steps[2].name, "3 custom face picture");
    // The third step throws, and Apply must report it and go on with the rest.
    steps[2].run = [](SForm&) { throw std::runtime_error("picture store gone"); };

    test::LogCapture log("tolvanix.failure");
    test::ExpectedFailures failures;
    d.Apply(steps);
    ASSERT_EQ(failures.Count(), 1);
    // The failure text holds the method, the step name and its source location, followed by the
    // exception's message.
    EXPECT_TRUE(
        failures.Any({"SForm::Apply, 3 custom face picture (settings_apply.cpp:", ": picture store gone"}))
        << failures.Lines()[0].toStdString();
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].startsWith("SForm::Apply, 3 custom face picture (settings_apply.cpp:"))
        << log.Lines()[0].toStdString();

    // Steps 1, 2 and 4 to 18 stored their values.
    EXPECT_EQ(Dump(kSectionMySet), (QStringList{
                                       "AutoPlaySaveFileFlag=N",
                                       "DBVideoActzqFlag=Y",
                                       "FlashSelfModeFlag=N",
                                       "IcoFlag=N",
                                       "ImageFlag=N",
                                       "MyIco=",
                                       "MyImage=",
                                       "OpenAltBSavePictureFlag=Y",
                                       "PlayCompactFlag=N",
                                       "SaveRecentFlag=Y",
                                       "SpeedRange=-2",
                                       "TotalTimeFlag=M",
                                       "VideoCaptionInfo=" + LoadResString(kStrVideoCaption),
                                       "VideoInitWidth=450",
                                       "VideoMinWidth=300",
                                       "VideoShowCtlBarFlag=Y",
                                       "VideoShowModeFlag=Y",
                                       "zqLabCaptionInfo=" + LoadResString(kStrIdleInfo),
                                   }));
    // No prefix or folder was typed, so only the extension and the blank-named value are stored.
    EXPECT_EQ(Dump(kSectionMyDisc), (QStringList{"=", "FileExte=MP4"}));
    EXPECT_EQ(gAltGraphCapture, 1) << "step 18 took the box";
}

TEST_F(SettingsDialog, WidthsOutsideTheirRangesBecomeTheDefaults) {
    struct Row {
        const char* typed;
        const char* init;   // Text21 after Apply
        const char* least;  // Text22 after Apply
    };
    // The first width keeps 400 to 600 and the least width keeps 250 to 350; anything outside, and
    // an empty entry, falls back to 500 or 300. For example, "350" gives 500 and 350, and "601"
    // gives 500 and 300.
    const Row rows[] = {{"", "500", "300"},    {"399", "500", "300"}, {"400", "400", "300"},
                        {"600", "600", "300"}, {"601", "500", "300"}, {"249", "500", "300"},
                        {"250", "500", "250"}, {"350", "500", "350"}, {"351", "500", "300"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        SForm& d = Open();
        // Both boxes get the same text, so one row tests both ranges.
        d.Text21.SetText(r.typed);
        d.Text22.SetText(r.typed);
        d.Apply();
        EXPECT_EQ(d.Text21.Text(), r.init);
        EXPECT_EQ(MySet("VideoInitWidth"), r.init);
        EXPECT_EQ(gVideoInitWidth, QString(r.init).toInt());
        EXPECT_EQ(d.Text22.Text(), r.least);
        EXPECT_EQ(MySet("VideoMinWidth"), r.least);
        EXPECT_EQ(gVideoMinWidth, QString(r.least).toInt());
    }
}

TEST_F(SettingsDialog, TheSpeedEntryIsStoredFromItsText) {
    for (const char* step : {"0.1", "0.2", "0.3", "0.4", "0.5"}) {
        SCOPED_TRACE(step);
        SForm& d = Open();
        d.Combo32.SetListIndex(static_cast<int>(d.Combo32.items().indexOf(step)));
        d.Apply();
        EXPECT_EQ(MySet("SpeedRange"), SpeedRangeText(step));
        EXPECT_EQ(gSpeedStep, static_cast<float>(QString(step).toDouble()));
        sForm.Unload();
        test::Drain();
        // Reopening reads SpeedRange back into the combo's text.
        EXPECT_EQ(Open().Combo32.Text(), step) << "the next opening shows it";
    }
}

TEST_F(SettingsDialog, TheDiscLayoutIsValidatedAndWrittenInOneKey) {
    struct Row {
        const char* name;
        const char* ext;  // the Combo31 entry
        const char *prefix, *folder;
        QStringList stored;
        const char *prefixShown, *folderShown;
    };
    // A bad field is dropped from the store, its box and its mirror, while the valid field and the
    // extension are kept. The no-layout entry stores only the blank-named value.
    const Row rows[] = {
        {"no layout", kNoDiscLayout, "", "", {"="}, "", ""},
        {"valid", "MP4", "AB", "X/Y", {"=", "FileExte=MP4", "FilePath=X/Y", "FilePref=AB"}, "AB", "X/Y"},
        {"a backslash", "MP4", "AB", "X\\Y", {"=", "FileExte=MP4", "FilePref=AB"}, "AB", ""},
        {"a dotted prefix", "MP4", ".AB", "VIDEO", {"=", "FileExte=MP4", "FilePath=VIDEO"}, "", "VIDEO"},
        {"a bad folder", "DAT", "AVSEQ", "a:b", {"=", "FileExte=DAT", "FilePref=AVSEQ"}, "AVSEQ", ""},
        {"blanks only", "AVI", "   ", "  ", {"=", "FileExte=AVI"}, "", ""},
        {"too long", "AVI", "ABCDEFGHIJK", "文件夹文件夹文件夹文件夹文", {"=", "FileExte=AVI"}, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Stale never shows in the results, which proves that Apply rewrites the whole MyDisc key.
        SaveMySetting(kSectionMyDisc, "Stale", "x");
        SForm& d = Open();
        d.Combo31.SetListIndex(static_cast<int>(d.Combo31.items().indexOf(r.ext)));
        d.Text32.SetText(r.prefix);
        d.Text31.SetText(r.folder);
        d.Apply();
        EXPECT_EQ(Dump(kSectionMyDisc), r.stored);
        EXPECT_EQ(d.Text32.Text(), r.prefixShown);
        EXPECT_EQ(d.Text31.Text(), r.folderShown);
        // The no-layout entry leaves the extension mirror empty rather than holding the entry's
        // text.
        EXPECT_EQ(gDiscFileExt, QString(r.ext) == kNoDiscLayout ? QString() : QString(r.ext));
        EXPECT_EQ(gDiscFilePrefix, r.prefixShown);
        EXPECT_EQ(gDiscFileDir, r.folderShown);
    }
}

// A stored extension that start-up takes but that names no entry: the
// combo shows none, and an apply keeps the layout in effect.
TEST_F(SettingsDialog, ALayoutWhoseExtensionNamesNoEntrySurvivesAnApply) {
    // The mirrors are set as start-up would set them; "P3" names no combo entry, so ListIndex is
    // -1.
    gDiscFileExt = "P3";
    gDiscFilePrefix = "AB";
    gDiscFileDir = "VIDEO";
    SForm& d = Open();
    EXPECT_EQ(d.Combo31.ListIndex(), -1);
    d.Apply();
    EXPECT_EQ(Dump(kSectionMyDisc), (QStringList{"=", "FileExte=P3", "FilePath=VIDEO", "FilePref=AB"}));
    EXPECT_EQ(gDiscFileExt, QStringLiteral("P3"));
    EXPECT_EQ(gDiscFilePrefix, QStringLiteral("AB"));
    EXPECT_EQ(gDiscFileDir, QStringLiteral("VIDEO"));
    // Choosing an entry then applies that one.
    d.Combo31.SetListIndex(static_cast<int>(d.Combo31.items().indexOf("MP4")));
    d.Apply();
    EXPECT_EQ(gDiscFileExt, QStringLiteral("MP4"));
    // The fixture does not reset these mirrors, so the test clears them itself.
    gDiscFileExt.clear();
    gDiscFilePrefix.clear();
    gDiscFileDir.clear();
}

// The dialog opens with the media back at normal speed.
TEST_F(SettingsDialog, TheDialogOpensWithTheMediaAtNormalSpeed) {
    // Each command moves gSpeed away from 1 before the dialog opens.
    const std::pair<const char*, void (*)()> rows[] = {{"faster", SetSpeedK1}, {"slower", SetSpeedM1}};
    for (const auto& [name, command] : rows) {
        SCOPED_TRACE(name);
        OpenMediaFile(File("speed.mp4", 60.0));
        // Only a seekable open has a rate to change.
        ASSERT_EQ(gOpenMode, OpenSeekable);
        command();
        ASSERT_NE(gSpeed, 1.0f);
        (void)Open();
        EXPECT_FLOAT_EQ(gSpeed, 1.0f);
        auto rate = gMediaPosition->Rate();
        ASSERT_TRUE(rate);
        // Opening the dialog resets both gSpeed and the graph's rate to the engine's normal rate.
        EXPECT_DOUBLE_EQ(*rate, EngineRate()) << "the graph plays at its normal rate";
        sForm.Unload();
        // The media is closed after the dialog is unloaded, and drained before the next row.
        CloseMediaAndVideo(CloseIdle);
        test::Drain();
    }
}

TEST_F(SettingsDialog, TheBlankEntryEmptiesAndDisablesTheLayoutBoxes) {
    gDiscFileExt = "MP4";
    gDiscFilePrefix = "AB";
    SForm& d = Open();
    EXPECT_EQ(d.Combo31.Text(), QStringLiteral("MP4"));
    EXPECT_EQ(d.Text32.Text(), QStringLiteral("AB"));
    EXPECT_TRUE(d.Text32.Enabled());
    // The last entry empties the prefix box and disables both layout boxes; choosing entry 0
    // enables them again.
    d.Combo31.SetListIndex(d.Combo31.ListCount() - 1);
    EXPECT_EQ(d.Text32.Text(), QString());
    EXPECT_FALSE(d.Text32.Enabled());
    EXPECT_FALSE(d.Text31.Enabled());
    d.Combo31.SetListIndex(0);
    EXPECT_TRUE(d.Text32.Enabled());
    gDiscFileExt.clear();
    gDiscFilePrefix.clear();
}

TEST_F(SettingsDialog, AChosenIconFileDeletedBeforeApplyIsForgotten) {
    const QString icon = IconFile("gone.ico");
    SForm& d = Open();
    ASSERT_TRUE(d.TakeIconFile(icon));
    d.ChooseIcon(2);
    ASSERT_TRUE(QFile::remove(icon));
    // Apply finds the file gone, forgets the path and falls back to choice 1. The default icon
    // then goes to the main form.
    d.Apply();
    EXPECT_EQ(MySet("MyIco"), QString());
    EXPECT_EQ(MySet("IcoFlag"), QStringLiteral("N"));
    EXPECT_EQ(d.IcoChoice, 1);
    EXPECT_EQ(d.Lab12.BackColor(), platform::forms::RGB(255, 0, 0)) << "the default choice turns red";
    EXPECT_TRUE(d.Image12.GetPicture().Image().isNull());
    // Icons are compared as 32-pixel renders, not as objects.
    EXPECT_EQ(kForm->Icon().pixmap(32).toImage(), AppIcon(kIconMain).pixmap(32).toImage());
}

TEST_F(SettingsDialog, ACustomIconKeptWithTheDefaultChosen) {
    const QString icon = IconFile("kept.ico");
    SForm& d = Open();
    ASSERT_TRUE(d.TakeIconFile(icon));
    // The custom file stays stored although the default is chosen, so it shows again at the next
    // load.
    d.ChooseIcon(1);
    d.Apply();
    EXPECT_EQ(MySet("MyIco"), icon);
    EXPECT_EQ(MySet("IcoFlag"), QStringLiteral("N"));
    sForm.Unload();
    test::Drain();
    SForm& again = Open();
    EXPECT_FALSE(again.Image12.GetPicture().Image().isNull()) << "the custom icon shows";
    EXPECT_EQ(again.Lab12.BackColor(), platform::forms::RGB(255, 0, 0));
}

TEST_F(SettingsDialog, APickedFileThatIsNoIconChangesNothing) {
    const QString bad = dir_.filePath("corrupt.ico");
    test::Put(bad, "not an icon");
    SForm& d = Open();
    // A file Qt cannot read as an icon is refused, and the chosen path and the preview stay empty.
    EXPECT_FALSE(d.TakeIconFile(bad));
    EXPECT_TRUE(d.ChosenIcoPath.isEmpty());
    EXPECT_TRUE(d.Image12.GetPicture().Image().isNull());
}

TEST_F(SettingsDialog, TheIdleTextShowsAtOnceOnlyWithNothingOpen) {
    SForm& d = Open();
    // Blank text falls back to the string resource, and the idle line shows it at once.
    d.Text11.SetText("   ");
    d.Apply();
    EXPECT_EQ(gIdleInfoText, LoadResString(kStrIdleInfo));
    EXPECT_EQ(Info(), gIdleInfoText);
    d.Text11.SetText(QStringLiteral("空闲"));
    d.Apply();
    EXPECT_EQ(Info(), QStringLiteral("空闲"));

    // While media is open, Apply stores the new idle text but leaves the shown line as it is.
    OpenMediaFile(File("a.mp4", 60.0));
    const QString playing = Info();
    SForm& again = Open();
    again.Text11.SetText(QStringLiteral("别的"));
    again.Apply();
    EXPECT_EQ(Info(), playing);
    EXPECT_EQ(gIdleInfoText, QStringLiteral("别的"));
}

TEST_F(SettingsDialog, TheTimeFormChangesBothTipsAtOnce) {
    SForm& d = Open();
    d.Option12.SetValue(true);
    d.Apply();
    // Both the main form and the video window get the tip that matches the chosen time form.
    EXPECT_EQ(kForm->LabPlayTime.ToolTipText(), QStringLiteral("剩余时间"));
    EXPECT_EQ(vForm->LabPlayTime.ToolTipText(), QStringLiteral("剩余时间"));
    EXPECT_EQ(gTotalTimeFlag, QStringLiteral("M"));
    // A double-click on Lab17 changes the time choice, and the next Apply turns both tips back to
    // the total time.
    d.Lab17.onDblClick();
    d.Apply();
    EXPECT_EQ(kForm->LabPlayTime.ToolTipText(), QStringLiteral("总时间"));
    EXPECT_EQ(vForm->LabPlayTime.ToolTipText(), QStringLiteral("总时间"));
}

TEST_F(SettingsDialog, TheFrameModeByTheVideoWindowsState) {
    struct Row {
        const char* name;
        bool open, fullScreen, minimised, hidden;
        const char* mode;    // gVideoShowMode after Apply
        const char* stored;  // "VideoShowModeFlag"
        bool optionShown;    // Option22 on afterwards
    };
    // Full screen and a hidden window refuse the choice: the mirror ends as "N", nothing is
    // stored, and Option22 is cleared again. A minimised window is restored first and the choice
    // is then taken.
    const Row rows[] = {
        {"not shown", false, false, false, false, "Y", "Y", true},
        {"shown", true, false, false, false, "Y", "Y", true},
        {"shown minimised", true, false, true, false, "Y", "Y", true},
        {"full screen", true, true, false, false, "N", "", false},
        {"shown but hidden", true, false, false, true, "N", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Deleting the flag makes the empty result show that nothing was written.
        RegistryStore::Default().DeleteValue(RegHive::CurrentUser, "Software\\Tolvanix\\MySet",
                                             "VideoShowModeFlag");
        gVideoShowMode = kShowNormal;
        gVideoHide = r.hidden ? 1 : 0;
        if (r.open) {
            OpenMediaFile(File("v.mp4", 60.0));
            ASSERT_EQ(gVideoShown, 1);
            if (r.fullScreen) ToggleFullScreen();
            if (r.minimised) vForm->SetWindowState(platform::forms::vbMinimized);
        }
        SForm& d = Open();
        d.Option22.SetValue(true);
        d.Apply();
        EXPECT_EQ(gVideoShowMode, r.mode);
        EXPECT_EQ(MySet("VideoShowModeFlag"), r.stored);
        EXPECT_EQ(d.Option22.Value(), r.optionShown);
        if (r.minimised) {
            EXPECT_NE(vForm->WindowState(), platform::forms::vbMinimized) << "restored first";
        }
        if (r.fullScreen) {
            EXPECT_FALSE(d.Text23.Enabled());
        }
        sForm.Unload();
        // Full screen is left only if it is still on, so that the next row does not start in it.
        if (r.fullScreen && gFullScreen == 1) ToggleFullScreen();
        CloseMediaAndVideo(CloseIdle);
        test::Drain();
    }
    gVideoHide = 1;
}

// How many times Apply opens the media again, by what is open and which
// capture boxes changed.
TEST_F(SettingsDialog, TheMediaOpensAgainWhenACaptureOptionChanges) {
    struct Row {
        const char* name;
        bool video;         // a file with a picture (the video window is shown)
        bool preview;       // the segment preview runs
        bool alt, grabber;  // the boxes after the user's change (both start cleared)
        int graphs;         // graphs made by Apply: each open makes two (the engine's check and the
                            // graph itself), and one more with Alt+B on
    };
    // Each open makes two graphs and Alt+B adds one more: "Alt+B on" gives 3 and "grabber on"
    // gives 2. Without a picture or during the segment preview there is no open; in the segment
    // preview the Alt+B box also goes back to its applied value.
    const Row rows[] = {
        {"nothing changed", true, false, false, false, 0},   {"Alt+B on", true, false, true, false, 3},
        {"grabber on", true, false, false, true, 2},         {"no picture", false, false, true, false, 0},
        {"the segment preview", true, true, true, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        gAltGraphCapture = 0;
        gGrabberCapture = 0;
        platform::SimulatedFile file;
        file.hasVideo = r.video;
        OpenMediaFile(File("c.mp4", 60.0, file));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        if (r.preview) gViewMode = ViewSegments;
        SForm& d = Open();
        d.Check35.SetValue(r.alt ? vbChecked : vbUnchecked);
        // Check36 is enabled by hand before its value is set.
        d.Check36.SetEnabled(true);
        d.Check36.SetValue(r.grabber ? vbChecked : vbUnchecked);
        // The count starts after Open(), so only the graphs made by Apply count.
        const int before = media_->GraphsMade();
        d.Apply();
        EXPECT_EQ(media_->GraphsMade() - before, r.graphs);
        if (r.preview) {
            EXPECT_EQ(d.Check35.Value(), vbUnchecked) << "back to the applied value";
            EXPECT_EQ(gAltGraphCapture, 0);
        }
        sForm.Unload();
        gViewMode = ViewNormal;
        CloseMediaAndVideo(CloseIdle);
        test::Drain();
    }
    gAltGraphCapture = 0;
    gGrabberCapture = 0;
}

TEST_F(SettingsDialog, BothCaptureBoxesChangedOpenTheFileTwice) {
    gAltGraphCapture = 1;
    OpenMediaFile(File("both.mp4", 60.0));
    ASSERT_EQ(gVideoShown, 1);
    SForm& d = Open();
    ASSERT_EQ(d.Check35.Value(), vbChecked);
    d.Check35.SetValue(vbUnchecked);
    d.Check36.SetEnabled(true);
    d.Check36.SetValue(vbChecked);
    const int before = media_->GraphsMade();
    d.Apply();
    // Turning Alt+B off and the grabber on takes two steps, each with one open of two graphs,
    // which gives 4.
    EXPECT_EQ(media_->GraphsMade() - before, 4)
        << "one open in each step (two graphs each), neither with Alt+B";
    EXPECT_EQ(gAltGraphCapture, 0);
    EXPECT_EQ(gGrabberCapture, 1);
    EXPECT_EQ(gPlayState, PlayPlaying) << "playing again from the part start";
    gGrabberCapture = 0;
}

// The scripted Flash control under the settings dialog.
class SettingsDialogFlash : public SettingsDialog {
  protected:
    // The scripted factory is in place before the play fixture's set-up, so every Flash control
    // comes from movies_.
    void SetUp() override {
        movies_ = platform::ScriptedMovies::Create();
        flashTwin_.emplace(movies_->Factory());
        SettingsDialog::SetUp();
        gFlashSelfMode = 0;
    }
    // The Flash form is unloaded and drained before the factory is dropped, so no control outlives
    // it.
    void TearDown() override {
        SettingsDialog::TearDown();
        fForm.Unload();
        test::Drain();
        flashTwin_.reset();
        gFlashSelfMode = 0;
    }
    std::shared_ptr<platform::ScriptedMovies> movies_;
    // The optional lets the factory be built from movies_ in SetUp and released in TearDown.
    std::optional<platform::ScopedFlashControlFactory> flashTwin_;
};

// A changed stand-alone choice opens the shown movie again under it; the
// choice is stored in every case.
TEST_F(SettingsDialogFlash, TheMovieOpensAgainWhenItsModeChanges) {
    struct Row {
        const char* name;
        bool change;  // the box ticked
        bool shown;   // the video window shows the movie
        int opened;   // controls made by Apply
    };
    // Only a changed choice with the movie shown makes a new control, whose first call loads the
    // same path. The stored flag follows the box in every row.
    const Row rows[] = {{"changed, shown", true, true, 1},
                        {"unchanged", false, true, 0},
                        {"changed, not shown", true, false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        gFlashSelfMode = 0;
        const QString path = test::MakeFile(dir_.path(), QStringLiteral("m.swf"));
        movies_->AddMovie(path, {});
        OpenMediaByKind(path);
        ASSERT_EQ(gMediaKind, MediaFlash);
        ASSERT_GT(gOpenMode, OpenNone);
        ASSERT_EQ(gVideoShown, 1);
        // Clearing gVideoShown is enough to count as not shown. It is set back before closing.
        if (!r.shown) gVideoShown = 0;
        SForm& d = Open();
        d.Check34.SetValue(r.change ? vbChecked : vbUnchecked);
        const int before = movies_->ControlsMade();
        d.Apply();
        EXPECT_EQ(movies_->ControlsMade() - before, r.opened);
        EXPECT_EQ(gFlashSelfMode, r.change ? 1 : 0);
        EXPECT_EQ(MySet("FlashSelfModeFlag"), r.change ? "Y" : "N");
        if (r.opened > 0) {
            ASSERT_FALSE(movies_->LiveControls().empty());
            const QStringList calls = movies_->LiveControls().back()->Calls();
            EXPECT_TRUE(!calls.isEmpty() && calls.first() == "SetMovie " + path)
                << calls.join(", ").toStdString();
            EXPECT_EQ(gMediaKind, MediaFlash);
            EXPECT_EQ(gMediaPath, path);
        }
        sForm.Unload();
        gVideoShown = 1;
        CloseMediaAndVideo(CloseIdle);
        fForm.Unload();
        test::Drain();
    }
}

TEST_F(SettingsDialog, TheLoadFollowsTheProgramsValuesAndEnablingRules) {
    gSettingsPage = 3;
    // With nothing shown, the minimal mode ticks Option23 and both modes stay changeable.
    gVideoShowMode = kShowMinimal;
    gAltGraphCapture = 1;
    gGrabberCapture = 1;
    SForm& d = Open();
    EXPECT_FALSE(d.PicBack1.Visible());
    EXPECT_TRUE(d.PicBack3.Visible()) << "the page used last";
    EXPECT_TRUE(d.Option23.Value());
    EXPECT_TRUE(d.Option21.Enabled()) << "nothing shown: the modes may change";
    EXPECT_TRUE(d.Text23.Enabled());
    EXPECT_EQ(d.Check35.Value(), vbChecked);
    // When both capture flags are set, the load leaves Check36 unticked.
    EXPECT_EQ(d.Check36.Value(), vbUnchecked) << "Alt+B wins";
    EXPECT_EQ(d.Combo31.Text(), QString::fromLatin1(kNoDiscLayout));
    EXPECT_FALSE(d.Text31.Enabled());
    // The combo has 17 entries, and the no-layout entry is chosen when no extension is stored.
    EXPECT_EQ(d.Combo31.ListCount(), 17);
    EXPECT_EQ(d.Combo32.Text(), QStringLiteral("0.3"));
    d.Lab02.onClick();
    EXPECT_EQ(gSettingsPage, 2);
    EXPECT_TRUE(d.PicBack2.Visible());
    d.Check36.SetEnabled(true);
    d.Check36.SetValue(vbChecked);
    // Ticking Check36 is refused while Check35 is ticked, and allowed once Check35 is cleared.
    EXPECT_EQ(d.Check36.Value(), vbUnchecked) << "taken back while Alt+B is ticked";
    d.Check35.SetValue(vbUnchecked);
    d.Check36.SetValue(vbChecked);
    EXPECT_EQ(d.Check36.Value(), vbChecked);
    gAltGraphCapture = 0;
    gGrabberCapture = 0;
    gVideoShowMode = kShowNormal;
}

TEST_F(SettingsDialog, TheWidthBoxesTakeThreeTypedDigitsAndNoPaste) {
    SForm& d = Open();
    d.ShowPage(2);
    QLineEdit* line = d.Text21.line();
    d.Text21.SetText(QString());
    // Letters and dots are refused and three digits is the most: "4", "5" and "0" are kept, and
    // "6" finds the box full.
    for (const char c : QByteArray("4a5.06"))
        test::Key(line, Qt::Key_A, Qt::NoModifier, QString(QLatin1Char(c)));
    EXPECT_EQ(d.Text21.Text(), QStringLiteral("450"));
    test::Key(line, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(d.Text21.Text(), QStringLiteral("45"));
    QGuiApplication::clipboard()->setText("9");
    // Ctrl+V is refused in the width box, so the clipboard's "9" is not pasted into it.
    test::Key(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(d.Text21.Text(), QStringLiteral("45"));
    // The text boxes of the captions take pastes.
    d.Text23.SetText(QString());
    // The caption boxes accept a paste, and the "9" left on the clipboard proves it.
    d.Text23.line()->paste();
    EXPECT_EQ(d.Text23.Text(), QStringLiteral("9"));
}

TEST_F(SettingsDialog, CancelStoresNothing) {
    SForm& d = Open();
    d.Text21.SetText("450");
    d.Option12.SetValue(true);
    // Escape closes the dialog without running Apply.
    test::Key(d.widget(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(sForm.IsLoaded());
    EXPECT_EQ(MySet("VideoInitWidth"), QString());
    // The mirror keeps its default of 500, and the next opening shows 500.
    EXPECT_EQ(gVideoInitWidth, 500);
    EXPECT_EQ(Open().Text21.Text(), QStringLiteral("500"));
}

}  // namespace
}  // namespace tolvanix
