// Flash movies on the scripted Flash control: the open and its mode choice,
// the host form and the player window it lends to the video window, the
// transport's Flash branch at the movie's own rate, the state following the
// timeline, and the close.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>

#include "core/flash_host.h"
#include "core/flash_playback.h"
#include "core/open_road.h"
#include "core/play_fixture.h"
#include "core/transport.h"
#include "mainwindow/window_procs.h"
#include "platform/flash/scripted_flash.h"
#include "platform/win/win.h"
#include "support/failure_reports.h"

namespace tolvanix {
namespace {

using platform::ScriptedFlashControl;
using platform::ScriptedMovie;
using platform::ScriptedMovies;

class FlashPlayback : public test::PlayFixture {
  protected:
    void SetUp() override {
        movies_ = ScriptedMovies::Create();
        flashTwin_.emplace(movies_->Factory());
        PlayFixture::SetUp();
        gFlashSelfMode = 0;
    }
    void TearDown() override {
        PlayFixture::TearDown();
        fForm.Unload();
        FreeUnloaded();
        flashTwin_.reset();
        gFlashSelfMode = 0;
        gFlashWnd = 0;
    }

    // The holders free unloaded forms once the event loop comes back.
    static void FreeUnloaded() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A file of one byte named name that the control plays as movie says.
    QString Movie(const QString& name, ScriptedMovie movie = {}) {
        const QString path = test::MakeFile(dir_.path(), name);
        movies_->AddMovie(path, movie);
        return path;
    }

    // The control of the host form, when the form is loaded.
    ScriptedFlashControl* Control() const {
        FForm* host = fForm.IfLoaded();
        if (host == nullptr) return nullptr;
        for (ScriptedFlashControl* c : movies_->LiveControls())
            if (platform::HandleOf(c->PlayerWindow()) == host->zqSWF.PlayerWindow()) return c;
        return nullptr;
    }
    QStringList Calls() const {
        const ScriptedFlashControl* c = Control();
        return c != nullptr ? c->Calls() : QStringList{};
    }
    std::int32_t Frame() const {
        const ScriptedFlashControl* c = Control();
        return c != nullptr ? c->CurrentFrame() : -1;
    }
    bool Running() const {
        const ScriptedFlashControl* c = Control();
        return c != nullptr && c->Running();
    }
    // The clock runs on by ms in 200 ms ticks.
    void PlayMovie(int ms) {
        for (int t = 0; t < ms; t += 200) {
            movies_->AdvanceMs(200);
            Tick();
        }
    }

