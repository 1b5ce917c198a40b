// What arrives while a dialog is up (a file handed over by a second start,
// a disc's auto-play) waits for the dialog: it runs once the dialog's opener
// has put the play modes back and enabled both windows, and before the
// opener acts on the answer, so that the file the user picked opens last.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/simulated_player.h"
#include "dialogs/about_box.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/window_procs.h"
#include "platform/devices/devices.h"
#include "platform/forms/common_dialog.h"
#include "platform/win/win.h"
#include "support/test_files.h"

namespace tolvanix {
namespace {

class AfterDialog : public test::SimulatedPlayer {
  protected:
    void SetUp() override {
        SimulatedPlayer::SetUp();
        handed_ = AddFile("handed.mp4", {.duration = 60.0});
        picked_ = AddFile("picked.mp4", {.duration = 60.0});
        // The dialogs are owned by the active main window.
        kForm->Show();
        platform::SetActiveWindow(kForm->hWnd());
        gLoopPlay = 1;
    }
    void TearDown() override {
        platform::forms::SetFileDialogScript({});
        SimulatedPlayer::TearDown();
    }

    // While the dialog is up: a probe waits for what the opener has done by
    // the time the waiting actions run, and a second start hands a file over.
    void ArriveWhileUp() {
        RunWhenNoDialog([this] {
            seen_.ran = true;
            seen_.loop = gLoopPlay;
            seen_.enabled = kForm->Enabled() && vForm->Enabled();
            seen_.dialogWnd = gDialogWnd;
        });
        std::int16_t cancel = 0;
        kForm->LinkExecute(handed_, cancel);
        seen_.openedInside = gMediaPath == handed_;
    }

    struct Seen {
        bool ran = false, enabled = false, openedInside = false;
        std::int16_t loop = -1;
        platform::Hwnd dialogWnd = -1;
    } seen_;
    QString handed_, picked_;
};

TEST_F(AfterDialog, AHandOverDuringTheOpenDialogOpensBeforeTheUsersPick) {
    platform::forms::SetFileDialogScript([this](QFileDialog* d) {
        ArriveWhileUp();
        d->selectFile(picked_);
        static_cast<QDialog*>(d)->accept();  // as the OK button does
    });
    ShowOpenFileDialog();
    EXPECT_FALSE(seen_.openedInside) << "nothing opens inside the dialog";
    EXPECT_TRUE(seen_.ran);
    EXPECT_EQ(seen_.loop, 1) << "the parked loop mode was back";
    EXPECT_TRUE(seen_.enabled) << "both windows were enabled";
    EXPECT_EQ(gMediaPath.toStdString(), picked_.toStdString()) << "the user's pick opened last";
    ASSERT_GE(kForm->ListMyRecentFile.ListCount(), 2);
    EXPECT_EQ(kForm->ListMyRecentFile.List(0).toStdString(), picked_.toStdString());
    EXPECT_EQ(kForm->ListMyRecentFile.List(1).toStdString(), handed_.toStdString())
        << "the handed-over file opened before it";
    // Nothing is left to replace it later.
    EXPECT_FALSE(kForm->TimerAfterDialog.Enabled());
    kForm->TimerAfterDialog.Tick();
    EXPECT_EQ(gMediaPath.toStdString(), picked_.toStdString());
    EXPECT_TRUE(kForm->LabPlayInfo.Caption().endsWith(QStringLiteral("picked.mp4")));
}

TEST_F(AfterDialog, AnOpenDuringAModalDialogRunsAsItsOpenerEnds) {
    QTimer::singleShot(0, [this] {
        ArriveWhileUp();
        bForm->Hide();
    });
    ShowAboutDialog();
    EXPECT_FALSE(seen_.openedInside);
    EXPECT_TRUE(seen_.ran) << "run by the opener, not left to a timer";
    EXPECT_EQ(seen_.loop, 1);
    EXPECT_TRUE(seen_.enabled);
    EXPECT_EQ(seen_.dialogWnd, 0);
    EXPECT_EQ(gMediaPath.toStdString(), handed_.toStdString());
    EXPECT_EQ(gLoopPlay, 1);
}

// A disc arriving while the open dialog is up: the dialog is the user's own
// and stays, the disc's auto-play waits for its opener like a hand-over and
// plays once the modes are back; the file the user picks then replaces it.
TEST_F(AfterDialog, ADiscArrivingDuringTheOpenDialogPlaysBeforeTheUsersPick) {
    const QString root = dir_.path() + "/disc/";
    ASSERT_TRUE(QDir().mkpath(root + "MPEGAV"));
    const QString entry = test::MakeFile(root + "MPEGAV", "AVSEQ01.DAT");
    media_->AddFile(entry, {.duration = 60.0});
    gStartupDone = 1;
    gAutoPlayDisc = 1;
    std::int16_t kindSeen = -1;
    QString discSeen;
    bool dialogStayed = false;
    platform::forms::SetFileDialogScript([&](QFileDialog* d) {
        ArriveWhileUp();
        platform::DevBroadcastVolume v;
        v.flags = platform::DBTF_MEDIA;
        v.root = root;
        EXPECT_EQ(platform::SendMessage(kForm->hWnd(), platform::WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL,
                                        reinterpret_cast<platform::LParam>(&v)),
                  0);
        EXPECT_NE(gMediaKind, MediaDisc) << "nothing opens inside the dialog";
        dialogStayed = d->isVisible();
        RunWhenNoDialog([&] {
            kindSeen = gMediaKind;
            discSeen = gDiscRoot;
        });
        d->selectFile(picked_);
        static_cast<QDialog*>(d)->accept();
    });
    ShowOpenFileDialog();
    EXPECT_TRUE(dialogStayed) << "the user's open dialog is not closed";
    EXPECT_TRUE(seen_.ran);
    EXPECT_EQ(seen_.loop, 1) << "the parked loop mode was back";
    EXPECT_TRUE(seen_.enabled) << "both windows were enabled";
    EXPECT_EQ(kindSeen, MediaDisc) << "the disc played after the hand-over, before the pick";
    EXPECT_EQ(discSeen, root);
    EXPECT_EQ(gMediaKind, MediaFile);
    EXPECT_EQ(gMediaPath.toStdString(), picked_.toStdString()) << "the user's pick opened last";
    EXPECT_TRUE(gDiscRoot.isEmpty());
    EXPECT_FALSE(kForm->TimerAfterDialog.Enabled());
    kForm->TimerAfterDialog.Tick();
    EXPECT_EQ(gMediaPath.toStdString(), picked_.toStdString());
    gAutoPlayDisc = 0;
}

}  // namespace
}  // namespace tolvanix
