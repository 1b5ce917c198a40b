// Playing a file through the filter graph, on the simulated engine: the
// open with its limits and its two modes, the picture in the video window,
// the engine operations and the release.
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <stdexcept>

#include "core/graph_build.h"
#include "core/graph_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/simulated_player.h"
#include "platform/win/window_services.h"
#include "support/failure_reports.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

using platform::FilterState;
using platform::SimulatedFile;

// Adds nothing to SimulatedPlayer: every test below runs on its simulated engine, whose files are
// made with AddFile and whose graphs are read back through media_ and MainGraph().
class GraphPlayback : public test::SimulatedPlayer {};

// One open per row, each into a freshly named file, checking what the open leaves in the globals
// and on the form. The rows pin the limits: a file of one second or less, or one that cannot seek,
// plays stand-alone, while 1.001 s already seeks. These all fail: 60000 s, zero length, 0.0004 s
// (0.4 ms), an unreadable length, a preroll that never ends and a source that cannot open.
TEST_F(GraphPlayback, OpenDecidesTheModeByLimitsAndSeeking) {
    struct Case {
        const char* what;
        SimulatedFile file;
        // Expected gOpenMode; it also fixes the expected play state, the caption of button 1 and
        // whether a running graph must exist.
        std::int16_t openMode;
        QString status;
        std::int32_t duration;  // gDuration afterwards
        // Expected gBaseRate, the engine's base rate as a whole number: 0.5 gives 0 while 1.5 and
        // 2.5 both give 2, so a half goes to the even neighbour; every stand-alone or failed open
        // expects 0.
        std::int32_t baseRate;
    };
    const Case cases[] = {
        {"ten seconds", {.duration = 10.0}, OpenSeekable, "正在播放 ", 10000, 1},
        {"exactly a second", {.duration = 1.0}, OpenStandalone, "独立播放 ", 1000, 0},
        // 1.001 x 1000 is 1000.999... in binary: it must still read 1001 ms.
        {"a millisecond more", {.duration = 1.001}, OpenSeekable, "正在播放 ", 1001, 1},
        {"not seekable", {.duration = 100.0, .seekable = false}, OpenStandalone, "独立播放 ", 100000, 0},
        {"just under the limit", {.duration = 59999.999}, OpenSeekable, "正在播放 ", 59999999, 1},
        {"the limit itself", {.duration = 60000.0}, OpenNone, "无法播放 ", 0, 0},
        {"no length", {.duration = 0.0}, OpenNone, "无法播放 ", 0, 0},
        {"under a millisecond", {.duration = 0.0004}, OpenNone, "无法播放 ", 0, 0},
        {"duration unreadable", {.durationFails = true}, OpenNone, "无法播放 ", 0, 0},
        {"never prerolls", {.prerollNeverEnds = true}, OpenNone, "无法播放 ", 0, 0},
        {"no source at all", {.openFails = true}, OpenNone, "无法播放 ", 0, 0},
        {"half rate", {.duration = 5.0, .baseRate = 0.5}, OpenSeekable, "正在播放 ", 5000, 0},
        {"rate one and a half", {.duration = 5.0, .baseRate = 1.5}, OpenSeekable, "正在播放 ", 5000, 2},
        {"rate two and a half", {.duration = 5.0, .baseRate = 2.5}, OpenSeekable, "正在播放 ", 5000, 2},
    };
    // Names the files f0.mp4, f1.mp4 and so on, so no row opens a file that an earlier row
    // registered with other settings.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString("f%1.mp4").arg(n++);
        const QString path = AddFile(name, c.file);
        // Puts the state back to idle before each open, so a row cannot inherit the mode, duration
        // or graph of the one before.
        ResetPlayState(CloseIdle);
        // The tick goes off first so that the Ticking() check below proves the open itself turned
        // it back on, whether it succeeded or not.
        kForm->TimerUpdatePlayInfo.SetEnabled(false);
        // OpenDirectShowFile is called directly, past OpenMediaFile, so the media kind that call
        // would choose from the extension is set by hand.
        gMediaKind = MediaFile;
        OpenDirectShowFile(path);
        EXPECT_EQ(gOpenMode, c.openMode);
        EXPECT_EQ(gPlayState, c.openMode == OpenNone ? PlayStopped : PlayPlaying);
        EXPECT_EQ(Status(), c.status + name);
        EXPECT_EQ(gMediaPath, path);
        EXPECT_EQ(gMediaName, name);
        EXPECT_EQ(gDuration, c.duration);
        EXPECT_EQ(gBaseRate, c.baseRate);
        EXPECT_TRUE(Ticking());  // on after every attempt
        EXPECT_EQ(kForm->LabCtlButton(1).Caption(), c.openMode == OpenNone ? ">" : "||");
        // A failed open leaves no engine interface and no graph alive; a successful one leaves the
        // main graph running.
        if (c.openMode == OpenNone) {
            EXPECT_EQ(gMediaControl, nullptr);
            EXPECT_TRUE(media_->LiveGraphs().empty());
        } else {
            ASSERT_NE(MainGraph(), nullptr);
            EXPECT_EQ(MainGraph()->RunState(), FilterState::Running);
        }
        // Drops the graph so that the next row's open starts with none live.
        ReleaseGraph();
    }
}

