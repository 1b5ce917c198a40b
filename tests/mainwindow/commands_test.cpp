// Every key of the Ctrl and Alt tables and every system-menu command runs
// its operation: each is sent to a player with a seekable file open on the
// simulated engine, and the operation's effect is looked for.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/prev_next.h"
#include "core/simulated_player.h"
#include "core/sound_control.h"
#include "core/transport.h"
#include "dialogs/regist_form.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/popup_menu.h"
#include "mainwindow/system_menu.h"
#include "platform/forms/common_dialog.h"
#include "platform/win/win.h"

namespace tolvanix {
namespace {

using namespace platform;

// Fixture for the command test: TearDown clears the file-dialog script and unloads rForm before
// the simulated player is torn down, so no scripted dialog or pop-up form is left for the next
// test.
class Commands : public test::SimulatedPlayer {
  protected:
    void TearDown() override {
        forms::SetFileDialogScript({});
        rForm.Unload();
        SimulatedPlayer::TearDown();
    }
    // A minute of seekable video, playing from its start.
    void OpenClip() {
        // older_ is opened before clip_, so clip_ is the open file and older_ is a second file the
        // previous and next rows can move to; the "next" row expects Alt+N to land on older_.
        clip_ = AddFile("clip.mp4", {.duration = 60.0});
        older_ = AddFile("older.mp4", {.duration = 60.0});
        OpenMediaFile(older_);
        OpenMediaFile(clip_);
        // The dialogs are owned by the active main window.
        kForm->Show();
        SetActiveWindow(kForm->hWnd());
        // These checks are what every row's effect test relies on: a seekable file, playing, with
        // its video shown.
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gPlayState, PlayPlaying);
        ASSERT_EQ(gVideoShown, 1);
    }
    QString clip_, older_;
};

// One command and the ways to send it: an empty ctrl or alt, a zero command or a null item marks a
// channel the row does not have, and the loop below skips it.
struct Row {
    const char* what;
    std::optional<std::int32_t> ctrl, alt;  // the key in the Ctrl or Alt table
    WParam command = 0;                     // the system-menu command, 0: none
    // A pointer to a member of ZqMenu; it is applied to rForm->PopupItems() to find the item to
    // click.
    Menu ZqMenu::*item = nullptr;           // the pop-up menu's item, null: none
    // Run after OpenClip so that the effect is not already present, since the test checks that
    // ran() is false before the command.
    std::function<void()> before;           // after the open, before the command
    std::function<bool()> ran;              // the operation's effect shows
};

TEST_F(Commands, EveryKeyAndSystemCommandRunsItsOperation) {
    bool dialogShown = false;
    // The open dialog is rejected at once; dialogShown is the only trace the "open dialog" row can
    // check.
    forms::SetFileDialogScript([&](QFileDialog* d) {
        dialogShown = true;
        d->reject();
    });
    // A modal dialog that comes up is noted and closed again.
    QString modal;
    // Every 10 ms, any loaded form with a modal dialog up has its name stored in modal and is
    // hidden, so commands such as go to, set part and properties return instead of waiting for the
    // user.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (forms::Form* f : forms::LoadedForms()) {
            if (!f->IsModalUp()) continue;
            modal = f->Name();
            f->Hide();
        }
    });
    closer.start();
    // speed(level) builds a predicate that holds when gSpeed equals SpeedLevelFactor(level).
    const auto speed = [](std::int16_t level) {
        return [level] { return gSpeed == SpeedLevelFactor(level); };
    };
    const auto nothing = [] {};
    // The before steps exist because the per-pass reset leaves the effect already present: normal
    // first switches to a fast speed, stereo first selects the left channel, previous first moves
    // with PlayNext, and the position rows first step forward. gVolumeStep is reset to 6, so one
    // step gives louder its 7 and softer its 5.
    const Row rows[] = {
        {"slow three", '2', {}, 20100032, &ZqMenu::SpeedM3, nothing, speed(SpeedM3)},
        {"slow two", '3', {}, 20100033, &ZqMenu::SpeedM2, nothing, speed(SpeedM2)},
        {"slow one", '4', {}, 20100034, &ZqMenu::SpeedM1, nothing, speed(SpeedM1)},
        {"normal", '5', '5', 20100035, &ZqMenu::SpeedMK, [] { SetSpeedK2(); }, [] { return gSpeed == 1.0f; }},
        {"fast one", '6', {}, 20100036, &ZqMenu::SpeedK1, nothing, speed(SpeedK1)},
        {"fast two", '7', {}, 20100037, &ZqMenu::SpeedK2, nothing, speed(SpeedK2)},
        {"fast three", '8', {}, 20100038, &ZqMenu::SpeedK3, nothing, speed(SpeedK3)},
        {"loop", 'D', {}, 20100021, &ZqMenu::MediaLoop, nothing, [] { return gLoopPlay == 1; }},
        {"part play", 'E', {}, 0, &ZqMenu::MediaPart, nothing, [] { return gPartPlay == 1; }},
        {"full screen", 'F', {}, 20100041, &ZqMenu::VideoFull, nothing, [] { return gFullScreen == 1; }},
        {"go to", 'G', {}, 0, &ZqMenu::MediaGoto, nothing, [&] { return modal == "gForm"; }},
        {"hide video", 'H', {}, 20100042, &ZqMenu::VideoHide, nothing, [] { return gVideoHide == 1; }},
        {"close",
         'I',
         {},
         0,
         &ZqMenu::MediaInit,
         nothing,
         [] { return gMediaKind == MediaNone && gOpenMode == OpenNone; }},
        {"ten seconds back",
         'K',
         {},
         0,
         nullptr,
         [] { StepForward(), StepForward(); },
         [] { return gPosition == 10000; }},
        {"set part",
         'L',
         {},
         0,
         &ZqMenu::MediaSetPart,
         [] { TogglePartPlay(); },
         [&] { return modal == "lForm"; }},
        {"properties", 'M', {}, 0, &ZqMenu::MediaAttrib, nothing, [&] { return modal == "aForm"; }},
        {"ten seconds on", 'N', {}, 0, nullptr, nothing, [] { return gPosition == 10000; }},
        {"open dialog", 'O', {}, 0, &ZqMenu::OpenFile, nothing, [&] { return dialogShown; }},
        {"pause", 'P', {}, 20100011, &ZqMenu::MediaPlay, nothing, [] { return gPlayState == PlayPaused; }},
        {"to the end", 'S', {}, 0, nullptr, nothing, [] { return kForm->LabPlayPos.Left() == gPartEnd; }},
        {"topmost", 'T', {}, 20100051, &ZqMenu::VideoTop, nothing, [] { return gTopmost == 1; }},
        {"play-list panel", 'U', {}, 0, &ZqMenu::OpenList, nothing, [] { return gListPanelShown == 1; }},
        {"from the start",
         'Y',
         {},
         0,
         nullptr,
         [] { StepForward(); },
         [] { return gPosition == 0 && gPlayState == PlayPlaying; }},
        {"previous", {}, 'K', 0, nullptr, [] { PlayNext(); }, [this] { return gMediaPath == clip_; }},
        {"next", {}, 'N', 0, nullptr, nothing, [this] { return gMediaPath == older_; }},
        {"louder", {}, 'U', 0, &ZqMenu::VolumeUp, nothing, [] { return gVolumeStep == 7; }},
        {"softer", {}, 'D', 0, &ZqMenu::VolumeDown, nothing, [] { return gVolumeStep == 5; }},
        {"left channel",
         {},
         'L',
         0,
         &ZqMenu::ChannelLeft,
         nothing,
         [] { return gChannelMode == ChannelModeLeft; }},
        {"right channel",
         {},
         'R',
         0,
         &ZqMenu::ChannelRight,
         nothing,
         [] { return gChannelMode == ChannelModeRight; }},
        {"stereo",
         {},
         'V',
         0,
         &ZqMenu::ChannelStereo,
         [] { SetChannelLeft(); },
         [] { return gChannelMode == ChannelModeStereo; }},
        {"mute", {}, 'M', 0, &ZqMenu::VolumeMute, nothing, [] { return gMuted == 1; }},
        {"exit", {}, 'X', 20100061, &ZqMenu::zqUnload, nothing, [] { return !kForm.IsLoaded(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Channel 0 is the Ctrl table, 1 the Alt table, 2 the system menu and 3 the pop-up menu;
        // each channel the row has gets a fresh pass.
        for (int channel = 0; channel < 4; ++channel) {
            if (channel == 0 && !r.ctrl) continue;
            if (channel == 1 && !r.alt) continue;
            if (channel == 2 && r.command == 0) continue;
            if (channel == 3 && r.item == nullptr) continue;
            SCOPED_TRACE(channel == 0   ? "Ctrl"
                         : channel == 1 ? "Alt"
                         : channel == 2 ? "system menu"
                                        : "pop-up menu");
            // The previous pass may have changed any of these values, paused, closed or unloaded
            // the player, so state is reset and the clip opened again before every pass.
            ResetPlayState(CloseIdle);
            gVideoHide = 0;
            gTopmost = 0;
            gListPanelShown = 0;
            gVolumeStep = 6;
            gChannelMode = ChannelModeStereo;
            gMuted = 0;
            modal.clear();
            dialogShown = false;
            OpenClip();
            r.before();
            // Checking the effect is absent first means a pass proves that this command produced
            // it.
            EXPECT_FALSE(r.ran()) << "the effect was there before the command";
            if (channel == 0) DispatchKeyDown(static_cast<std::int16_t>(*r.ctrl), kCtrlMask);
            if (channel == 1) DispatchKeyDown(static_cast<std::int16_t>(*r.alt), kAltMask);
            // The system-menu command id goes in as the WM_SYSCOMMAND wParam.
            if (channel == 2) SendMessage(kForm->hWnd(), WM_SYSCOMMAND, r.command, 0);
            if (channel == 3) {
                rForm->zqMenu_Click();  // prepared as the right button does
                (rForm->PopupItems().*r.item).PerformClick();
            }
            EXPECT_TRUE(r.ran());
            // Only the exit row unloads kForm. Flushing the posted DeferredDelete events lets the
            // pending deletion finish before the form is used again.
            if (!kForm.IsLoaded()) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                (void)*kForm;  // the next row needs a player again
            }
        }
    }
}

}  // namespace
}  // namespace tolvanix
