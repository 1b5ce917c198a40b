// Device notices at the main window: their description, the rules by which
// an arrival or a removal acts on what is open, drives mounted and
// unmounted reaching the window procedure, and opens that wait for a
// dialog's opener to finish.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <vector>

#include "core/open_road.h"
#include "mainwindow/menus_fixture.h"
#include "mainwindow/window_procs.h"
#include "platform/devices/devices.h"
#include "platform/forms/form.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

using namespace platform;

// Builds a volume notice with the given flags and root; deviceType is left as constructed, and the
// description test sets it afterwards.
DevBroadcastVolume Volume(std::uint16_t flags, const QString& root) {
    DevBroadcastVolume v;
    v.flags = flags;
    v.root = root;
    return v;
}

// The description is a sign (+ arrival, - removal), C for a media volume or H for flags 0, then
// the root ending in a slash: a removal of "/media/cd" gives "-C/media/cd/". Other events,
// non-volume devices, network or other flags, an empty or relative root, and a null lParam all
// give an empty string.
TEST(DescribeDeviceChange, EventMediaOrDriveAndRoot) {
    struct Case {
        WParam event;
        std::int32_t deviceType;
        std::uint16_t flags;
        QString root;
        QString expected;
    };
    const Case cases[] = {
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, DBTF_MEDIA, "/media/cd/", "+C/media/cd/"},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, DBTF_MEDIA, "/media/cd", "-C/media/cd/"},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 0, "/media/usb/", "+H/media/usb/"},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, 0, "/media/usb/", "-H/media/usb/"},
        {0x8001 /* query remove */, DBT_DEVTYP_VOLUME, 0, "/media/usb/", ""},
        {DBT_DEVICEARRIVAL, 5 /* device interface */, 0, "/media/usb/", ""},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, DBTF_NET, "/net/share/", ""},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 3, "/media/x/", ""},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 0, "", ""},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 0, "relative/", ""},
    };
    for (const Case& c : cases) {
        DevBroadcastVolume v = Volume(c.flags, c.root);
        // Set after Volume(), which does not set the device type.
        v.deviceType = c.deviceType;
        EXPECT_EQ(DescribeDeviceChange(c.event, reinterpret_cast<LParam>(&v)), c.expected)
            << c.root.toStdString();
    }
    // A null lParam is described as nothing.
    EXPECT_EQ(DescribeDeviceChange(DBT_DEVICEARRIVAL, 0), "");
}

class DeviceChange : public test::MainWindowTest {
  protected:
    // The main window's answer to a notice: 0 when it acted on it, the
    // default procedure's 1 when it passed it on.
    static LResult Notify(WParam event, std::uint16_t flags, const QString& root) {
        DevBroadcastVolume v = Volume(flags, root);
        return SendMessage(kForm->hWnd(), WM_DEVICECHANGE, event, reinterpret_cast<LParam>(&v));
    }
    // A root that exists; a root that cannot be read is not played, as the start-up test shows.
    QTemporaryDir disc_;  // a disc's root that exists
};

TEST_F(DeviceChange, TheRulesByWhatIsOpen) {
    const QString cd = disc_.path() + "/";
    const QString other = QStringLiteral("/media/other/");
    const WParam in = DBT_DEVICEARRIVAL, out = DBT_DEVICEREMOVECOMPLETE;
    // C and H match the letters in the description: a media volume and a plain drive.
    const std::uint16_t C = DBTF_MEDIA, H = 0;
    struct Case {
        const char* what;
        std::function<void(const QString& cd)> state;
        WParam event;
        std::uint16_t flags;
        bool onCd;  // the notice is for the folder cd, else another drive
        bool acts;
    };
    const auto none = [](const QString&) {};
    const auto fileOnCd = [](const QString& cd) {
        Opened(MediaFile, OpenSeekable, PlayPlaying, cd + "a/clip.avi");
    };
    const auto flashOnCd = [](const QString& cd) {
        Opened(MediaFlash, OpenSeekable, PlayPlaying, cd + "m.swf");
    };
    const auto failedOnCd = [](const QString& cd) {
        Opened(MediaFile, OpenNone, PlayStopped, cd + "clip.avi");
    };
    const auto dvdOnCd = [](const QString& cd) {
        Opened(MediaDvd, OpenSeekable, PlayPlaying, cd + "VIDEO_TS/VIDEO_TS.IFO");
    };
    const auto discList = [](const QString& cd) {
        Opened(MediaDisc, OpenSeekable, PlayPlaying, cd + "MPEGAV/AVSEQ01.DAT");
        gDiscRoot = cd;
        gDiscFilePattern = QStringLiteral("MPEGAV/*.DAT");
    };
    const auto discEntryNoList = [](const QString& cd) {
        Opened(MediaDisc, OpenNone, PlayStopped, cd + "x.DAT");
        gDiscRoot.clear();
    };
    // For example, a disc in over a disc list does not act, but it does act over a disc entry
    // whose gDiscRoot is empty; after a failed open (OpenNone) a drive removal is ignored while a
    // disc arrival still plays.
    const Case cases[] = {
        {"disc in, nothing open", none, in, C, true, true},
        {"drive in, nothing open", none, in, H, true, false},
        {"disc out, nothing open", none, out, C, true, false},
        {"disc in over a playing file", fileOnCd, in, C, true, true},
        {"disc in over a Flash movie", flashOnCd, in, C, true, true},
        {"its disc out under a file", fileOnCd, out, C, true, true},
        {"its drive out under a file", fileOnCd, out, H, true, true},
        {"another drive out under a file", fileOnCd, out, H, false, false},
        {"its drive out under a Flash movie", flashOnCd, out, H, true, true},
        {"its drive out after a failed open", failedOnCd, out, H, true, false},
        {"disc in after a failed open", failedOnCd, in, C, true, true},
        {"disc in over a disc list", discList, in, C, true, false},
        {"its disc out under a disc list", discList, out, C, true, true},
        {"another disc out under a disc list", discList, out, C, false, false},
        {"its drive out under a disc list", discList, out, H, true, false},
        {"disc in over a disc entry without list", discEntryNoList, in, C, true, true},
        {"disc in over a DVD", dvdOnCd, in, C, true, false},
        {"its disc out under a DVD", dvdOnCd, out, C, true, true},
        {"its drive out under a DVD", dvdOnCd, out, H, true, true},
        {"another drive out under a DVD", dvdOnCd, out, H, false, false},
    };
    // Each case starts from an idle player with no disc root or pattern and auto-play on, so only
    // c.state decides what is open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlayState(CloseIdle);
        gDiscRoot.clear();
        gDiscFilePattern.clear();
        gAutoPlayDisc = 1;
        c.state(cd);
        // An acted-on notice answers 0 and a passed-on one answers 1; when onCd is false the
        // notice names /media/other/ instead.
        EXPECT_EQ(Notify(c.event, c.flags, c.onCd ? cd : other), c.acts ? 0 : 1);
    }
}

