// Flash movies through the open road on our own SWF engine, paced by the
// real timers: the movie's frames show in the player window that sits in
// the video window, Ctrl+P pauses and resumes, the steps and a drag of the
// position bar go to their frames at the movie's own rate, a movie that
// stops itself turns the state to paused, and movies that cannot be shown
// say so.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

#include "core/flash_host.h"
#include "core/flash_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/startup.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "e2e/flash_movie_fixture.h"
#include "mainwindow/key_tables.h"
#include "mainwindow/main_form.h"
#include "platform/registry/registry_store.h"
#include "platform/win/window_services.h"
#include "support/failure_reports.h"
#include "support/saved_picture.h"
#include "support/swf_fixtures.h"
#include "support/test_env.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::forms::vbLeftButton;

class FlashMovies : public test::FlashMovieTest {
  protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QString Button() { return kForm->LabCtlButton(1).Caption(); }

    QTemporaryDir dir_;
};

TEST_F(FlashMovies, TheColourMovieShowsItsFramesAndPausesWithCtrlP) {
    // Red, green and blue, a second each at 25 frames a second.
    const QString path = test::FixturePath("colors.swf");
    OpenMediaFile(path);
    ASSERT_EQ(gOpenMode, OpenSeekable) << Info().toStdString();
    EXPECT_EQ(FlashFramesPerSecond(), 25);
    EXPECT_EQ(gDuration, 72);
    EXPECT_EQ(Info(), "正在播放 colors.swf");
    ASSERT_GT(gFlashWnd, 0);
    EXPECT_EQ(platform::GetParent(gFlashWnd), vForm->PicVideo.hWnd());
    EXPECT_TRUE(test::WaitFor([] { return Near(Middle(), Qt::red); }));
    EXPECT_TRUE(test::WaitFor([] { return gPosition >= 30 && Near(Middle(), Qt::green); }));
    // The whole movie lasts under three seconds at its own rate.
    EXPECT_TRUE(kForm->LabPlayTime.Caption().endsWith("/0:02")) << kForm->LabPlayTime.Caption().toStdString();

    CtrlKey('P');
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(Button(), ">");
    EXPECT_EQ(Info(), "暂停播放 colors.swf");
    const std::int32_t held = GetFlashFrame();
    ASSERT_TRUE(test::WaitForPlayTicks(3));
    EXPECT_EQ(GetFlashFrame(), held) << "a paused movie stands still";
    EXPECT_EQ(Info(), "暂停播放 colors.swf");

    CtrlKey('P');
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Button(), "||");
    EXPECT_EQ(Info(), "正在播放 colors.swf");
    EXPECT_TRUE(test::WaitFor([&] { return GetFlashFrame() > held; }));
    // Played to the end of its range, it ends there in blue.
    EXPECT_TRUE(test::WaitFor([] { return gPlayState == PlayEnded; }));
    EXPECT_EQ(Info(), "结束播放 colors.swf");
    EXPECT_TRUE(Near(Middle(), Qt::blue));
}

