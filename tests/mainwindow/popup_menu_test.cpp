// The pop-up menu: its items as designed, the state each preparation
// shows, the recent-file submenu, its items' clicks and the pop-up at the
// pointer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "core/sound_control.h"
#include "core/status_texts.h"
#include "mainwindow/menus_fixture.h"
#include "mainwindow/popup_menu.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "support/failure_reports.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using Menu = platform::forms::Menu;

// Fixture helpers that every test below uses: Items reaches the pop-up's items on rForm, Prepare
// runs zqMenu_Click, after which each test reads checks, captions, enabled flags and the
// recent-file submenu, and Recent refills the recent-file list on kForm that Prepare builds from.
class PopupMenu : public test::MainWindowTest {
  protected:
    // Going through rForm on every call, instead of keeping a reference, matters after
    // rForm.Unload: the next call reaches a newly loaded form, which
    // UnloadingTheDialogDiscardsTheLoadedItems relies on.
    static ZqMenu& Items() { return rForm->PopupItems(); }
    static void Prepare() { rForm->zqMenu_Click(); }
    static void Recent(const QStringList& paths) {
        // Clearing first makes the list hold exactly the given paths in the given order; without
        // it a later call would append, and the one-item case in TheRecentFilesSubmenu would see
        // four entries.
        kForm->ListMyRecentFile.Clear();
        for (const QString& p : paths) kForm->ListMyRecentFile.AddItem(p);
    }
    // The visible captions of a submenu, in order ("-" for separators).
    static QStringList Shown(const Menu& menu) {
        QStringList out;
        // Hidden items are skipped, so OpenDisc shows only play-all even though its Items() holds
        // fourteen named entries.
        for (const Menu* m : menu.Items())
            if (m->Visible()) out << m->Caption();
        return out;
    }
};

// Checks the design state before any Prepare has run, so nothing here depends on the playback
// globals.
TEST_F(PopupMenu, DesignedItemsInMenuOrder) {
    ZqMenu& m = Items();
    // The top-level menu serves only as a container and stays invisible, and reaching its items
    // must not show rForm.
    EXPECT_FALSE(m.zqMenu.Visible()) << "an invisible top-level menu";
    EXPECT_FALSE(rForm->Visible()) << "using the menu does not show the dialog";
    const QStringList top = {
        "打开文件(&O)... Ctrl + O",
        "-",
        "播放历史(&R)",
        "-",
        "打开列表(&U)    Ctrl + U",
        "-",
        "播放光碟(&Q)",
        "-",
        "属性(&M)...     Ctrl + M",
        "关闭(&I)        Ctrl + I",
        "-",
        "播放(&P)        Ctrl + P",
        "转到(&G)...     Ctrl + G",
        "-",
        "循环播放(&D)    Ctrl + D",
        "局部播放(&E)    Ctrl + E",
        "设置局部(&L)... Ctrl + L",
        "-",
        "播放速度(&S)",
        "-",
        "全屏显示(&F)    Ctrl + F",
        "隐藏视频(&H)    Ctrl + H",
        "分段预览(&W)    Ctrl + W",
        "保存图像(&B)... Ctrl + B",
        "-",
        "最前显示(&T)    Ctrl + T",
        "-",
        "声道转换(&C)",
        "-",
        "音量控制(&V)",
        "-",
        "高级(&A)",
        "-",
        "关于(&J)...",
        "帮助(&K)...",
        "-",
        "退出(&X)        Alt + X",
    };
    // Separators count as "-" entries, so a separator added or removed anywhere breaks this
    // comparison as surely as a changed caption would.
    EXPECT_EQ(Shown(m.zqMenu), top);
    EXPECT_EQ(Shown(m.MediaSpeed),
              QStringList({"慢三(&2)    Ctrl + 2", "慢二(&3)    Ctrl + 3", "慢一(&4)    Ctrl + 4",
                           "正常(&5)    Ctrl + 5", "快一(&6)    Ctrl + 6", "快二(&7)    Ctrl + 7",
                           "快三(&8)    Ctrl + 8"}));
    // At design the speed and channel submenus each start with one mark: SpeedMK and
    // ChannelStereo.
    EXPECT_TRUE(m.SpeedMK.Checked());
    EXPECT_EQ(Shown(m.ChannelConv),
              QStringList({"立体声(&V)    Alt + V", "左声道(&L)    Alt + L", "右声道(&R)    Alt + R"}));
    EXPECT_TRUE(m.ChannelStereo.Checked());
    EXPECT_EQ(Shown(m.VolumeCtl),
              QStringList({"增大(&U)    Alt + U", "减小(&D)    Alt + D", "静音(&M)    Alt + M"}));
    EXPECT_EQ(Shown(m.zqAdvanced),
              QStringList({"基本设置(&S)...", "关联文件(&C)...", "扩展类型(&E)...", "注册滤镜(&R)..."}));
    // With no recent files only the clear item shows, with no separator before it.
    EXPECT_EQ(Shown(m.OpenRecent), QStringList({"清空播放历史"}));
    // The disc submenu: only play-all shows at design; its lists follow in order.
    EXPECT_EQ(Shown(m.OpenDisc), QStringList({"播放所有(&F)"}));
    QStringList names;
    for (const Menu* i : m.OpenDisc.Items()) names << i->Name();
    EXPECT_EQ(names, QStringList({"MyDisc", "JG131", "PlayAllFile", "JG132", "MyDiscFile", "JG133",
                                  "MyMenuFile", "JG134", "DVDMenuRoot", "DVDMenuTitle", "DVDMenuChapter",
                                  "DVDMenuSubTitle", "DVDMenuAudio", "DVDMenuAngle"}));
    EXPECT_EQ(m.MyDiscFile(1).Caption(), " ");
}