// The same disc arrival is ignored while gStartupDone is 0, plays once it is 1, and is ignored
// again with gAutoPlayDisc off.
TEST_F(DeviceChange, NothingActsBeforeStartUpHasFinishedOrWithoutAutoPlay) {
    const QString cd = disc_.path() + "/";
    gAutoPlayDisc = 1;
    gStartupDone = 0;
    EXPECT_EQ(Notify(DBT_DEVICEARRIVAL, DBTF_MEDIA, cd), 1);
    gStartupDone = 1;
    EXPECT_EQ(Notify(DBT_DEVICEARRIVAL, DBTF_MEDIA, cd), 0);
    gAutoPlayDisc = 0;
    EXPECT_EQ(Notify(DBT_DEVICEARRIVAL, DBTF_MEDIA, cd), 1);
    // A disc whose root cannot be read is not played.
    gAutoPlayDisc = 1;
    EXPECT_EQ(Notify(DBT_DEVICEARRIVAL, DBTF_MEDIA, QStringLiteral("/no/such/disc/")), 1);
    // A network volume is passed on untouched.
    Opened(MediaFile, OpenSeekable, PlayPlaying, QStringLiteral("/net/share/clip.avi"));
    EXPECT_EQ(Notify(DBT_DEVICEREMOVECOMPLETE, DBTF_NET, QStringLiteral("/net/share/")), 1);
    // A path merely beginning like the drive's root is not on it.
    Opened(MediaFile, OpenSeekable, PlayPlaying, cd.chopped(1) + "x/clip.avi");
    EXPECT_EQ(Notify(DBT_DEVICEREMOVECOMPLETE, 0, cd), 1);
}

TEST_F(DeviceChange, MountedAndUnmountedDrivesReachTheWindowProcedure) {
    ScopedDriveTable table;  // the main window registered for notices at its load
    QTemporaryDir stick;
    struct Seen {
        QString description;
        LResult result;
    };
    std::vector<Seen> seen;
    const Hwnd h = kForm->hWnd();
    const WndProcId main = GetWindowProc(h);
    // The wrapper calls the main window's own procedure first and then records the description and
    // its result, so seen lists the notices in arrival order with the real answers.
    SetWindowProcId(h, RegisterWndProc([&](Hwnd hh, Uint m, WParam w, LParam l) -> LResult {
                        const LResult r = CallWindowProc(main, hh, m, w, l);
                        if (m == WM_DEVICECHANGE) seen.push_back({DescribeDeviceChange(w, l), r});
                        return r;
                    }));
    gAutoPlayDisc = 1;
    // Mount returns the root the notices carry; Drain lets the queued notice reach the window.
    const QString cd = table.Mount(disc_.path(), DRIVE_CDROM);
    test::Drain();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].description, kDiscArrived + cd);
    EXPECT_EQ(seen[0].result, 0) << "a disc arriving with nothing open is played";

    const QString usb = table.Mount(stick.path(), DRIVE_REMOVABLE);
    // The file on the stick is opened after the stick mounts; a drive arrival (flags 0) never
    // acts, so the answer is 1.
    Opened(MediaFile, OpenSeekable, PlayPlaying, usb + "clip.avi");
    test::Drain();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].description, kDriveArrived + usb);
    EXPECT_EQ(seen[1].result, 1);

    // Both drives are unmounted before draining, and the notices arrive in unmount order: the
    // disc's removal at seen[2], the stick's at seen[3].
    table.Unmount(disc_.path());
    table.Unmount(stick.path());
    test::Drain();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].description, kDiscRemoved + cd);
    EXPECT_EQ(seen[2].result, 1) << "the playing file is not on the disc";
    EXPECT_EQ(seen[3].description, kDriveRemoved + usb);
    EXPECT_EQ(seen[3].result, 0) << "the drive of the playing file went";
    // The wrapper's lambda captures this test's locals, so the main procedure must be restored
    // before they go out of scope.
    SetWindowProcId(h, main);
}