    std::shared_ptr<ScriptedMovies> movies_;
    std::optional<platform::ScopedFlashControlFactory> flashTwin_;
};

TEST_F(FlashPlayback, TheOpenChoosesItsModeByTheMovie) {
    // The scripted movies refuse some calls: each refusal is logged.
    test::ExpectedFailures failures;
    struct Case {
        const char* row;
        ScriptedMovie movie;
        std::int16_t selfMode;
        std::int16_t mode;  // gOpenMode afterwards; OpenNone: the open failed
        std::int16_t state;
        std::int32_t duration;  // of an open that succeeded
        QString words;
        QString button;
        QStringList calls;  // what the control was told after the load
    };
    const QStringList goAndKeep{"GotoFrame 0"};
    const QStringList goAndPlay{"GotoFrame 0", "Play"};
    const Case cases[] = {
        {"16 frames", {.totalFrames = 16}, 0, OpenSeekable, PlayPlaying, 13, "正在播放 ", "||", goAndKeep},
        {"15 frames", {.totalFrames = 15}, 0, OpenStandalone, PlayPlaying, 0, "独立播放 ", "||", {}},
        {"1 frame", {.totalFrames = 1}, 0, OpenStandalone, PlayPlaying, 0, "独立播放 ", "||", {}},
        // The file gone while the movie loaded: the short movie and the one
        // stand-alone by the setting fail, as does one that must be started;
        // one that plays by itself is not asked.
        {"15 frames, file gone",
         {.totalFrames = 15, .fileGoesOnLoad = true},
         0,
         OpenNone,
         PlayStopped,
         0,
         "无法播放 ",
         ">",
         {}},
        {"self, file gone", {.fileGoesOnLoad = true}, 1, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"halted, file gone",
         {.stopAtFrame = 0, .fileGoesOnLoad = true},
         0,
         OpenNone,
         PlayStopped,
         0,
         "无法播放 ",
         ">",
         {}},
        {"plays, file gone",
         {.fileGoesOnLoad = true},
         0,
         OpenSeekable,
         PlayPlaying,
         97,
         "正在播放 ",
         "||",
         goAndKeep},
        {"0 frames", {.totalFrames = 0}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"720000 frames", {.totalFrames = 720000}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"719999 frames",
         {.totalFrames = 719999},
         0,
         OpenSeekable,
         PlayPlaying,
         719996,
         "正在播放 ",
         "||",
         goAndKeep},
        {"still loading", {.readyState = 3}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"cannot be shown", {.loadFails = true}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"frames unread", {.framesReadFails = true}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"refuses to go", {.commandsFail = true}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        {"state unread", {.playingReadFails = true}, 0, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
        // A movie whose first frame stops it is started.
        {"loads halted", {.stopAtFrame = 0}, 0, OpenSeekable, PlayPlaying, 97, "正在播放 ", "||", goAndPlay},
        {"will not play",
         {.stopAtFrame = 0, .playDoesNothing = true},
         0,
         OpenSeekable,
         PlayPaused,
         97,
         "暂停播放 ",
         ">",
         goAndPlay},
        // Stand-alone by the setting: the whole length, and the control
        // is told nothing after the load.
        {"self 100 frames", {}, 1, OpenStandalone, PlayPlaying, 100, "独立播放 ", "||", {}},
        {"self 16 frames", {.totalFrames = 16}, 1, OpenStandalone, PlayPlaying, 16, "独立播放 ", "||", {}},
        {"self 0 frames", {.totalFrames = 0}, 1, OpenNone, PlayStopped, 0, "无法播放 ", ">", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        gFlashSelfMode = c.selfMode;
        const QString path = Movie(QStringLiteral("m.swf"), c.movie);
        OpenMediaFile(path);
        const bool opened = c.mode != OpenNone;
        EXPECT_EQ(gMediaKind, MediaFlash);
        EXPECT_EQ(gMediaPath, path);
        EXPECT_EQ(gOpenMode, c.mode);
        EXPECT_EQ(gPlayState, c.state);
        if (opened) {
            EXPECT_EQ(gDuration, c.duration);
        }
        EXPECT_EQ(Info(), c.words + "m.swf");
        EXPECT_EQ(Button(), c.button);
        EXPECT_TRUE(Ticking());
        EXPECT_EQ(gVideoShown, opened ? 1 : 0);
        EXPECT_EQ(fForm.IsLoaded(), opened);
        if (opened) {
            // The player window sits in the picture host, subclassed.
            ASSERT_GT(gFlashWnd, 0);
            EXPECT_EQ(platform::GetParent(gFlashWnd), vForm->PicVideo.hWnd());
            EXPECT_EQ(platform::GetWindowProc(gFlashWnd), platform::WndProcIdOf(FlashWndProc));
            EXPECT_EQ(Calls().mid(1), c.calls);
            EXPECT_EQ(Calls().value(0), "SetMovie " + path);
        } else {
            EXPECT_EQ(gFlashWnd, 0);
        }
        CloseMediaCommand();
        FreeUnloaded();
        EXPECT_TRUE(movies_->LiveControls().empty()) << "the host form and its control are gone";
    }
}

TEST_F(FlashPlayback, ASeekableMovieStartsAtThePartStart) {
    struct Case {
        std::int16_t partPlay;
        std::int32_t partStart;  // bar units of 3000
        std::int32_t frame;
    };
    // 100 frames give a duration of 97: the start maps under it.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1500, 48}, Case{1, 2999, 96}, Case{1, 0, 0}}) {
        SCOPED_TRACE(c.partStart);
        gPartPlay = c.partPlay;
        gPartStart = c.partStart;
        gPartEnd = gBarWidth;
        OpenMediaFile(Movie(QStringLiteral("part.swf")));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        EXPECT_EQ(Calls().back(), "GotoFrame " + QString::number(c.frame));
        EXPECT_EQ(Frame(), c.frame);
        StopCurrentMedia();
    }
}

TEST_F(FlashPlayback, AnEmptyOrMissingFileFailsBeforeTheControlIsTouched) {
    const QString empty = dir_.path() + "/empty.swf";
    test::Put(empty, QByteArray());
    movies_->AddMovie(empty, {});
    const QString missing = dir_.path() + "/missing.swf";
    movies_->AddMovie(missing, {});
    for (const QString& path : {empty, missing}) {
        SCOPED_TRACE(path.toStdString());
        OpenMediaFile(path);
        EXPECT_EQ(Info(), "无法播放 " + GetFileName(path));
        EXPECT_EQ(gOpenMode, OpenNone);
        EXPECT_TRUE(Ticking());
        EXPECT_FALSE(fForm.IsLoaded()) << "the host form was never made";
        for (const ScriptedFlashControl* c : movies_->LiveControls()) EXPECT_TRUE(c->Calls().isEmpty());
    }
}

TEST_F(FlashPlayback, WithoutAFlashEngineTheOpenClosesWithItsText) {
    const QString path = Movie(QStringLiteral("no.swf"));
    movies_->SetEngineMissing(true);
    OpenMediaFile(path);
    EXPECT_EQ(Info(), "无法构建ShockwaveFlash");
    EXPECT_EQ(gMediaKind, MediaFlash);
    EXPECT_EQ(gMediaPath, path);
    EXPECT_EQ(gOpenMode, OpenNone);
    EXPECT_FALSE(fForm.IsLoaded());
}

TEST_F(FlashPlayback, AMovieWithoutAPlayerWindowStillOpens) {
    movies_->SetPlayerWindowUnnamed(true);
    OpenMediaFile(Movie(QStringLiteral("hidden.swf")));
    EXPECT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(Info(), "正在播放 hidden.swf");
    EXPECT_EQ(gFlashWnd, 0);
    // Nothing was moved or subclassed: the window plays on in the host form.
    const platform::Hwnd window = fForm->zqSWF.PlayerWindow();
    ASSERT_GT(window, 0);
    EXPECT_EQ(platform::GetParent(window), fForm->hWnd());
    EXPECT_NE(platform::GetWindowProc(window), platform::WndProcIdOf(FlashWndProc));
    PlayMovie(1000);
    EXPECT_EQ(gPosition, 12);
}

TEST_F(FlashPlayback, TheTickFollowsAMovieThatStopsItselfOnce) {
    // A Stop action in frame 20 of 40, at 12 frames a second.
    OpenMediaFile(Movie(QStringLiteral("stop.swf"), {.totalFrames = 40, .stopAtFrame = 20}));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    PlayMovie(1000);
    EXPECT_EQ(gPosition, 12);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 stop.swf");
    PlayMovie(1000);
    EXPECT_EQ(Frame(), 20);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gPosition, 20);
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(Button(), ">");
    EXPECT_EQ(Info(), "暂停播放 stop.swf");
    // Later ticks change nothing while the state agrees: the line is not
    // written again.
    kForm->LabPlayInfo.SetCaption(QStringLiteral("untouched"));
    PlayMovie(1000);
    EXPECT_EQ(Info(), "untouched");
    // Play goes on past the Stop action.
    TogglePlayPause();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Info(), "正在播放 stop.swf");
    PlayMovie(400);
    EXPECT_GT(gPosition, 20);
    EXPECT_EQ(gPlayState, PlayPlaying);
    // A movie started behind the player's back turns the state round once.
    TogglePlayPause();
    ASSERT_EQ(gPlayState, PlayPaused);
    Control()->Play();
    kForm->LabPlayInfo.SetCaption(QStringLiteral("untouched"));
    Tick();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Button(), "||");
    EXPECT_EQ(Info(), "正在播放 stop.swf");
}

TEST_F(FlashPlayback, StepsAndTimesCountTheMoviesOwnRate) {
    // The scripted movies refuse some calls: each refusal is logged.
    test::ExpectedFailures failures;
    struct Case {
        double rate;
        std::int32_t step;  // frames of ten seconds
        QString atStart;    // the time label after the open
        QString afterStep;  // after one step forward
        QString afterTwoSteps;
        QString remaining;  // after a step back, with the remaining time shown
    };
    // 1000 frames give a duration of 997.
    const Case cases[] = {
        {12, 120, "0:00/1:23", "0:10/1:23", "0:20/1:23", "0:10/1:13"},
        {25, 250, "0:00/0:39", "0:10/0:39", "0:20/0:39", "0:10/0:29"},
        {30, 300, "0:00/0:33", "0:10/0:33", "0:20/0:33", "0:10/0:23"},
        // 29.97 as the header holds it: ten seconds are 299.7 frames.
        {29.96875, 300, "0:00/0:33", "0:10/0:33", "0:20/0:33", "0:10/0:23"},
        {8, 80, "0:00/2:04", "0:10/2:04", "0:20/2:04", "0:10/1:54"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        OpenMediaFile(Movie(QStringLiteral("rate.swf"), {.totalFrames = 1000, .frameRate = c.rate}));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        EXPECT_EQ(FlashFramesPerSecond(), c.rate);
        TogglePlayPause();  // paused, so the clock does not move the frame
        UpdatePlayTimeLabel();
        EXPECT_EQ(TimeText(), c.atStart);
        StepForward();
        EXPECT_EQ(gPosition, c.step);
        EXPECT_EQ(Frame(), c.step);
        EXPECT_EQ(TimeText(), c.afterStep);
        StepForward();
        EXPECT_EQ(Frame(), 2 * c.step);
        EXPECT_EQ(TimeText(), c.afterTwoSteps);
        EXPECT_FALSE(Running()) << "a seek never restarts a paused movie";
        EXPECT_EQ(gPlayState, PlayPaused);
        StepBackward();
        EXPECT_EQ(Frame(), c.step);
        // The remaining time counts the seconds the two times show.
        gTotalTimeFlag = QString::fromLatin1(kTimeRemaining);
        UpdatePlayTimeLabel();
        EXPECT_EQ(TimeText(), c.remaining);
        gTotalTimeFlag = QString::fromLatin1(kTimeTotal);
        StopCurrentMedia();
    }
    // A movie that gives no rate counts twelve frames a second.
    OpenMediaFile(Movie(QStringLiteral("norate.swf"), {.totalFrames = 1000, .rateReadFails = true}));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(FlashFramesPerSecond(), 12);
}

TEST_F(FlashPlayback, TransportCommandsReachTheControl) {
    OpenMediaFile(Movie(QStringLiteral("t.swf"), {.totalFrames = 400}));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    PlayMovie(2000);
    EXPECT_EQ(gPosition, 24);
    // Pause halts the timeline where it is.
    TogglePlayPause();
    EXPECT_EQ(Calls().back(), "Stop");
    EXPECT_FALSE(Running());
    PlayMovie(1000);
    EXPECT_EQ(Frame(), 24);
    // A seek of a paused movie leaves it halted; of a playing one, plays on.
    SeekTo(100);
    EXPECT_EQ(Frame(), 100);
    EXPECT_FALSE(Running());
    TogglePlayPause();
    EXPECT_TRUE(Running());
    SeekTo(200);
    EXPECT_EQ(Calls().mid(Calls().size() - 2), (QStringList{"GotoFrame 200", "Play"}));
    EXPECT_TRUE(Running());
    // Back to the range start, playing.
    gPartPlay = 1;
    gPartStart = 300;  // frame 39 of a duration of 397
    RestorePlayStart();
    EXPECT_EQ(Calls().mid(Calls().size() - 2), (QStringList{"GotoFrame 39", "Play"}));
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 t.swf");
    // To the end of the range: the movie goes there and plays out its last
    // frames, and the ticks park it back at the range end.
    JumpToEnd();
    EXPECT_EQ(Frame(), gDuration);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 t.swf");
    PlayMovie(1000);
    EXPECT_EQ(Frame(), gDuration);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Button(), ">");
}

TEST_F(FlashPlayback, RestartingAStandaloneMovieOpensItAgain) {
    const QString path = Movie(QStringLiteral("short.swf"), {.totalFrames = 10});
    OpenMediaFile(path);
    ASSERT_EQ(gOpenMode, OpenStandalone);
    // Nothing seeks a stand-alone movie.
    StepForward();
    TogglePlayPause();
    EXPECT_EQ(Calls(), QStringList{"SetMovie " + path});
    RestorePlayStart();
    EXPECT_EQ(Calls(), (QStringList{"SetMovie " + path, "SetMovie  ", "SetMovie " + path}));
    EXPECT_EQ(gOpenMode, OpenStandalone);
    EXPECT_EQ(Info(), "独立播放 short.swf");
}

TEST_F(FlashPlayback, AnotherMovieReusesTheHostAndTheCloseGivesTheWindowBack) {
    gVideoHide = 0;
    const QString a = Movie(QStringLiteral("a.swf"));
    const QString b = Movie(QStringLiteral("b.swf"), {.frameRate = 24});
    OpenMediaFile(a);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_TRUE(vForm->Visible());
    FForm* host = fForm.IfLoaded();
    const platform::Hwnd window = gFlashWnd;
    OpenMediaFile(b);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(fForm.IfLoaded(), host);
    EXPECT_EQ(gFlashWnd, window);
    EXPECT_EQ(platform::GetParent(window), vForm->PicVideo.hWnd());
    EXPECT_EQ(Calls().mid(0, 3), (QStringList{"SetMovie " + a, "GotoFrame 0", "SetMovie  "}));
    EXPECT_EQ(Calls().value(3), "SetMovie " + b);
    EXPECT_EQ(FlashFramesPerSecond(), 24);

    // The player window fills the picture host as the video window is sized.
    vForm->Move(vForm->Left(), vForm->Top(), 640 * 15, 480 * 15);
    const QWidget* player = platform::WidgetOf(window);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->geometry(), QRect(QPoint(0, 0), vForm->PicVideo.widget()->size()));
    EXPECT_EQ(fForm->Width(), 15 * vForm->PicVideo.Width());
    EXPECT_EQ(fForm->Height(), 15 * vForm->PicVideo.Height());

