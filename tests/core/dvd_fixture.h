// The player with a scripted DVD navigator beside the simulated filter
// graphs: DVD folders on disk whose discs behave as their ScriptedDisc says,
// the navigator's clock run on with the play tick.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <optional>

#include "core/dvd_host.h"
#include "core/dvd_playback.h"
#include "core/open_road.h"
#include "platform/dvd/scripted_navigator.h"
#include "play_fixture.h"
#include "support/test_files.h"

namespace tolvanix::test {

class DvdFixture : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        dvd_ = platform::ScriptedNavigator::Create();
        navigator_.emplace(dvd_->Factory());
    }
    void TearDown() override {
        PlayFixture::TearDown();
        mForm.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        navigator_.reset();
    }

    // A DVD folder name/VIDEO_TS/ holding its two files (one byte each)
    // with the disc in it; answers the path of its VIDEO_TS.IFO.
    QString Disc(platform::ScriptedDisc disc, const QString& name = QStringLiteral("film")) {
        const QString folder = dir_.path() + "/" + name + "/VIDEO_TS/";
        QDir().mkpath(folder);
        Put(folder + "VIDEO_TS.IFO", "x");
        Put(folder + "VIDEO_TS.VOB", "x");
        dvd_->AddDisc(folder, std::move(disc));
        return folder + "VIDEO_TS.IFO";
    }
    // Two titles longer than 10 s, as the fixture disc has them.
    static platform::ScriptedDisc TwoTitles() {
        platform::ScriptedDisc d;
        d.titles = {{.seconds = 14}, {.seconds = 16, .colour = QColor(255, 0, 0)}};
        return d;
    }
    // The same disc starting in its title menu of two buttons.
    static platform::ScriptedDisc MenuDisc() {
        platform::ScriptedDisc d = TwoTitles();
        d.startsInMenu = true;
        d.menuButtons = {1, 2};
        return d;
    }

    // The control of the host; the test fails when there is none.
    platform::ScriptedVidControl& Dvd() const {
        platform::ScriptedVidControl* c = dvd_->Newest();
        EXPECT_NE(c, nullptr);
        if (c == nullptr) throw std::runtime_error("no DVD control");
        return *c;
    }
    bool Called(const QString& call) const { return dvd_->Newest() && Dvd().Calls().contains(call); }
    QStringList Calls() const { return dvd_->Newest() ? Dvd().Calls() : QStringList(); }

    // The navigator's clock and the tick, in 200 ms steps.
    void PlayDvd(int ms) {
        for (int t = 0; t < ms; t += 200) {
            dvd_->AdvanceMs(200);
            Tick();
        }
    }

    std::shared_ptr<platform::ScriptedNavigator> dvd_;
    std::optional<platform::ScopedVidControlFactory> navigator_;
};

}  // namespace tolvanix::test
