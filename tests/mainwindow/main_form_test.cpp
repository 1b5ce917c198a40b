// The main window's life cycle: its load sequence, its defaults and applied
// settings, the recent list, placement, shapes, drops, the hand-over's
// server end and its close sequence.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "core/component_readiness.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/sound_control.h"
#include "core/startup.h"
#include "core/string_table.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/window_procs.h"
#include "platform/ipc/ipc.h"
#include "platform/registry/registry_store.h"
#include "platform/text/val.h"
#include "platform/win/win.h"
#include "support/disk_writes.h"
#include "support/forms.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using platform::RegistryStore;

class MainForm : public ::testing::Test {
  protected:
    void SetUp() override {
        test::UnloadForms();
        RegistryStore::Default().DeleteKey(RegHive::CurrentUser, "Software\\Tolvanix");
        gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
        SetCommand({});
    }
    void TearDown() override { test::UnloadForms(); }

    static void Store(const char* section, const QString& name, const QString& value) {
        ASSERT_TRUE(SaveMySetting(section, name, value));
    }
    QString MakeFile(const QString& name) { return test::MakeFile(dir_.path(), name); }
    QTemporaryDir dir_;
};

TEST_F(MainForm, LoadBringsUpTheStrip) {
    KForm& form = *kForm;
    EXPECT_TRUE(form.IsLoaded());
    EXPECT_EQ(form.Width(), 5520);
    EXPECT_EQ(form.Height(), 600);
    EXPECT_EQ(form.BorderStyle(), platform::forms::vbBSNone);
    EXPECT_TRUE(form.KeyPreview());
    // Subclassed, in front of the procedures the windows had.
    EXPECT_EQ(platform::GetWindowProc(form.hWnd()), platform::WndProcIdOf(MainWndProc));
    EXPECT_EQ(platform::GetWindowProc(form.PicPlayFace.hWnd()), platform::WndProcIdOf(FaceWndProc));
    EXPECT_EQ(platform::GetWindowProc(form.PicPlayList.hWnd()), platform::WndProcIdOf(ListWndProc));
    EXPECT_NE(gMainOldWndProc, 0);
    EXPECT_NE(gFaceOldWndProc, 0);
    EXPECT_NE(gListOldWndProc, 0);
    EXPECT_TRUE(platform::AcceptsFiles(form.PicPlayFace.hWnd()));
    EXPECT_TRUE(platform::AcceptsFiles(form.PicPlayList.hWnd()));
    // Serving hand-overs from the moment it is loaded.
    EXPECT_EQ(form.LinkTopic(), "FormDDE");
    // Settings loaded and applied, nothing open.
    EXPECT_EQ(form.LabPlayInfo.Caption(), LoadResString(kStrIdleInfo));
    EXPECT_EQ(form.LabPlayTime.ToolTipText(), "总时间");
    EXPECT_EQ(gMediaPatterns, kBuiltInPatterns);
    EXPECT_EQ(gMediaKind, MediaNone);
    EXPECT_EQ(gViewMode, ViewNormal);
    EXPECT_EQ(gLastOpenDir, gAppDir);
    EXPECT_EQ(GetMySetting(kSectionMySet, "IcoFlag"), "N");
    EXPECT_FALSE(GetMySetting(kSectionMain, "zqLeft").isEmpty());
}

TEST_F(MainForm, DefaultsOfTheSharedState) {
    KForm& form = *kForm;
    // Scribble over everything, then set the defaults again.
    gBarWidth = gVideoBarWidth = 1;
    gVideoCloseStops = gListPanelShown = gListRows = 9;
    gDialogWnd = gCommonDialogWnd = 7;
    gBarDragging = gListTracking = kTrue;
    gInfoScrollStep = gOpenDialogKind = gSettingsPage = 5;
    gVolumeStep = 2;
    gChannelMode = ChannelModeLeft;
    gMuted = 1;
    gDefaultPatterns = "*.X";
    InitPlayerDefaults();
    const std::pair<const char*, std::int64_t> expected[] = {
        {"gBarWidth", 3000},     {"gVideoBarWidth", 3000}, {"gVideoCloseStops", 1},
        {"gListPanelShown", 0},  {"gListRows", 6},         {"gDialogWnd", 0},
        {"gCommonDialogWnd", 0}, {"gBarDragging", kFalse}, {"gListTracking", kFalse},
        {"gInfoScrollStep", 15}, {"gOpenDialogKind", 0},   {"gSettingsPage", 1},
        {"gVolumeStep", 6},      {"gChannelMode", 3},      {"gMuted", 0},
    };
    const std::int64_t actual[] = {
        gBarWidth,       gVideoBarWidth,   gVideoCloseStops, gListPanelShown, gListRows,
        gDialogWnd,      gCommonDialogWnd, gBarDragging,     gListTracking,   gInfoScrollStep,
        gOpenDialogKind, gSettingsPage,    gVolumeStep,      gChannelMode,    gMuted};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(actual[i], expected[i].second) << expected[i].first;
    EXPECT_EQ(gDefaultPatterns, kBuiltInPatterns);
    EXPECT_EQ(form.LabVolume.Height(), 108);
    EXPECT_EQ(form.LabVolume.Top(), 72);
    EXPECT_EQ(GetListRowsByLangDll(), 6);
}