TEST_F(PopupMenu, TheRecentFilesSubmenu) {
    // The DVD is open in the play state only, with no engine behind it: the
    // calls to its control fail, and each failure is logged.
    test::ExpectedFailures failures;
    ZqMenu& m = Items();
    // The first Prepare runs on an empty list and leaves the submenu as designed.
    Prepare();
    EXPECT_EQ(Shown(m.OpenRecent), QStringList({"清空播放历史"}));
    const QStringList files = {"/m/c.avi", "/m/b.mp3", "/m/a.swf"};
    Recent(files);
    // Once the list is filled, Prepare shows its paths in list order, then a separator, then the
    // clear item.
    Prepare();
    EXPECT_EQ(Shown(m.OpenRecent), QStringList({"/m/c.avi", "/m/b.mp3", "/m/a.swf", "-", "清空播放历史"}));
    Recent({"/m/only.avi"});
    Prepare();
    EXPECT_EQ(Shown(m.OpenRecent), QStringList({"/m/only.avi", "-", "清空播放历史"})) << "rebuilt each time";

    struct Case {
        const char* what;
        std::function<void()> state;
        int marked;  // index into files, -1: none
    };
    // Only a file opened in single mode whose path matches an entry exactly, letter case included,
    // is marked; a Flash movie is marked even when its open failed (OpenNone); play-list mode, a
    // disc entry and a DVD mark nothing.
    const Case cases[] = {
        {"a file open in single mode", [] { Opened(MediaFile, OpenSeekable, PlayPlaying, "/m/b.mp3"); }, 1},
        {"a Flash movie, even failed", [] { Opened(MediaFlash, OpenNone, PlayStopped, "/m/a.swf"); }, 2},
        {"play-list mode",
         [] {
             Opened(MediaFile, OpenSeekable, PlayPlaying, "/m/b.mp3");
             gListPlay = ListModeList;
         },
         -1},
        {"a disc entry", [] { Opened(MediaDisc, OpenSeekable, PlayPlaying, "/m/b.mp3"); }, -1},
        {"a DVD", [] { Opened(MediaDvd, OpenSeekable, PlayPlaying, "/m/c.avi"); }, -1},
        {"other letter case", [] { Opened(MediaFile, OpenSeekable, PlayPlaying, "/m/B.mp3"); }, -1},
    };
    Recent(files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Single mode is restored on each pass because the play-list case leaves gListPlay at
        // ListModeList.
        gListPlay = ListModeSingle;
        c.state();
        Prepare();
        // MyRecentFile is indexed from 1, so i - 1 is compared with the 0-based index into files:
        // for the Flash case (marked 2) only MyRecentFile(3), "/m/a.swf", is checked.
        for (std::int16_t i = 1; i <= 3; ++i) EXPECT_EQ(m.MyRecentFile(i).Checked(), i - 1 == c.marked) << i;
    }
}