// What a modal dialog's opener does: park the modes, show the dialog,
// clear gDialogWnd, restore the modes.
class ParkingOpener {
  public:
    explicit ParkingOpener(std::function<void()> whileUp) : whileUp_(std::move(whileUp)) {}
    // Whether the dialog was still up after whileUp (the user closes it then).
    bool stillUp = false;
    // The zero-delay timer fires inside the modal loop started by Show(vbModal). By the time Show
    // returns, the lambda has run, so the dialog it captures by reference is still alive. Only
    // after the loop ends are gDialogWnd cleared and the modes resumed.
    void Run() {
        forms::Form dialog(QStringLiteral("testDialog"));
        dialog.Load();
        SuspendPlayModes();
        QTimer::singleShot(0, [&] {
            gDialogWnd = dialog.hWnd();
            whileUp_();
            // False when whileUp_ already closed the dialog.
            stillUp = dialog.Visible();
            dialog.Hide();
        });
        dialog.Show(forms::vbModal);
        gDialogWnd = 0;
        ResumePlayModes();
        dialog.Unload();
    }

  private:
    std::function<void()> whileUp_;
};

// RunWhenNoDialog queues its action while gDialogWnd is set. Neither the dialog's loop nor Run()
// runs it here; the manual Tick of TimerAfterDialog does, after ResumePlayModes has put the modes
// back.
TEST_F(DeviceChange, AnOpenDuringADialogWaitsUntilItsOpenerHasFinished) {
    gListPlay = ListModeList;
    gLoopPlay = 1;
    bool ran = false;
    std::int16_t listSeen = -1, loopSeen = -1;
    ParkingOpener opener([&] {
        RunWhenNoDialog([&] {
            // What an open does to the modes.
            ran = true;
            listSeen = gListPlay;
            loopSeen = gLoopPlay;
            gListPlay = ListModeSingle;
        });
        EXPECT_FALSE(ran) << "not inside the dialog's loop";
    });
    opener.Run();
    EXPECT_FALSE(ran);
    kForm->TimerAfterDialog.Tick();
    ASSERT_TRUE(ran);
    EXPECT_EQ(listSeen, ListModeList) << "the opener had put the modes back";
    EXPECT_EQ(loopSeen, 1);
    // The queued action's own change, single-file mode, is not overwritten by the opener restoring
    // the modes.
    EXPECT_EQ(gListPlay, ListModeSingle) << "and the open's mode stays";
    EXPECT_FALSE(kForm->TimerAfterDialog.Enabled());

    // A file handed over by a second start while a dialog is up opens once
    // the dialog's opener has put the modes back: the open's single-file
    // mode stays.
    const QString clip = test::MakeFile(disc_.path(), "handed.mp4");
    // Back to list mode, so the hand-over's switch to single-file mode can be seen.
    gListPlay = ListModeList;
    ParkingOpener handOver([&] {
        std::int16_t cancel = 0;
        kForm->LinkExecute(clip, cancel);
        EXPECT_NE(gMediaPath, clip) << "not opened inside the dialog";
    });
    handOver.Run();
    kForm->TimerAfterDialog.Tick();
    EXPECT_EQ(gMediaPath, clip);
    EXPECT_EQ(gListPlay, ListModeSingle);
    EXPECT_EQ(gLoopPlay, 1) << "the parked loop mode is back";

    // With no dialog up it runs at once.
    ran = false;
    // gDialogWnd is 0 once Run() has finished, so the action runs inside the call.
    RunWhenNoDialog([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(DeviceChange, ADiscArrivingDuringADialogClosesItAndOpensAfterTheOpener) {
    const QString cd = disc_.path() + "/";
    gAutoPlayDisc = 1;
    // The arrival answers 0 at once, even though its open is deferred until the opener finishes.
    ParkingOpener opener([&] { EXPECT_EQ(Notify(DBT_DEVICEARRIVAL, DBTF_MEDIA, cd), 0); });
    opener.Run();
    EXPECT_FALSE(opener.stillUp) << "the notice closed the dialog";
    EXPECT_TRUE(kForm->TimerAfterDialog.Enabled()) << "the disc's open waits for the opener";
    kForm->TimerAfterDialog.Tick();
    EXPECT_FALSE(kForm->TimerAfterDialog.Enabled());
}

}  // namespace
}  // namespace tolvanix