TEST_F(MainForm, ApplyMySetFollowsTheSettings) {
    KForm& form = *kForm;
    const platform::forms::Picture custom(QImage(8, 8, QImage::Format_RGB32), "bmp");
    form.ImagekFormMyPic.SetPicture(custom);
    struct Case {
        const char* imageFlag;
        const char* totalTime;
        const char* custom;
        bool customLogo;  // the face shows the custom picture
        const char* tip;
        const char* patterns;
    };
    const QByteArray builtIn = kBuiltInPatterns;
    const Case cases[] = {
        {"Y", "N", "", true, "总时间", ""},
        {"N", "M", "*.OGG", false, "剩余时间", ";*.OGG"},
        {"N", "X", "*.OGG;*.APE", false, "剩余时间", ";*.OGG;*.APE"},
    };
    for (const Case& c : cases) {
        gImageFlag = c.imageFlag;
        gTotalTimeFlag = c.totalTime;
        gCustomPatterns = c.custom;
        gIdleInfoText = QString("idle ") + c.imageFlag;
        ApplyMySet();
        EXPECT_EQ(form.ImagekForm.GetPicture().Handle() == custom.Handle(), c.customLogo) << c.imageFlag;
        EXPECT_EQ(form.LabPlayTime.ToolTipText(), c.tip) << c.totalTime;
        EXPECT_EQ(gMediaPatterns, builtIn + c.patterns) << c.custom;
        EXPECT_EQ(form.LabPlayInfo.Caption(), gIdleInfoText);
    }
    // A flag that is neither "Y" nor "N" leaves the logo as it is.
    const std::int32_t before = form.ImagekForm.GetPicture().Handle();
    gImageFlag = "?";
    ApplyMySet();
    EXPECT_EQ(form.ImagekForm.GetPicture().Handle(), before);

    // The window's icon: the custom one (a solid colour), the built-in one
    // (round, so its corner is clear), or left as it is.
    QImage solid(16, 16, QImage::Format_RGB32);
    solid.fill(QColor(10, 200, 30));
    form.ImagekFormMyICO.SetPicture(platform::forms::Picture(solid, "ico"));
    const auto corner = [&] { return form.Icon().pixmap(16, 16).toImage().pixelColor(0, 0); };
    gIconFlag = "Y";
    ApplyMySet();
    EXPECT_EQ(corner(), QColor(10, 200, 30));
    gIconFlag = "?";
    ApplyMySet();
    EXPECT_EQ(corner(), QColor(10, 200, 30));
    gIconFlag = "N";
    ApplyMySet();
    EXPECT_EQ(corner().alpha(), 0);
}

TEST_F(MainForm, RecentFilesLoadWhatStillPasses) {
    const QString a = MakeFile("a 一.mp4");
    const QString c = MakeFile("c.MKV");
    const QString ifo = MakeFile("VIDEO_TS.IFO");
    const QString txt = MakeFile("notes.txt");
    const QString late = MakeFile("late.mp3");
    const QString upper = dir_.path() + "/A 一.mp4";  // another file on Linux
    QFile::copy(a, upper);
    Store(kSectionMyFile, "A", a);
    Store(kSectionMyFile, "C", c);            // "B" missing: no end
    Store(kSectionMyFile, "D", a);            // the same path again
    Store(kSectionMyFile, "E", upper);        // differs in case only: kept
    Store(kSectionMyFile, "F", ifo);          // the DVD entry is not a recent file
    Store(kSectionMyFile, "G", txt);          // not playable
    Store(kSectionMyFile, "H", dir_.path());  // a folder
    Store(kSectionMyFile, "I", "c.MKV");      // relative
    Store(kSectionMyFile, "J", dir_.path() + "/gone.mp4");
    Store(kSectionMyFile, "P", late);  // the 16th is never read
    kForm.Get();
    EXPECT_EQ(kForm->ListMyRecentFile.items(), (QStringList{a, c, upper}));
    EXPECT_EQ(gLastOpenDir, dir_.path() + "/");
}

