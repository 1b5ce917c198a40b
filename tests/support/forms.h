// Every test that loads the player's forms leaves with none loaded: the
// dialogs, the video window and the main window are unloaded as the
// program's own close would do it, and Qt frees them.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <functional>

#include <gtest/gtest.h>

#include "core/dvd_host.h"
#include "core/flash_host.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "dialogs/about_box.h"
#include "dialogs/associations_dialog.h"
#include "dialogs/custom_types_dialog.h"
#include "dialogs/goto_dialog.h"
#include "dialogs/part_dialog.h"
#include "dialogs/properties_dialog.h"
#include "dialogs/regist_form.h"
#include "dialogs/settings_dialog.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "support/wait_for.h"
#include "videowindow/video_form.h"

namespace tolvanix::test {

inline void UnloadForms() {
    aForm.Unload();
    cForm.Unload();
    eForm.Unload();
    gForm.Unload();
    lForm.Unload();
    sForm.Unload();
    bForm.Unload();
    rForm.Unload();
    mForm.Unload();
    fForm.Unload();
    // The program's own unload of the video window closes nothing.
    gVideoCloseStops = 0;
    vForm.Unload();
    kForm.Unload();
    vForm.Unload();  // in case the main window's close made it again
    gVideoCloseStops = 1;
    // The holders free unloaded forms once the event loop comes back.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until the main window's play tick has run `ticks` more times: the
// player's own later looks at what plays, for a test that something did not
// happen meanwhile (a paused movie stands still at each of them). False when
// they did not come within timeoutMs.
inline bool WaitForPlayTicks(int ticks, int timeoutMs = kWaitMs) {
    platform::forms::Timer& timer = kForm->TimerUpdatePlayInfo;
    const std::function<void()> original = timer.onTimer;
    int seen = 0;
    timer.onTimer = [&] {
        if (original) original();
        ++seen;
    };
    const bool came = WaitFor([&] { return seen >= ticks; }, timeoutMs);
    timer.onTimer = original;
    return came;
}

// A test of the whole player on real media: it starts with no forms and
// nothing of ours in the store, the main window loaded, and ends with what
// it opened closed and every form unloaded.
class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        (void)*kForm;
    }
    void TearDown() override {
        CloseMediaCommand();
        UnloadForms();
    }
};

// A test of the whole player with its real timers and the video window kept
// hidden at the start: a clean store, the program's folder and the main
// window loaded; at the end what it opened is closed as when idle and every
// form unloaded.
class HiddenVideoPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
        (void)*kForm;
        gVideoHide = 1;
    }
    void TearDown() override {
        CloseMediaAndVideo(CloseIdle);
        UnloadForms();
    }
};

}  // namespace tolvanix::test