// An empty file, a path registered with the engine but absent from the disk, and a folder all fail
// before any graph is made, shown by GraphsMade staying where it was.
TEST_F(GraphPlayback, BadFilesFailWithoutAGraph) {
    const QString empty = dir_.path() + "/empty.mp4";
    test::Put(empty, QByteArray());
    // Registered with default settings, so the engine alone would accept these paths and only what
    // is on the disk sets them apart from a playable file.
    media_->AddFile(empty, {});
    const QString missing = dir_.path() + "/missing.mp4";
    media_->AddFile(missing, {});
    for (const QString& path : {empty, missing, dir_.path()}) {
        SCOPED_TRACE(path.toStdString());
        gMediaKind = MediaFile;
        const int made = media_->GraphsMade();
        OpenDirectShowFile(path);
        EXPECT_EQ(media_->GraphsMade(), made);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_TRUE(Status().startsWith("无法播放 "));
        EXPECT_EQ(gMediaKind, MediaFile);  // kind, path and name stay
        EXPECT_EQ(gMediaPath, path);
    }
}

TEST_F(GraphPlayback, AFileThatVanishesDuringTheOpenFails) {
    // Declared before AddFile because the callback captures it by reference and must see the path
    // AddFile returns; the callback removes the file once the engine first reads data, midway
    // through the open.
    QString path;
    path = AddFile("gone.mp4", {.duration = 5.0, .onFirstData = [&] { QFile::remove(path); }});
    gMediaKind = MediaFile;
    OpenDirectShowFile(path);
    EXPECT_EQ(gOpenMode, OpenNone);
    EXPECT_EQ(Status(), "无法播放 gone.mp4");
    EXPECT_TRUE(media_->LiveGraphs().empty());
}

// The engine may fail with anything at all: the open still ends as a failed
// open, said and logged, with the tick on, and never leaves "正在载入 " up.
TEST_F(GraphPlayback, AFailureOfAnyKindDuringTheOpenEndsAsAFailedOpen) {
    // Each row installs a callback that throws on the engine's first read of data: one a
    // std::exception, one a bare int, which a handler for std::exception alone would not catch.
    struct Case {
        const char* what;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("graph broke"); }},
        {"a thrown number", [] { throw 7; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString("broken%1.mp4").arg(n++);
        const QString path = AddFile(name, {.duration = 5.0, .onFirstData = c.fail});
        kForm->TimerUpdatePlayInfo.SetEnabled(false);
        // Counts failure reports made while it lives; exactly one per failed open is expected.
        test::ExpectedFailures failures;
        // Goes through OpenMediaFile, the whole open road, so the throw must be caught somewhere
        // inside that call or it would end the test itself.
        OpenMediaFile(path);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(Status(), "无法播放 " + name);
        EXPECT_TRUE(Ticking());
        EXPECT_TRUE(media_->LiveGraphs().empty());
        EXPECT_EQ(failures.Count(), 1);
    }
}

// With part play on, a seekable file opens at the same fraction of its length as the range start
// is of the bar: 1500 of 3000 is a half, and half of 600 s is 300000 ms.
TEST_F(GraphPlayback, PartPlayStartsANewFileAtTheSameProportion) {
    gPartPlay = 1;
    gPartStart = 1500;  // half of 3000
    gPartEnd = 3000;
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("ten_minutes.mp4", {.duration = 600.0}));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(GetGraphPosition(), 300000);
    ReleaseGraph();
    // Stand-alone files never move to the range start.
    gMediaKind = MediaFile;
    // A 1.0 s file is stand-alone, so the same range leaves it at 0.
    OpenDirectShowFile(AddFile("short.mp4", {.duration = 1.0}));
    ASSERT_EQ(gOpenMode, OpenStandalone);
    EXPECT_EQ(GetGraphPosition(), 0);
}