TEST_F(MainForm, PlacementKeepsAPositionOnTheScreen) {
    KForm& form = *kForm;
    const double w = platform::GetSystemMetrics(platform::SM_CXSCREEN);
    const double h = platform::GetSystemMetrics(platform::SM_CYSCREEN);
    const float fallbackLeft = static_cast<float>((w - 236) * 15 / 2);
    const float fallbackTop = static_cast<float>((h - 29) * 15 / 2);
    const QString lastLeft = QString::number(static_cast<int>(w - 227) * 15);  // lx = W - 227: inside
    const QString pastLeft = QString::number(static_cast<int>(w - 226) * 15);  // lx = W - 226: outside
    struct Case {
        QString left, top;
        float expectLeft, expectTop;
    };
    const Case cases[] = {
        {"", "", 0, 0},
        {"1500", "742.5", 1500, 742.5f},
        {"-135", "-135", -135, -135},  // lx = ty = -9: still on the screen
        {"-149", "0", -149, 0},        // rounds to -149, -149 / 15 truncates to -9
        {"-150", "0", fallbackLeft, fallbackTop},
        {"-32000", "-32000", fallbackLeft, fallbackTop},  // stored while minimized
        {lastLeft, "0", static_cast<float>(lastLeft.toInt()), 0},
        {pastLeft, "0", fallbackLeft, fallbackTop},
        {"left", "&H10", 0, 16},
    };
    // Then the main window's procedure keeps the window 10 pixels inside the
    // screen's left, top and right edges and above the work area's bottom.
    const platform::Rect work = platform::GetWorkArea();
    const auto limitX = [&](float twips) {
        return std::min(std::max(twips, 150.0f), static_cast<float>((w - 378) * 15));
    };
    const auto limitY = [&](float twips) {
        return std::min(std::max(twips, 150.0f), static_cast<float>((work.bottom - 40) * 15));
    };
    for (const Case& c : cases) {
        Store(kSectionMain, "zqLeft", c.left);
        Store(kSectionMain, "zqTop", c.top);
        PlaceMainWindow();
        EXPECT_EQ(form.Left(), limitX(c.expectLeft)) << c.left.toStdString();
        EXPECT_EQ(form.Top(), limitY(c.expectTop)) << c.top.toStdString();
        // Written back at once as plain decimal twips.
        EXPECT_EQ(platform::Val(GetMySetting(kSectionMain, "zqLeft")), limitX(c.expectLeft))
            << c.left.toStdString();
        EXPECT_EQ(platform::Val(GetMySetting(kSectionMain, "zqTop")), limitY(c.expectTop))
            << c.top.toStdString();
    }
}

TEST_F(MainForm, TopmostOnlyForTrue) {
    KForm& form = *kForm;
    const std::pair<std::int16_t, bool> cases[] = {{kTrue, true}, {1, false}, {kTrue, true}, {0, false}};
    for (const auto& [flag, topmost] : cases) {
        const float left = form.Left();
        SetFormTopmost(form, flag);
        EXPECT_EQ(platform::IsTopmost(form.hWnd()), topmost) << flag;
        EXPECT_TRUE(form.Visible()) << "shown as well";
        EXPECT_EQ(form.Left(), left) << "not moved";
    }
}

TEST_F(MainForm, ClosingTheMainWindowEndsTheProgram) {
    kForm->Show();
    QTimer::singleShot(0, [] { ExitPlayer(); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });  // a guard, not a pace
    EXPECT_EQ(RunEventLoop(), 0);
    EXPECT_FALSE(kForm.IsLoaded());
    // Unloading outside the loop ends nothing: later loops still run.
    kForm->Show();
    ExitPlayer();
    QEventLoop later;
    QTimer::singleShot(0, &later, [&] { later.exit(7); });
    EXPECT_EQ(later.exec(), 7);
}

