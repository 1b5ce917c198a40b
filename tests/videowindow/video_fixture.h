// A fresh main window and video window for each test, with the settings at
// their start-up values and nothing open.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <vector>

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/settings_store.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "platform/win/win.h"
#include "support/forms.h"
#include "videowindow/video_form.h"

namespace tolvanix::test {

// Records every message that reaches the procedure a window procedure
// passes on to, standing in for that slot; answers `answer` without
// going further (so no default action runs).
struct Recorder {
    explicit Recorder(platform::WndProcId& slot, platform::LResult answer = 0) : slot_(slot), saved_(slot) {
        slot = platform::RegisterWndProc(
            [this, answer](platform::Hwnd, platform::Uint m, platform::WParam w, platform::LParam) {
                seen.push_back({m, w});
                return answer;
            });
    }
    ~Recorder() { slot_ = saved_; }
    bool Saw(platform::Uint msg) const {
        for (const auto& s : seen)
            if (s.first == msg) return true;
        return false;
    }
    std::vector<std::pair<platform::Uint, platform::WParam>> seen;

  private:
    platform::WndProcId& slot_;
    platform::WndProcId saved_;
};

class VideoWindowTest : public ::testing::Test {
  protected:
    using Recorder = test::Recorder;

    void SetUp() override {
        test::UnloadForms();
        platform::RegistryStore::Default().DeleteKey(platform::RegHive::CurrentUser, "Software\\Tolvanix");
        gAppDir = AddBackslash(QCoreApplication::applicationDirPath());
        kForm.Get();  // the main window is up first, as in the player
    }
    void TearDown() override {
        gFullScreen = 0;
        gVideoShown = 0;
        gVideoHide = 0;
        test::UnloadForms();
    }

    // Makes the video window again; `between` runs while it is unloaded
    // (its closing writes the settings of its place).
    template <typename F>
    static VForm& Reload(F between) {
        gVideoCloseStops = 0;
        vForm.Unload();
        gVideoCloseStops = 1;
        between();
        return *vForm;
    }
};

}  // namespace tolvanix::test