// The first picture loads the video window and sets gVideoShown whether or not gVideoHide asks for
// it hidden; only Visible() follows gVideoHide.
TEST_F(GraphPlayback, TheFirstPictureBringsTheVideoWindowUp) {
    struct Case {
        const char* what;
        std::int16_t hide;
        bool visible;
    };
    for (const Case c : {Case{"shown", 0, true}, Case{"hidden", 1, false}}) {
        SCOPED_TRACE(c.what);
        // Unloads the video window, so the load checked below is this open's own.
        CloseVideoWindows();
        gVideoHide = c.hide;
        gMediaKind = MediaFile;
        OpenDirectShowFile(AddFile(QString("%1.mp4").arg(c.what), {.width = 64, .height = 48}));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        EXPECT_EQ(gVideoShown, 1);
        ASSERT_TRUE(vForm.IsLoaded());
        EXPECT_EQ(vForm->Visible(), c.visible);
        // The renderer's window sits in PicVideo, at its full size.
        const Hwnd picture = vForm->PicVideo.hWnd();
        ASSERT_GT(gVideoWnd, 0);
        EXPECT_EQ(platform::GetParent(gVideoWnd), picture);
        EXPECT_EQ(platform::GetWindowText(gVideoWnd), "ActiveMovie Window");
        platform::Rect inner, outer;
        ASSERT_TRUE(platform::GetClientRect(gVideoWnd, &inner));
        ASSERT_TRUE(platform::GetClientRect(picture, &outer));
        EXPECT_EQ(inner.right - inner.left, outer.right - outer.left);
        EXPECT_EQ(inner.bottom - inner.top, outer.bottom - outer.top);
        ReleaseGraph();
    }
}

TEST_F(GraphPlayback, SoundAfterPictureClosesTheVideoWindowAndPictureAfterPictureKeepsIt) {
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("first.mp4"));
    ASSERT_EQ(gVideoShown, 1);
    // Kept to show that the second open builds a renderer window of its own instead of reusing
    // this one.
    const Hwnd firstRenderer = gVideoWnd;
    // A second picture over a full-screen one keeps the window as it is.
    gFullScreen = 1;
    StopCurrentMedia();
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("second.mp4"));
    EXPECT_EQ(gVideoShown, 1);
    EXPECT_EQ(gFullScreen, 1);
    EXPECT_TRUE(vForm.IsLoaded());
    EXPECT_GT(gVideoWnd, 0);
    EXPECT_NE(gVideoWnd, firstRenderer);
    // Sound only: the window goes.
    StopCurrentMedia();
    gMediaKind = MediaFile;
    // A sound-only file, after which gVideoShown, gFullScreen and gVideoWnd are all 0 and the
    // window is unloaded or hidden.
    OpenDirectShowFile(AddFile("song.mp3", {.hasVideo = false}));
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(gVideoShown, 0);
    EXPECT_EQ(gFullScreen, 0);
    EXPECT_EQ(gVideoWnd, 0);
    EXPECT_FALSE(vForm.IsLoaded() && vForm->Visible());
}

TEST_F(GraphPlayback, TopmostSettingMakesTheNewVideoWindowTopmost) {
    gTopmost = 1;
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("top.mp4"));
    ASSERT_EQ(gVideoShown, 1);
    EXPECT_TRUE(platform::IsTopmost(vForm->hWnd()));
}

TEST_F(GraphPlayback, SeekPausesAndTakesTheSpeedBackToNormal) {
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("speed.mp4", {.duration = 60.0}));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    // Speeds the engine up; gSpeed is set by hand beside it, as the seek must put both back to
    // normal.
    ASSERT_TRUE(SetGraphSpeed(1.6f, 0));
    gSpeed = 1.6f;
    // Compared with 1.6f widened to double, not with 1.6, since the float value is not exactly
    // 1.6.
    EXPECT_DOUBLE_EQ(*gMediaPosition->Rate(), static_cast<double>(1.6f));
    // A seek to 30000 ms sets the rate and gSpeed back to 1.0 and leaves the graph paused at that
    // position.
    SeekGraph(30000);
    EXPECT_EQ(gSpeed, 1.0f);
    EXPECT_DOUBLE_EQ(*gMediaPosition->Rate(), 1.0);
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Paused);
    EXPECT_EQ(GetGraphPosition(), 30000);
    // With no range set the part start is 0: the graph goes back to 0 and runs again.
    ReplayGraphFromPartStart();
    EXPECT_EQ(GetGraphPosition(), 0);
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Running);
}

TEST_F(GraphPlayback, StandaloneFilesTakeNoSeekAndNoSpeed) {
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("live.mp4", {.duration = 30.0, .seekable = false}));
    ASSERT_EQ(gOpenMode, OpenStandalone);
    // 2000 ms of play pass; the seek and the replay that follow are both ignored, so the position
    // stays at 2000.
    media_->AdvanceMs(2000);
    SeekGraph(20000);
    ReplayGraphFromPartStart();
    EXPECT_EQ(GetGraphPosition(), 2000);
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Running);
    EXPECT_FALSE(SetGraphSpeed(2.0f, 0));
    // Run and pause still apply.
    PauseGraph();
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Paused);
    RunGraph();
    EXPECT_EQ(MainGraph()->RunState(), FilterState::Running);
}