TEST_F(MainForm, TheTwoShapes) {
    KForm& form = *kForm;
    SetFullRegion();
    EXPECT_EQ(form.Height(), 2430);
    SetCompactRegion();
    EXPECT_EQ(form.Height(), 600);
}

TEST_F(MainForm, DropsOnTheFaceOpenTheFirstPlayableFile) {
    KForm& form = *kForm;
    const QString clip = MakeFile("片 1.mp4");
    const QString ifo = MakeFile("VIDEO_TS.IFO");
    const QString txt = MakeFile("a.txt");
    struct Case {
        QStringList files;
        QString caption;  // "" : the line keeps the idle text
    };
    // What shows is the open's answer: the one-byte file fails in the
    // engine, and the DVD folder lacks its VIDEO_TS.VOB.
    const Case cases[] = {
        {{clip, txt}, "无法播放 片 1.mp4"},
        {{ifo}, "无法播放 VIDEO_TS.IFO"},  // the DVD entry opens from a drop
        {{txt, clip}, ""},                 // only the first file counts
        {{dir_.path() + "/gone.mp4"}, ""},
        {{dir_.path()}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        form.LabPlayInfo.SetCaption(gIdleInfoText);
        form.LabPlayInfo.SetLeft(-300);
        const platform::Hdrop drop = platform::MakeDrop(c.files);
        platform::SendMessage(form.PicPlayFace.hWnd(), platform::WM_DROPFILES, drop, 0);
        EXPECT_EQ(form.LabPlayInfo.Caption(), c.caption.isEmpty() ? gIdleInfoText : c.caption)
            << c.files.join(',').toStdString();
        EXPECT_EQ(form.LabPlayInfo.Left(), c.caption.isEmpty() ? -300 : 0);
        EXPECT_EQ(platform::OpenDropCount(), 0) << "every drop is finished";
    }
}

// Runs fn in a child process while this one serves its event loop until
// the main window's hand-over source has answered; returns the exit status.
int FromSecondProcess(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fn());
    int status = -1;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (::waitpid(pid, &status, WNOHANG) == pid) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a guard, not a pace
    loop.exec();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MainForm, HandOverFromASecondProcess) {
    KForm& form = *kForm;
    const QString clip = MakeFile("handed over.mkv");
    struct Case {
        QString command;
        bool accepted;
        QString caption;
    };
    const Case cases[] = {
        {clip, true, "无法播放 handed over.mkv"},  // opened: a one-byte file does not play
        {dir_.path() + "/gone.mp4", true, ""},     // acknowledged, changes nothing
        {"handed over.mkv", false, ""},            // relative: refused by the source
    };
    for (const Case& c : cases) {
        form.LabPlayInfo.SetCaption(gIdleInfoText);
        const int status = FromSecondProcess([&] { return SendDDECommand(c.command) ? 0 : 1; });
        EXPECT_EQ(status, c.accepted ? 0 : 1) << c.command.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.LabPlayInfo.Caption(), c.caption.isEmpty() ? gIdleInfoText : c.caption)
            << c.command.toStdString();
    }
}

