// Every key of the Ctrl and Alt tables and every system-menu command runs
// its operation: each is sent to a player with a seekable file open on the
// simulated engine, and the operation's effect is looked for.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <functional>
#include <optional>

#include "core/open_road.h"
#include "core/play_modes.h"
#include "core/prev_next.h"
#include "core/simulated_player.h"
#include "core/transport.h"
#include "dialogs/regist_form.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/system_menu.h"
#include "platform/forms/common_dialog.h"
#include "platform/win/win.h"

namespace tolvanix {
namespace {

using namespace platform;

class Commands : public test::SimulatedPlayer {
  protected:
    void TearDown() override {
        forms::SetFileDialogScript({});
        rForm.Unload();
        SimulatedPlayer::TearDown();
    }
    // A minute of seekable video, playing from its start.
    void OpenClip() {
        clip_ = AddFile("clip.mp4", {.duration = 60.0});
        older_ = AddFile("older.mp4", {.duration = 60.0});
        OpenMediaFile(older_);
        OpenMediaFile(clip_);
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gPlayState, PlayPlaying);
        ASSERT_EQ(gVideoShown, 1);
    }
    QString clip_, older_;
};

struct Row {
    const char* what;
    std::optional<std::int32_t> ctrl, alt;  // the key in the Ctrl or Alt table
    WParam command = 0;                     // the system-menu command, 0: none
    std::function<void()> before;           // after the open, before the command
    std::function<bool()> ran;              // the operation's effect shows
};

TEST_F(Commands, EveryKeyAndSystemCommandRunsItsOperation) {
    bool dialogShown = false;
    forms::SetFileDialogScript([&](QFileDialog* d) {
        dialogShown = true;
        d->reject();
    });
    const auto speed = [](std::int16_t level) {
        return [level] { return gSpeed == SpeedLevelFactor(level); };
    };
    const auto nothing = [] {};
    const Row rows[] = {
        {"slow three", '2', {}, 20100032, nothing, speed(SpeedM3)},
        {"slow two", '3', {}, 20100033, nothing, speed(SpeedM2)},
        {"slow one", '4', {}, 20100034, nothing, speed(SpeedM1)},
        {"normal", '5', '5', 20100035, [] { SetSpeedK2(); }, [] { return gSpeed == 1.0f; }},
        {"fast one", '6', {}, 20100036, nothing, speed(SpeedK1)},
        {"fast two", '7', {}, 20100037, nothing, speed(SpeedK2)},
        {"fast three", '8', {}, 20100038, nothing, speed(SpeedK3)},
        {"loop", 'D', {}, 20100021, nothing, [] { return gLoopPlay == 1; }},
        {"part play", 'E', {}, 0, nothing, [] { return gPartPlay == 1; }},
        {"full screen", 'F', {}, 20100041, nothing, [] { return gFullScreen == 1; }},
        {"hide video", 'H', {}, 20100042, nothing, [] { return gVideoHide == 1; }},
        {"close", 'I', {}, 0, nothing, [] { return gMediaKind == MediaNone && gOpenMode == OpenNone; }},
        {"ten seconds back",
         'K',
         {},
         0,
         [] { StepForward(), StepForward(); },
         [] { return gPosition == 10000; }},
        {"ten seconds on", 'N', {}, 0, nothing, [] { return gPosition == 10000; }},
        {"open dialog", 'O', {}, 0, [&] { dialogShown = false; }, [&] { return dialogShown; }},
        {"pause", 'P', {}, 20100011, nothing, [] { return gPlayState == PlayPaused; }},
        {"to the end", 'S', {}, 0, nothing, [] { return kForm->LabPlayPos.Left() == gPartEnd; }},
        {"from the start",
         'Y',
         {},
         0,
         [] { StepForward(); },
         [] { return gPosition == 0 && gPlayState == PlayPlaying; }},
        {"previous", {}, 'K', 0, [] { PlayNext(); }, [this] { return gMediaPath == clip_; }},
        {"next", {}, 'N', 0, nothing, [this] { return gMediaPath == older_; }},
        {"exit", {}, 'X', 20100061, nothing, [] { return !kForm.IsLoaded(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int channel = 0; channel < 3; ++channel) {
            if (channel == 0 && !r.ctrl) continue;
            if (channel == 1 && !r.alt) continue;
            if (channel == 2 && r.command == 0) continue;
            SCOPED_TRACE(channel == 0 ? "Ctrl" : channel == 1 ? "Alt" : "system menu");
            ResetPlayState(CloseIdle);
            gVideoHide = 0;
            OpenClip();
            r.before();
            EXPECT_FALSE(r.ran()) << "the effect was there before the command";
            if (channel == 0) DispatchKeyDown(static_cast<std::int16_t>(*r.ctrl), kCtrlMask);
            if (channel == 1) DispatchKeyDown(static_cast<std::int16_t>(*r.alt), kAltMask);
            if (channel == 2) SendMessage(kForm->hWnd(), WM_SYSCOMMAND, r.command, 0);
            EXPECT_TRUE(r.ran());
            if (!kForm.IsLoaded()) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                (void)*kForm;  // the next row needs a player again
            }
        }
    }
}

}  // namespace
}  // namespace tolvanix
