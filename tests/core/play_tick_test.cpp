// The 200 ms play tick over single files and play lists, on the simulated
// engine: the end of the media, loop, the play range, the ended state and
// the walk through a play list.
#include <gtest/gtest.h>

#include "core/open_road.h"
#include "core/play_tick.h"
#include "core/playback_state.h"
#include "core/transport.h"
#include "play_fixture.h"

namespace tolvanix {
namespace {

using platform::FilterState;

class PlayTick : public test::PlayFixture {};

TEST_F(PlayTick, FilePlaysToItsEndAndRestsThere) {
    const QString a = File("a.mp4", 5.0);
    OpenMediaFile(a);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    ASSERT_EQ(Info(), "正在播放 a.mp4");

    Play(2000);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(TimeText(), "0:02/0:05");
    EXPECT_EQ(Marker(), 1200);  // 2 s of 5 on a bar of 3000

    Play(3200);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 a.mp4");
    EXPECT_EQ(Button(), ">");
    EXPECT_EQ(TimeText(), "0:05/0:05");
    EXPECT_EQ(Marker(), gPartEnd);
    EXPECT_EQ(RunState(), FilterState::Paused);

    // The ended state is stable: later ticks neither resume nor re-seek.
    const int graphs = media_->GraphsMade();
    Play(1000);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 a.mp4");
    EXPECT_EQ(RunState(), FilterState::Paused);
    EXPECT_EQ(media_->GraphsMade(), graphs);
}

TEST_F(PlayTick, LoopRestartsAtTheRangeStart) {
    gPartPlay = 1;
    gPartStart = 1500;  // half the bar: 5 s of a 10 s file
    const QString a = File("a.mp4", 10.0);
    OpenMediaFile(a);
    ASSERT_DOUBLE_EQ(GraphSeconds(), 5.0);
    gLoopPlay = 1;

    Play(5000);  // to the end
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 a.mp4");
    EXPECT_EQ(Button(), "||");
    EXPECT_EQ(RunState(), FilterState::Running);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 5.0);
    EXPECT_EQ(Marker(), 1500);
    Play(200);
    EXPECT_EQ(Marker(), 1560);

    // Loop turned on after the end restarts at the next tick.
    gLoopPlay = 0;
    Play(5400);
    ASSERT_EQ(gPlayState, PlayEnded);
    gLoopPlay = 1;
    Tick();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 5.0);
}

TEST_F(PlayTick, PartPlayStaysInsideItsRange) {
    gPartPlay = 1;
    gPartStart = 600;  // 2 s .. 5 s of a 10 s file
    gPartEnd = 1500;
    const QString a = File("a.mp4", 10.0);
    OpenMediaFile(a);
    ASSERT_DOUBLE_EQ(GraphSeconds(), 2.0);

    // Something put the media before A: the tick brings it back to A.
    ASSERT_TRUE(MoveGraphTo(0.5));
    Tick();
    EXPECT_EQ(Marker(), 600);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 2.0);
    EXPECT_EQ(RunState(), FilterState::Running);

    for (int t = 0; t < 4000; t += 200) {
        Play(200);
        EXPECT_GE(Marker(), 600);
        EXPECT_LE(Marker(), 1500);
    }
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 a.mp4");
    EXPECT_DOUBLE_EQ(GraphSeconds(), 5.0);
    EXPECT_EQ(RunState(), FilterState::Paused);
}

TEST_F(PlayTick, PausedBeforeTheRangeIsSoughtToItAndStaysPaused) {
    gPartPlay = 1;
    gPartStart = 900;  // 3 s of 10
    const QString a = File("a.mp4", 10.0);
    OpenMediaFile(a);
    TogglePlayPause();
    ASSERT_EQ(gPlayState, PlayPaused);
    ASSERT_TRUE(MoveGraphTo(1.0));
    Tick();
    EXPECT_EQ(Marker(), 900);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 3.0);
    EXPECT_EQ(RunState(), FilterState::Paused);
    EXPECT_EQ(gPlayState, PlayPaused);
}

TEST_F(PlayTick, TheEndedStateIsLeftByMovingTheMarkerOrTheRangeEnd) {
    const QString a = File("a.mp4", 10.0);
    OpenMediaFile(a);
    Play(10400);
    ASSERT_EQ(gPlayState, PlayEnded);

    // The marker dragged back to 1 s: the media plays on from there.
    SetPlayPosMarker(300);
    PauseMedia();
    SeekTo(BarToPosition(300));
    Tick();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 a.mp4");
    EXPECT_EQ(Button(), "||");
    EXPECT_EQ(RunState(), FilterState::Running);

    // Ended again, then the range end moved left of the marker: the media
    // is parked at the new end.
    Play(9400);
    ASSERT_EQ(gPlayState, PlayEnded);
    gPartPlay = 1;
    gPartEnd = 2400;  // 8 s
    Tick();
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Marker(), 2400);
    EXPECT_DOUBLE_EQ(GraphSeconds(), 8.0);
    EXPECT_EQ(RunState(), FilterState::Paused);
    EXPECT_EQ(TimeText(), "0:08/0:10");
}