TEST_F(MainForm, CloseSequenceSavesAndGivesTheProceduresBack) {
    const QString a = MakeFile("a.mp4");
    const QString b = MakeFile("b.mp3");
    for (const std::int16_t saveRecent : {0, 1}) {
        SetUp();
        Store(kSectionMyFile, "A", a);
        Store(kSectionMyFile, "B", b);
        Store(kSectionMyFile, "S", "/stale/entry.mp4");
        Store(kSectionMySet, "SaveRecentFlag", saveRecent ? "Y" : "N");
        KForm& form = *kForm;
        const platform::Hwnd face = form.PicPlayFace.hWnd();
        const platform::WndProcId faceBefore = gFaceOldWndProc;
        form.ListMyRecentFile.RemoveItem(1);  // the list changed during the run
        gTopmost = 1;
        form.SetLeft(5542.5f);
        form.SetTop(975);
        ExitPlayer();
        EXPECT_FALSE(kForm.IsLoaded());
        EXPECT_EQ(GetMySetting(kSectionMain, "zqLeft"), "5542.5");
        EXPECT_EQ(GetMySetting(kSectionMain, "zqTop"), "975");
        EXPECT_EQ(GetMySetting(kSectionMySet, "VideoTopFlag"), "Y");
        EXPECT_EQ(gVideoCloseStops, 0);
        if (saveRecent) {
            // Written whole: the old key is gone, the new one holds the list.
            EXPECT_EQ(GetMySetting(kSectionMyFile, "A"), a);
            EXPECT_EQ(GetMySetting(kSectionMyFile, "B"), "");
            EXPECT_EQ(GetMySetting(kSectionMyFile, "S"), "");
            EXPECT_TRUE(RegistryStore::Default()
                            .GetValue(RegHive::CurrentUser, "Software\\Tolvanix\\MyFile", "")
                            .has_value());
        } else {
            EXPECT_EQ(GetMySetting(kSectionMyFile, "B"), b);
            EXPECT_EQ(GetMySetting(kSectionMyFile, "S"), "/stale/entry.mp4");
        }
        EXPECT_EQ(platform::GetWindowProc(face), faceBefore);
        EXPECT_EQ(gFaceOldWndProc, 0);
        gTopmost = 0;
    }
}

// The window's place, the topmost flag and the recent list reach the file
// in one write: a player ended after that write has saved all of them, one
// ended before it none.
TEST_F(MainForm, TheClosingSettingsReachTheFileInOneWrite) {
    const QString a = MakeFile("a.mp4");
    Store(kSectionMain, "zqLeft", "0");
    Store(kSectionMain, "zqTop", "0");
    Store(kSectionMySet, "SaveRecentFlag", "Y");
    KForm& form = *kForm;
    form.ListMyRecentFile.Clear();
    form.ListMyRecentFile.AddItem(a);
    form.SetLeft(1500);
    form.SetTop(3000);
    gTopmost = 1;
    {
        test::DiskWrites writes(1);  // ended after the first write reached the disk
        ExitPlayer();
        EXPECT_EQ(writes.Count(), 1);
    }
    gTopmost = 0;
    RegistryStore file(RegistryStore::Default().Folder());
    const auto get = [&](const char* section, const char* name) {
        const auto v = file.GetValue(RegHive::CurrentUser, QString("Software\\") + section, name);
        return v ? QString::fromUtf8(v->data) : QString();
    };
    EXPECT_EQ(get(kSectionMain, "zqLeft"), "1500");
    EXPECT_EQ(get(kSectionMain, "zqTop"), "3000");
    EXPECT_EQ(get(kSectionMySet, "VideoTopFlag"), "Y");
    EXPECT_EQ(get(kSectionMyFile, "A"), a);
}

TEST_F(MainForm, EndRequestsCloseOnceAndLateOnesMakeNoNewWindow) {
    const QString a = MakeFile("a.mp4");
    Store(kSectionMyFile, "A", a);
    Store(kSectionMySet, "SaveRecentFlag", "Y");
    KForm& form = *kForm;
    form.Show();
    int closes = 0;
    const auto close = form.onQueryUnload;
    form.onQueryUnload = [&closes, close](std::int16_t& cancel, std::int16_t mode) {
        ++closes;
        EndPlayer();  // another signal while the close runs
        close(cancel, mode);
        Store(kSectionMain, "zqLeft", "written once");
        SaveSettingsAtExit();  // the display going away after the close has written
        EndPlayer();
    };
    QObject guards;
    QTimer::singleShot(0, [] { EndPlayer(); });
    QTimer::singleShot(10000, &guards, [] { QCoreApplication::exit(1); });  // a guard, not a pace
    EXPECT_EQ(RunEventLoop(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(kForm.IsLoaded());
    EXPECT_EQ(GetMySetting(kSectionMain, "zqLeft"), "written once");
    EXPECT_EQ(GetMySetting(kSectionMyFile, "A"), a);

    // Late requests make no new main window and write nothing; with no
    // window left to close, the loop still ends.
    SaveSettingsAtExit();
    QTimer::singleShot(0, [] { EndPlayer(); });
    EXPECT_EQ(RunEventLoop(), 0);
    EXPECT_FALSE(kForm.IsLoaded());
    EXPECT_EQ(GetMySetting(kSectionMain, "zqLeft"), "written once");
}

}  // namespace
}  // namespace tolvanix