    // A file through the filter graph takes the host down first.
    const QString clip = File(QStringLiteral("clip.mp4"), 5);
    OpenMediaFile(clip);
    EXPECT_EQ(gMediaKind, MediaFile);
    EXPECT_FALSE(fForm.IsLoaded());
    EXPECT_EQ(gFlashWnd, 0);
    EXPECT_NE(platform::GetParent(window), vForm->PicVideo.hWnd());

    // A movie opened while a video shows moves into the shown window.
    ASSERT_EQ(gVideoShown, 1);
    OpenMediaFile(a);
    ASSERT_EQ(gOpenMode, OpenSeekable);
    EXPECT_EQ(platform::GetParent(gFlashWnd), vForm->PicVideo.hWnd());

    // The user's close: the window back in its host, the host unloaded with
    // the old procedure given back, the state at rest.
    const platform::Hwnd last = gFlashWnd;
    const platform::WndProcId previous = gFlashOldWndProc;
    CloseMediaCommand();
    EXPECT_FALSE(fForm.IsLoaded());
    EXPECT_EQ(gFlashWnd, 0);
    ASSERT_TRUE(platform::IsWindow(last)) << "freed with its form, once the event loop comes back";
    EXPECT_EQ(platform::GetWindowProc(last), previous);
    EXPECT_EQ(gFlashFrameRate, 12);
    FreeUnloaded();
    EXPECT_FALSE(platform::IsWindow(last));
}

}  // namespace
}  // namespace tolvanix