// SetGraphSpeed changes the rate only with a non-zero gBaseRate and a play state of playing or
// paused; ended, stopped or a zero base rate return false and leave the rate alone.
TEST_F(GraphPlayback, SpeedNeedsABaseRateAndAPlayingOrPausedFile) {
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("rate.mp4", {.duration = 30.0}));
    ASSERT_EQ(gBaseRate, 1);
    struct Case {
        std::int32_t baseRate;
        std::int16_t state;
        bool set;
    };
    const Case cases[] = {{1, PlayPlaying, true},
                          {1, PlayPaused, true},
                          {1, PlayEnded, false},
                          {1, PlayStopped, false},
                          {0, PlayPlaying, false}};
    for (const Case& c : cases) {
        gBaseRate = c.baseRate;
        gPlayState = c.state;
        // The rate goes back to 1.0 before each row, so a refused call shows as 1.0 and not as the
        // 0.5 of the row before.
        ASSERT_TRUE(platform::Succeeded(gMediaPosition->SetRate(1.0)));
        EXPECT_EQ(SetGraphSpeed(0.5f, 0), c.set);
        EXPECT_DOUBLE_EQ(*gMediaPosition->Rate(), c.set ? 0.5 : 1.0);
    }
}

TEST_F(GraphPlayback, PositionIsReadInWholeMillisecondsOfDoublePrecision) {
    gMediaKind = MediaFile;
    EXPECT_EQ(GetGraphPosition(), 0);  // no graph
    // 59999 s is just under the limit and long enough for every time in the table.
    OpenDirectShowFile(AddFile("long.mp4", {.duration = 59999.0}));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    struct Case {
        double seconds;
        std::int32_t ms;
    };
    // Past 4.66 hours a float loses milliseconds (16777.217 s read as
    // 16777216 ms); a time a hair under a whole millisecond in binary
    // floating point still reads as that millisecond.
    const Case cases[] = {{20000.0013, 20000001},
                          {16777.217, 16777217},
                          {16777.2175, 16777217},
                          {59998.999, 59998999},
                          {1.001, 1001},
                          {1.9999999, 2000},
                          {1.9989, 1998},
                          {0.5, 500},
                          {0.0, 0}};
    for (const Case c : cases) {
        // Each time is set on the engine in seconds and must come back as the nearest whole
        // millisecond: 1.9999999 s gives 2000, 1.9989 s gives 1998.
        ASSERT_TRUE(platform::Succeeded(gMediaPosition->SetCurrentPosition(c.seconds)));
        EXPECT_EQ(GetGraphPosition(), c.ms) << c.seconds;
    }
    ReleaseGraph();
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("unreadable.mp4", {.positionReadFails = true}));
    EXPECT_EQ(GetGraphPosition(), 0);
}

TEST_F(GraphPlayback, MuteAndUnmuteSetTheGraphsOwnLevel) {
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("loud.mp4"));
    // The graph's own level is 0 after the open; mute sets it to -10000 and unmute returns it to
    // 0.
    EXPECT_EQ(MainGraph()->LastVolume(), 0);
    MuteGraph();
    EXPECT_EQ(MainGraph()->LastVolume(), -10000);
    UnmuteGraph();
    EXPECT_EQ(MainGraph()->LastVolume(), 0);
}

TEST_F(GraphPlayback, ReleaseLetsEveryReferenceGoAndKeepsTheState) {
    // With gAltGraphCapture on, the open builds a second graph beside the main one, so two graphs
    // are live.
    gAltGraphCapture = 1;
    gMediaKind = MediaFile;
    OpenDirectShowFile(AddFile("two_graphs.mp4"));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(media_->LiveGraphs().size(), 2u);
    // The alternate graph is built but never run.
    ASSERT_NE(gAltGraph, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::SimulatedGraph>(gAltGraph)->RunState(),
              FilterState::Stopped);
    // The release lets both graphs go and clears all five engine interface globals, yet keeps
    // gOpenMode and gVideoShown.
    ReleaseGraph();
    EXPECT_TRUE(media_->LiveGraphs().empty());
    EXPECT_EQ(gMediaControl, nullptr);
    EXPECT_EQ(gMediaPosition, nullptr);
    EXPECT_EQ(gBasicAudio, nullptr);
    EXPECT_EQ(gVideoWindow, nullptr);
    EXPECT_EQ(gBasicVideo, nullptr);
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(gVideoShown, 1);
    // Every operation is quiet without a graph.
    RunGraph();
    PauseGraph();
    SeekGraph(100);
    MuteGraph();
    ReleaseGraph();
    // SetGraphSpeed reports false when there is no graph.
    EXPECT_FALSE(SetGraphSpeed(1.0f, 0));
}

}  // namespace
}  // namespace tolvanix