TEST_F(PopupMenu, EachPreparationShowsTheState) {
    // The DVD is open in the play state only, with no engine behind it: the
    // calls to its control fail, and each failure is logged.
    test::ExpectedFailures failures;
    // The temporary directory supplies a file that really exists, so the properties cases can tell
    // it apart from the vanished path; the file is removed when dir goes out of scope at the end
    // of the test.
    QTemporaryDir dir;
    const QString existing = test::MakeFile(dir.path(), "clip.avi");
    struct Case {
        const char* what;
        std::function<void()> state;
        std::function<bool(ZqMenu&)> shows;
    };
    // Expectations covered below: properties are enabled for an existing file even after a failed
    // open, pause shows only while seekable media plays, full screen is checked yet disabled, and
    // a disc entry gets no segment preview even in ViewSegments.
    const Case cases[] = {
        {"panel unfolded", [] { gListPanelShown = 1; }, [](ZqMenu& m) { return m.OpenList.Checked(); }},
        {"panel folded", [] { gListPanelShown = 0; }, [](ZqMenu& m) { return !m.OpenList.Checked(); }},
        {"properties of an existing file", [&] { Opened(MediaFile, OpenSeekable, PlayPlaying, existing); },
         [](ZqMenu& m) { return m.MediaAttrib.Enabled(); }},
        {"properties of a failed open", [&] { Opened(MediaFlash, OpenNone, PlayStopped, existing); },
         [](ZqMenu& m) { return m.MediaAttrib.Enabled(); }},
        {"no properties of a vanished file",
         [] { Opened(MediaFile, OpenSeekable, PlayPlaying, "/no/such/clip.avi"); },
         [](ZqMenu& m) { return !m.MediaAttrib.Enabled(); }},
        {"no properties of a DVD", [&] { Opened(MediaDvd, OpenSeekable, PlayPlaying, existing); },
         [](ZqMenu& m) { return !m.MediaAttrib.Enabled(); }},
        {"no properties with nothing open", [] {}, [](ZqMenu& m) { return !m.MediaAttrib.Enabled(); }},
        {"pause while seekable media plays", [] { Opened(MediaFile, OpenSeekable); },
         [](ZqMenu& m) { return m.MediaPlay.Caption() == "暂停(&P)        Ctrl + P"; }},
        {"play while stand-alone media plays", [] { Opened(MediaFile, OpenStandalone); },
         [](ZqMenu& m) { return m.MediaPlay.Caption() == "播放(&P)        Ctrl + P"; }},
        {"play while paused", [] { Opened(MediaDvd, OpenSeekable, PlayPaused); },
         [](ZqMenu& m) { return m.MediaPlay.Caption() == "播放(&P)        Ctrl + P"; }},
        {"loop", [] { gLoopPlay = 1; }, [](ZqMenu& m) { return m.MediaLoop.Checked(); }},
        {"part play", [] { gPartPlay = 1; },
         [](ZqMenu& m) { return m.MediaPart.Checked() && m.MediaSetPart.Enabled(); }},
        {"no part play", [] { gPartPlay = 0; },
         [](ZqMenu& m) { return !m.MediaPart.Checked() && !m.MediaSetPart.Enabled(); }},
        {"full screen needs the video window", [] { gFullScreen = 1; },
         [](ZqMenu& m) { return m.VideoFull.Checked() && !m.VideoFull.Enabled(); }},
        {"video shown", [] { gVideoShown = 1; },
         [](ZqMenu& m) { return !m.VideoFull.Checked() && m.VideoFull.Enabled(); }},
        {"video hidden", [] { gVideoHide = 1; }, [](ZqMenu& m) { return m.VideoHide.Checked(); }},
        {"segment preview runs",
         [] {
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
             gViewMode = ViewSegments;
         },
         [](ZqMenu& m) { return m.VideoView.Enabled() && m.VideoView.Checked(); }},
        {"no segment preview for a disc entry",
         [] {
             Opened(MediaDisc, OpenSeekable);
             gVideoShown = 1;
             gViewMode = ViewSegments;
         },
         [](ZqMenu& m) { return !m.VideoView.Enabled() && !m.VideoView.Checked(); }},
        {"picture of a seekable file",
         [] {
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
         },
         [](ZqMenu& m) { return m.VideoBitmap.Enabled(); }},
        {"no picture while hidden by the setting",
         [] {
             Opened(MediaFile, OpenSeekable);
             gVideoShown = 1;
             gVideoHide = 1;
         },
         [](ZqMenu& m) { return !m.VideoBitmap.Enabled(); }},
        {"picture of a DVD",
         [] {
             Opened(MediaDvd, OpenStandalone);
             gVideoShown = 1;
         },
         [](ZqMenu& m) { return m.VideoBitmap.Enabled(); }},
        {"topmost", [] { gTopmost = 1; }, [](ZqMenu& m) { return m.VideoTop.Checked(); }},
        {"left channel", [] { gChannelMode = ChannelModeLeft; },
         [](ZqMenu& m) {
             return m.ChannelLeft.Checked() && !m.ChannelRight.Checked() && !m.ChannelStereo.Checked();
         }},
        {"right channel", [] { gChannelMode = ChannelModeRight; },
         [](ZqMenu& m) {
             return !m.ChannelLeft.Checked() && m.ChannelRight.Checked() && !m.ChannelStereo.Checked();
         }},
        {"muted", [] { gMuted = 1; }, [](ZqMenu& m) { return m.VolumeMute.Checked(); }},
        {"not muted", [] { gMuted = 0; }, [](ZqMenu& m) { return !m.VolumeMute.Checked(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These globals are reset before each case because Prepare reads them all; a case that
        // sets a global not reset here may carry it into the cases after it, so their order can
        // matter.
        ResetPlayState(CloseIdle);
        gListPanelShown = 0;
        gVideoHide = 0;
        gTopmost = 0;
        gMuted = 0;
        gChannelMode = ChannelModeStereo;
        c.state();
        Prepare();
        EXPECT_TRUE(c.shows(Items()));
    }
}

TEST_F(PopupMenu, SpeedAndChannelMarksStayWithoutAMatch) {
    ZqMenu& m = Items();
    // A speed that matches a level marks that level and unmarks SpeedMK.
    gSpeedStep = 0.3f;
    gSpeed = 0.53f;
    gChannelMode = ChannelModeRight;
    Prepare();
    EXPECT_TRUE(m.SpeedM3.Checked());
    EXPECT_FALSE(m.SpeedMK.Checked());
    // A speed matching no level leaves the earlier mark in place instead of clearing every speed
    // item.
    gSpeed = 0.6f;  // no level
    // An unknown channel mode likewise keeps the right-channel mark from the previous Prepare.
    gChannelMode = 7;
    Prepare();
    EXPECT_TRUE(m.SpeedM3.Checked());
    EXPECT_TRUE(m.ChannelRight.Checked());
    // Back at 1.0 the normal level is marked again and SpeedM3 loses its mark.
    gSpeed = 1.0f;
    Prepare();
    EXPECT_TRUE(m.SpeedMK.Checked());
    EXPECT_FALSE(m.SpeedM3.Checked());
}

TEST_F(PopupMenu, EmptyingTheRecentFilesEmptiesTheStoredKeyAtOnce) {
    Recent({"/m/a.avi", "/m/b.avi"});
    ASSERT_TRUE(SaveMySetting(kSectionMyFile, "A", "/m/a.avi"));
    ASSERT_TRUE(SaveMySetting(kSectionMyFile, "B", "/m/b.avi"));
    Prepare();
    // The click empties the list and both stored values at once, without waiting for a later
    // Prepare or for the program to exit.
    Items().EmptyRecent.PerformClick();
    EXPECT_EQ(kForm->ListMyRecentFile.ListCount(), 0);
    EXPECT_EQ(GetMySetting(kSectionMyFile, "A"), "");
    EXPECT_EQ(GetMySetting(kSectionMyFile, "B"), "");
    platform::RegistryStore& store = platform::RegistryStore::Default();
    // The key is present again afterwards, holding one value: the one whose name is empty.
    EXPECT_TRUE(store.KeyExists(platform::RegHive::CurrentUser, "Software\\Tolvanix\\MyFile"))
        << "the key exists again";
    EXPECT_EQ(store.ValueNames(platform::RegHive::CurrentUser, "Software\\Tolvanix\\MyFile"),
              QStringList({""}));
    // The next Prepare finds the emptied list and shows only the clear item.
    Prepare();
    EXPECT_EQ(Shown(Items().OpenRecent), QStringList({"清空播放历史"}));
}

TEST_F(PopupMenu, ARecentFileOpensWhateverItsTypeAndKeepsTheListOrder) {
    Recent({"/m/new.avi", "/m/old.xyz"});
    Prepare();
    // MyRecentFile(2) is list index 1, "/m/old.xyz"; it opens even though its extension is not a
    // media type.
    Items().MyRecentFile(2).PerformClick();
    EXPECT_EQ(gMediaPath, "/m/old.xyz") << "opened whatever its type";
    // The play-info label names the opened file and sits at the left edge.
    EXPECT_TRUE(kForm->LabPlayInfo.Caption().endsWith("old.xyz"));
    EXPECT_EQ(kForm->LabPlayInfo.Left(), 0);
    // Opening an entry leaves the list order as it was; the opened file is not moved to the top.
    EXPECT_EQ(kForm->ListMyRecentFile.List(0), "/m/new.avi");
    EXPECT_EQ(kForm->ListMyRecentFile.List(1), "/m/old.xyz");
}

TEST_F(PopupMenu, UnloadingTheDialogDiscardsTheLoadedItems) {
    Recent({"/m/a.avi", "/m/b.avi", "/m/c.avi"});
    Prepare();
    // Prepare has created items up to index 3 for the three paths.
    EXPECT_TRUE(Items().MyRecentFile.Exists(3));
    rForm.Unload();
    // Deferred deletions are flushed here so the unloaded form is actually destroyed before the
    // checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(rForm.IsLoaded());
    // Items() now loads a new form, which has only its design items.
    EXPECT_FALSE(Items().MyRecentFile.Exists(2)) << "a new form with its design items";
    // The list on kForm survives rForm's unload, so the rebuilt submenu shows the same three
    // paths.
    Prepare();
    EXPECT_EQ(Shown(Items().OpenRecent),
              QStringList({"/m/a.avi", "/m/b.avi", "/m/c.avi", "-", "清空播放历史"}));
}

TEST_F(PopupMenu, PopsUpAtThePointerAndRunsTheChosenItem) {
    Prepare();
    QString shown;
    // Once the menu is up: note it and choose 退出.
    QTimer chooser;
    // The timer can only fire while zqControlMenu is still running an event loop, which is how the
    // callback gets at the open pop-up; the 10 ms interval keeps the wait short.
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Ticks that come before the menu is up find no active pop-up and wait for the next one.
        if (popup == nullptr) return;
        shown = popup->objectName();
        for (QAction* a : popup->actions())
            if (a->objectName() == "zqUnload") a->trigger();
        // Closing the pop-up lets zqControlMenu return, so the test goes on to the checks below.
        popup->close();
    });
    chooser.start();
    rForm->zqControlMenu();
    chooser.stop();
    EXPECT_EQ(shown, "zqMenu");
    // kForm being unloaded is the proof that the chosen exit item's action ran.
    EXPECT_FALSE(kForm.IsLoaded()) << "退出 ran";
}

}  // namespace
}  // namespace tolvanix