TEST_F(PlayTick, NothingChangesWhileTheThumbIsDragged) {
    const QString a = File("a.mp4", 3.0);
    OpenMediaFile(a);
    Play(1000);
    gBarDragging = kTrue;
    const QString time = TimeText();
    const float marker = Marker();
    Play(3000);  // past the end meanwhile
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(TimeText(), time);
    EXPECT_EQ(Marker(), marker);
    gBarDragging = kFalse;
    Tick();
    EXPECT_EQ(gPlayState, PlayEnded);
}

TEST_F(PlayTick, FailedAndStandaloneFilesRestAtTheRangeStart) {
    gPartPlay = 1;
    gPartStart = 300;
    const struct {
        const char* name;
        double seconds;
        const char* info;
        const char* time;  // after 0.4 s
    } rows[] = {
        {"short.mp4", 1.0, "独立播放 short.mp4", "0:00/0:01"},
        {"broken.mp4", 0.0, "无法播放 broken.mp4", "0:00/0:00"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        OpenMediaFile(File(r.name, r.seconds));
        kForm->LabPlayPos.SetLeft(2000);
        Play(400);
        EXPECT_EQ(Info(), r.info);
        EXPECT_EQ(TimeText(), r.time);
        EXPECT_EQ(Marker(), 300);
        EXPECT_EQ(Button(), "||");
    }
}

TEST_F(PlayTick, AStreamErrorWhilePlayingEndsAsAFailedOpen) {
    // With or without loop: a broken graph is not taken for the end (loop
    // would restart it at every tick) but ends as a file that failed.
    for (const std::int16_t loop : {0, 1}) {
        SCOPED_TRACE(loop);
        platform::SimulatedFile broken;
        broken.failsAt = 1.0;
        OpenMediaFile(File("broken.mp4", 5.0, broken));
        gLoopPlay = loop;
        ASSERT_EQ(Info(), "正在播放 broken.mp4");
        const int graphs = media_->GraphsMade();
        Play(1400);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(gPlayState, PlayStopped);
        EXPECT_EQ(Info(), "无法播放 broken.mp4");
        EXPECT_EQ(gMediaPath, File("broken.mp4", 5.0, broken));
        EXPECT_EQ(TimeText(), "0:00/0:00");
        EXPECT_EQ(Marker(), gPartStart);
        EXPECT_EQ(Graph(), nullptr);
        EXPECT_EQ(media_->GraphsMade(), graphs);  // never restarted
        EXPECT_TRUE(Ticking());
        gLoopPlay = 0;
    }
}

TEST_F(PlayTick, NothingOpenNothingHappens) {
    kForm->LabPlayTime.SetCaption("x");
    kForm->TimerUpdatePlayInfo.Tick();
    EXPECT_EQ(TimeText(), "x");
    EXPECT_EQ(gPlayState, PlayStopped);
}

// --- play lists ------------------------------------------------------------------

class PlayListTick : public test::PlayFixture {
  protected:
    // Plays until the open path changes or the time runs out.
    QString NextOpened(int maxMs = 20000) {
        const QString before = gMediaPath;
        for (int t = 0; t < maxMs && gMediaPath == before; t += 200) Play(200);
        return gMediaPath;
    }
    int MarkedRow() const {
        for (int i = 0; i < kForm->ListJustFile.ListCount(); ++i)
            if (kForm->ListJustFile.ItemData(i) == 1) return i;
        return -1;
    }
};

TEST_F(PlayListTick, AdvancesRowByRowAndStopsAtTheLastRow) {
    const QString a = File("a.mp4", 2.0), b = File("b.mp3", 3.0), c = File("c.avi", 2.0);
    SetPlayList({a, b, c});
    OpenMediaFile(a);
    SetListPlayMode();

    EXPECT_EQ(NextOpened(), b);
    EXPECT_EQ(MarkedRow(), 1);
    EXPECT_EQ(kForm->ListMyRecentFile.List(0), b);
    EXPECT_EQ(gPlayListIndex, 0);
    EXPECT_EQ(Info(), "正在播放 b.mp3");
    EXPECT_EQ(NextOpened(), c);
    EXPECT_EQ(MarkedRow(), 2);

    Play(3000);
    EXPECT_EQ(gMediaPath, c);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 c.avi");
    EXPECT_EQ(gListPlay, ListModeList);
}

TEST_F(PlayListTick, WrapsToTheFirstRowWithLoop) {
    const QString a = File("a.mp4", 2.0), b = File("b.mp4", 2.0);
    SetPlayList({a, b});
    OpenMediaFile(b);
    SetListPlayMode();
    gLoopPlay = 1;
    EXPECT_EQ(NextOpened(), a);
    EXPECT_EQ(MarkedRow(), 0);
    EXPECT_EQ(NextOpened(), b);

    // A one-row list with loop opens its file again at every end.
    SetPlayList({b});
    const std::weak_ptr<platform::SimulatedGraph> first = Graph();
    Play(2400);
    EXPECT_EQ(gMediaPath, b);
    EXPECT_TRUE(first.expired());  // released and opened again
    EXPECT_DOUBLE_EQ(GraphSeconds(), 0.4);
    EXPECT_EQ(gPlayState, PlayPlaying);
}

TEST_F(PlayListTick, FailedAndStandaloneRowsAreLeftAtTheNextTick) {
    const QString a = File("a.mp4", 2.0), alone = File("alone.mp4", 1.0), bad = File("bad.mp4", 0.0),
                  last = File("last.mp4", 0.0);
    SetPlayList({a, alone, bad, last});
    OpenMediaFile(a);
    SetListPlayMode();
    EXPECT_EQ(NextOpened(), alone);
    EXPECT_EQ(Info(), "独立播放 alone.mp4");
    EXPECT_EQ(NextOpened(200), bad);
    EXPECT_EQ(Info(), "无法播放 bad.mp4");
    EXPECT_EQ(NextOpened(200), last);

    // The last row failed too and there is no loop: it rests at B with ">".
    Play(1000);
    EXPECT_EQ(gMediaPath, last);
    EXPECT_EQ(Info(), "无法播放 last.mp4");
    EXPECT_EQ(TimeText(), "0:00/0:00");
    EXPECT_EQ(Marker(), gPartEnd);
    EXPECT_EQ(Button(), ">");
}

TEST_F(PlayListTick, ARowWhoseStreamFailsIsLeftAsAFailedRow) {
    platform::SimulatedFile broken;
    broken.failsAt = 0.6;
    const QString bad = File("bad.mp4", 5.0, broken), b = File("b.mp4", 5.0);
    for (const std::int16_t loop : {0, 1}) {
        SCOPED_TRACE(loop);
        SetPlayList({bad, b});
        OpenMediaFile(bad);
        SetListPlayMode();
        gLoopPlay = loop;
        Play(600);  // the tick that finds the failure ends the row
        EXPECT_EQ(gMediaPath, bad);
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_EQ(Info(), "无法播放 bad.mp4");
        EXPECT_EQ(NextOpened(200), b);
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_EQ(MarkedRow(), 1);
        SetSinglePlayMode();
        gLoopPlay = 0;
    }
}

TEST_F(PlayListTick, ARowThatEndedUnderADialogMovesOnAfterIt) {
    const QString a = File("a.mp4", 2.0), b = File("b.mp4", 2.0);
    SetPlayList({a, b});
    OpenMediaFile(a);
    SetListPlayMode();
    // A dialog parks the list mode: the single tick ends the row.
    SuspendPlayModes();
    Play(2400);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(gMediaPath, a);
    ResumePlayModes();
    Tick();
    EXPECT_EQ(gMediaPath, b);
    EXPECT_EQ(gPlayState, PlayPlaying);
}

TEST_F(PlayListTick, MediaOutsideTheListGivesWayToTheFirstRow) {
    const QString a = File("a.mp4", 5.0), b = File("b.mp4", 5.0), other = File("other.mp4", 5.0);
    SetPlayList({a, b});
    OpenMediaFile(other);
    SetListPlayMode();
    Tick();
    EXPECT_EQ(gMediaPath, a);
    EXPECT_EQ(MarkedRow(), 0);

    // The playing row deleted: the next tick starts row 0 again.
    SetPlayList({b});
    Tick();
    EXPECT_EQ(gMediaPath, b);
}

TEST_F(PlayListTick, AnEmptyListChangesNothing) {
    const QString a = File("a.mp4", 5.0);
    OpenMediaFile(a);
    SetListPlayMode();
    kForm->LabPlayTime.SetCaption("x");
    Play(6000);
    EXPECT_EQ(TimeText(), "x");
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(gMediaPath, a);
}

}  // namespace
}  // namespace tolvanix