// Ctrl+B on a paused movie saves the frame it shows.
TEST_F(FlashMovies, CtrlBSavesThePausedFrame) {
    gVideoHide = 0;
    OpenMediaFile(test::FixturePath("colors.swf"));
    ASSERT_EQ(gOpenMode, OpenSeekable) << Info().toStdString();
    ASSERT_TRUE(test::WaitFor([] { return Near(Middle(), Qt::red); }));
    CtrlKey('P');
    ASSERT_EQ(gPlayState, PlayPaused);
    const QColor shown = Middle();
    ASSERT_TRUE(Near(shown, Qt::red) || Near(shown, Qt::green)) << Text(shown);

    test::AnswerSaveDialog("flash.BMP");
    CtrlKey('B');
    platform::forms::SetFileDialogScript({});
    const QImage saved = test::SavedPicture("flash.BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_TRUE(Near(test::CentreColour(saved), shown))
        << Text(test::CentreColour(saved)) << " for " << Text(shown);
}

TEST_F(FlashMovies, StepsAndADragGoToTheirFramesAtTheMoviesRate) {
    // 1000 empty frames at 25 a second: 40 seconds.
    test::swf::MovieWriter writer(QSize(160, 120), 25);
    writer.SetBackground(Qt::darkCyan);
    for (int f = 0; f < 1000; ++f) writer.ShowFrame();
    OpenMediaFile(Write("long.swf", writer.Finish()));
    ASSERT_EQ(gOpenMode, OpenSeekable) << Info().toStdString();
    ASSERT_EQ(gDuration, 997);
    CtrlKey('P');
    ASSERT_EQ(gPlayState, PlayPaused);
    UpdatePlayTimeLabel();
    const std::int32_t start = gPosition;
    ASSERT_LT(start, 25);

    // Ten seconds are 250 frames.
    StepForward();
    EXPECT_EQ(GetFlashFrame(), start + 250);
    EXPECT_EQ(kForm->LabPlayTime.Caption(), "0:10/0:39");
    StepForward();
    EXPECT_EQ(GetFlashFrame(), start + 500);
    StepBackward();
    EXPECT_EQ(GetFlashFrame(), start + 250);
    ASSERT_TRUE(test::WaitForPlayTicks(2));
    EXPECT_EQ(GetFlashFrame(), start + 250) << "the steps leave a paused movie paused";

    // The thumb dragged to the middle of the bar: frame 498, 0:19.
    platform::forms::Label& thumb = kForm->LabPlayPos;
    thumb.onMouseDown(vbLeftButton, 0, 0, 90);
    thumb.onMouseMove(vbLeftButton, 0, 1500 - thumb.Left(), 90);
    thumb.onMouseUp(vbLeftButton, 0, 0, 90);
    EXPECT_EQ(GetFlashFrame(), BarToPosition(1500));
    EXPECT_EQ(BarToPosition(1500), 498);
    EXPECT_EQ(kForm->LabPlayTime.Caption(), "0:19/0:39");
    EXPECT_EQ(gPlayState, PlayPaused);

    // Playing on from there, the movie runs at its rate.
    CtrlKey('P');
    EXPECT_TRUE(test::WaitFor([] { return GetFlashFrame() >= 498 + 25; }));
}

TEST_F(FlashMovies, AMovieThatStopsItselfIsShownPausedOnce) {
    // 40 frames at 60 a second; frame 20 stops the movie.
    OpenMediaFile(Write("stop20.swf", test::swf::StopAt20Movie()));
    ASSERT_EQ(gOpenMode, OpenSeekable) << Info().toStdString();
    EXPECT_TRUE(test::WaitFor([] { return gPlayState == PlayPaused; }));
    EXPECT_EQ(GetFlashFrame(), 20);
    EXPECT_EQ(gPosition, 20);
    EXPECT_EQ(Button(), ">");
    EXPECT_EQ(Info(), "暂停播放 stop20.swf");
    // The ticks after it write nothing more.
    kForm->LabPlayInfo.SetCaption(QStringLiteral("untouched"));
    ASSERT_TRUE(test::WaitForPlayTicks(3));
    EXPECT_EQ(Info(), "untouched");
    EXPECT_EQ(GetFlashFrame(), 20);
}

TEST_F(FlashMovies, WhatCannotBeShownSaysSo) {
    // A movie the engine refuses is logged as a failed open.
    test::ExpectedFailures failures;
    const QByteArray good = test::swf::StopAt20Movie();
    // A movie of the newer script kind, a text file, a header cut short.
    test::swf::MovieWriter abc(QSize(160, 120), 24);
    abc.Tag(82, QByteArray("\x01\x00\x00\x00\0\x10\x00\x2e\x00", 9));
    abc.ShowFrame();
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"script.swf", abc.Finish()},
        {"notes.swf", "These are notes, not a movie.\n"},
        {"cut.swf", good.left(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMediaFile(Write(c.name, c.bytes));
        EXPECT_EQ(Info(), QStringLiteral("无法播放 ") + c.name);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(Button(), ">");
        EXPECT_TRUE(kForm->TimerUpdatePlayInfo.Enabled());
        EXPECT_FALSE(fForm.IsLoaded());
    }
}

TEST_F(FlashMovies, TheStandaloneSettingPlaysAMovieWithoutPositions) {
    gFlashSelfMode = 1;
    OpenMediaFile(test::FixturePath("colors.swf"));
    EXPECT_EQ(gOpenMode, OpenStandalone);
    EXPECT_EQ(gDuration, 75);
    EXPECT_EQ(Info(), "独立播放 colors.swf");
    EXPECT_TRUE(test::WaitFor([] { return GetFlashFrame() >= 30; }));
    // Nothing seeks it.
    StepForward();
    CtrlKey('P');
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "独立播放 colors.swf");
}

}  // namespace
}  // namespace tolvanix
