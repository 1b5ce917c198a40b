// The play tick's and the commands' player: the simulated player with the
// tick fired by hand as its manual clock runs on, and the readings the
// tests compare.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "simulated_player.h"
#include "videowindow/video_form.h"

namespace tolvanix::test {

class PlayFixture : public SimulatedPlayer {
  protected:
    void SetUp() override {
        SimulatedPlayer::SetUp();
        gVideoHide = 1;
        ASSERT_EQ(gMediaKind, MediaNone);
        ASSERT_EQ(gBarWidth, 3000);
    }
    void TearDown() override {
        CloseMediaAndVideo(CloseIdle);
        SimulatedPlayer::TearDown();
    }

    // A file on disk that the engine plays for `seconds`.
    QString File(const QString& name, double seconds, platform::SimulatedFile file = {}) {
        file.duration = seconds;
        return AddFile(name, file);
    }

    // One tick of the play tick, as the timer fires it: only while it is on.
    void Tick() {
        if (kForm->TimerUpdatePlayInfo.Enabled()) kForm->TimerUpdatePlayInfo.Tick();
    }
    // The clock runs on by ms in 200 ms ticks.
    void Play(int ms) {
        for (int t = 0; t < ms; t += 200) {
            media_->AdvanceMs(200);
            Tick();
        }
    }

    std::shared_ptr<platform::SimulatedGraph> Graph() const { return MainGraph(); }
    // Readings of the main graph that stay harmless when nothing was opened.
    platform::FilterState RunState() const {
        const auto g = Graph();
        return g ? g->RunState() : static_cast<platform::FilterState>(-1);
    }
    double Rate() const {
        const auto g = Graph();
        if (!g) return -1;
        const auto r = g->Rate();
        return r ? *r : -1;
    }
    // Moves the graph behind the player's back, as the engine itself might.
    bool MoveGraphTo(double seconds) {
        const auto g = Graph();
        return g && g->SetCurrentPosition(seconds) == platform::HResult::Ok;
    }
    double GraphSeconds() const {
        const auto g = Graph();
        if (!g) return -1;
        const auto p = g->CurrentPosition();
        return p ? *p : -1;
    }

    QString Info() const { return kForm->LabPlayInfo.Caption(); }
    QString TimeText() const { return kForm->LabPlayTime.Caption(); }
    QString Button() const { return kForm->LabCtlButton(1).Caption(); }
    float Marker() const { return kForm->LabPlayPos.Left(); }

    // Play-list rows as the panel keeps them: display text and full path.
    void SetPlayList(const QStringList& paths) {
        kForm->ListJustFile.Clear();
        kForm->ListFullFile.Clear();
        for (int i = 0; i < paths.size(); ++i) {
            kForm->ListJustFile.AddItem(QString::number(i + 1) + ". " + GetFileName(paths[i]));
            kForm->ListFullFile.AddItem(paths[i]);
        }
    }
};

}  // namespace tolvanix::test
