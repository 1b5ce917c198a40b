// What the Flash movie tests that run the open road with the real timers
// share: a clean store and the video window hidden at the start, every form
// unloaded at the end, and the picture of the player window read back.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include <cstdlib>
#include <string>

#include "core/flash_host.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/utilities.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "platform/win/window_services.h"
#include "support/forms.h"
#include "support/wait_for.h"

namespace tolvanix::test {

class FlashMovieTest : public HiddenVideoPlayerTest {
  protected:
    void SetUp() override {
        HiddenVideoPlayerTest::SetUp();
        gFlashSelfMode = 0;
    }
    void TearDown() override {
        HiddenVideoPlayerTest::TearDown();
        gFlashSelfMode = 0;
    }

    // The middle of the player window as it paints itself.
    static QColor Middle() {
        QImage shot;
        if (!platform::PrintWindow(gFlashWnd, &shot) || shot.isNull()) return {};
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }
    static bool Near(QColor a, QColor b) {
        return a.isValid() && std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 &&
               std::abs(a.blue() - b.blue()) < 60;
    }
    static std::string Text(QColor c) {
        return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
    }
    static QString Info() { return kForm->LabPlayInfo.Caption(); }
    static void CtrlKey(char key) { DispatchKeyDown(static_cast<std::int16_t>(key), 2); }
};

}  // namespace tolvanix::test
