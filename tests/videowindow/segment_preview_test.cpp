// The four-screen segment preview on the simulated engine: the screens and
// their markers, entering and leaving, the tick, the transport, selecting a
// screen and the seeks, driven with the manual clock.
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <vector>

#include "core/open_road.h"
#include "core/play_fixture.h"
#include "core/play_modes.h"
#include "core/transport.h"
#include "dialogs/goto_dialog.h"
#include "mainwindow/key_tables.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_fixture.h"

namespace tolvanix {
namespace {

namespace win = platform;
using platform::FilterState;

// A ten-minute file: one bar unit is 200 ms, a segment 150 s.
constexpr double kTenMinutes = 600.0;
// The bar runs from 0 to 3000 units, so 600000 ms / 3000 = 200 ms per unit. AtOffset and every
// expected position below multiply bar units by this.
constexpr std::int32_t kMsPerUnit = 200;

// The helpers read the four preview graphs in gPreviewGraphs 1 to 4 back through the simulated
// engine. This lets a test compare whole rows of positions, states and volumes at once.
class SegmentPreview : public test::PlayFixture {
  protected:
    // Puts back every global that these tests change and drops any graph hook a case installed.
    // This runs before the base fixture tears down, so the next test starts from the defaults.
    void TearDown() override {
        gVideoShowMode = kShowNormal;
        gShowCtlBarOnHover = 1;
        gDblClickActivatesMain = 1;
        gTotalTimeFlag = QStringLiteral("N");
        media_->OnNewGraph(nullptr);
        PlayFixture::TearDown();
    }

    // Opens a seekable file of `seconds`, puts the main thumb at `thumb`
    // (seeking the main graph there) and enters the preview.
    void Enter(std::int32_t thumb, double seconds = kTenMinutes, platform::SimulatedFile file = {}) {
        // An ASSERT here only returns from Enter, not from the test, which is why callers check
        // InPreview() again.
        OpenMediaFile(File("movie.mp4", seconds, file));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gVideoShown, 1);
        MoveThumbTo(thumb);
        // Entering takes its segment and offset from the thumb just set. For example, thumb 1000
        // gives segment 2 at offset 1000 - 750 = 250.
        ToggleSegmentPreview();
    }
    // The main thumb and the main graph at bar position x, as a double
    // click would leave them.
    static void MoveThumbTo(std::int32_t x) {
        kForm->LabPlayPos.SetLeft(static_cast<float>(x));
        // Bar 1000 becomes 200000 ms for the ten-minute file. The main graph is then sought there,
        // so thumb, position and graph agree before entering.
        gPosition = BarToPosition(x);
        SeekTo(gPosition);
    }

    static std::shared_ptr<platform::SimulatedGraph> Screen(int i) {
        // at() throws for an index past the array. The cast yields null for an empty slot, which
        // the helpers below turn into placeholder values.
        return std::dynamic_pointer_cast<platform::SimulatedGraph>(gPreviewGraphs.at(i));
    }
    // Screen i's graph position in ms, -1 without a graph.
    static std::int32_t ScreenMs(int i) {
        const auto g = Screen(i);
        if (!g) return -1;
        const auto p = g->CurrentPosition();
        // Seconds become rounded ms, so 200.0 s reads as 200000. A failed read also gives -1.
        return p ? static_cast<std::int32_t>(std::lround(*p * 1000)) : -1;
    }
    static std::vector<std::int32_t> ScreenPositions() {
        return {ScreenMs(1), ScreenMs(2), ScreenMs(3), ScreenMs(4)};
    }
    static std::vector<FilterState> ScreenStates() {
        std::vector<FilterState> states;
        // A screen without a graph counts as Stopped, so All(Running) or All(Paused) fails
        // whenever a graph is missing.
        for (int i = 1; i <= 4; ++i)
            states.push_back(Screen(i) ? Screen(i)->RunState() : FilterState::Stopped);
        return states;
    }
    static std::vector<std::int32_t> Volumes() {
        std::vector<std::int32_t> v;
        // A missing graph reports 1 rather than the 0 that marks the heard screen.
        for (int i = 1; i <= 4; ++i) v.push_back(Screen(i) ? Screen(i)->LastVolume() : 1);
        return v;
    }
    // Only screen k heard.
    static std::vector<std::int32_t> HeardOnly(int k) {
        // k must be 1 to 4. Every slot starts silent and only k's slot is set to 0, the volume the
        // tests read as heard.
        std::vector<std::int32_t> v(4, platform::kVolumeSilent);
        v[static_cast<std::size_t>(k - 1)] = 0;
        return v;
    }
    static std::vector<FilterState> All(FilterState s) { return std::vector<FilterState>(4, s); }
    // Where every screen plays at offset units into its own segment.
    static std::vector<std::int32_t> AtOffset(std::int32_t units) {
        std::vector<std::int32_t> v;
        // The offset is capped at 750, one quarter's length. Offset 250 gives screen 2 (750 + 250)
        // × 200 = 200000 ms and screen 4 (2250 + 250) × 200 = 500000 ms.
        for (int i = 1; i <= 4; ++i) v.push_back((gSegStart[i] + std::min(units, 750)) * kMsPerUnit);
        return v;
    }
    static bool InPreview() { return gViewMode == ViewSegments; }
    static float VideoThumb() { return vForm->LabPlayPos.Left(); }
    static std::int32_t MainVolume() {
        // The main graph is reached through gMediaControl. The cast assumes the simulated engine
        // made it.
        return std::dynamic_pointer_cast<platform::SimulatedGraph>(gMediaControl)->LastVolume();
    }
};

// --- the screens -------------------------------------------------------------

TEST_F(SegmentPreview, SegmentOfABarPosition) {
    struct Case {
        std::int32_t x;
        std::int16_t segment;
    };
    // A boundary goes to the lower quarter: 750 is segment 1 and 751 is segment 2. Positions off
    // the bar clamp to the first or last segment.
    const Case cases[] = {{-5, 1},   {0, 1},    {750, 1},  {751, 2},  {1500, 2},
                          {1501, 3}, {2250, 3}, {2251, 4}, {3000, 4}, {3200, 4}};
    for (const Case& c : cases) EXPECT_EQ(SegmentOfBarPos(c.x), c.segment) << c.x;
    // Fixed quarters, each sharing its end with the next one's start.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(gSegStart[i], (i - 1) * 750) << i;
        EXPECT_EQ(gSegEnd[i], i * 750) << i;
    }
}

TEST_F(SegmentPreview, ScreensCoverTheQuartersOfTheClientArea) {
    VForm& form = *vForm;
    form.Show();
    struct Case {
        int width, height;  // client pixels
        int w, h;           // each screen
    };
    // The window's size includes its frame; the client area is asked for.
    const QSize frame = form.widget()->frameGeometry().size() - form.widget()->size();
    // Each pixel is 15 twips. An odd size drops its last pixel, so 641 × 481 splits into 320 × 240
    // screens just like 640 × 480, and 501 × 400 into 250 × 200.
    for (const Case& c : {Case{641, 481, 320, 240}, Case{640, 480, 320, 240}, Case{501, 400, 250, 200}}) {
        // The frame is added back so the client area comes out at exactly the case's width and
        // height, which the next assertion checks.
        form.Move(form.Left(), form.Top(), (c.width + frame.width()) * 15.0f,
                  (c.height + frame.height()) * 15.0f);
        ASSERT_EQ(form.widget()->size(), QSize(c.width, c.height));
        // Screens 1 and 2 fill the top row and 3 and 4 the bottom row, each left to right.
        const QRect expected[] = {
            {0, 0, c.w, c.h}, {c.w, 0, c.w, c.h}, {0, c.h, c.w, c.h}, {c.w, c.h, c.w, c.h}};
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(form.PicScreen(i).widget()->geometry(), expected[i - 1]) << c.width << " screen " << i;
    }
    // Hidden screens follow too.
    EXPECT_FALSE(form.PicScreen(1).Visible());
}

TEST_F(SegmentPreview, MarkersStandOverTheSelectedQuarterOnBothBars) {
    // Thumb 100 enters on segment 1, and each screen is then selected in turn to move the markers.
    Enter(100);
    ASSERT_TRUE(InPreview());
    KForm& main = *kForm;
    VForm& form = *vForm;
    EXPECT_TRUE(main.ShapeScreenWay.Visible());
    EXPECT_TRUE(form.ShapeScreenWay.Visible());
    EXPECT_FALSE(form.PicVideo.Visible());
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(form.PicScreen(i).Visible()) << i;
    const float range = form.ShapePlayWay.Width();
    for (std::int16_t k = 1; k <= 4; ++k) {
        SelectSegmentScreen(k);
        // The main bar draws from x 60, hence the + 60 on the segment start. Segment 3, for
        // example, gives 1500 + 60 = 1560.
        EXPECT_EQ(main.ShapeScreenWay.Left(), gSegStart[k] + 60) << k;
        EXPECT_EQ(main.ShapeScreenWay.Width(), 750) << k;
        // The video form's bar has its own scale. MainToVideoX maps the segment start onto it
        // before the same 60 offset is added.
        const float left = static_cast<float>(MainToVideoX(gSegStart[k]) + 60);
        EXPECT_EQ(form.ShapeScreenWay.Left(), left) << k;
        // The last one ends where the range shape does; the others are a
        // quarter of it, truncated.
        if (k == 4)
            EXPECT_EQ(form.ShapeScreenWay.Left() + form.ShapeScreenWay.Width(),
                      form.ShapePlayWay.Left() + range);
        else
            EXPECT_EQ(form.ShapeScreenWay.Width(), std::trunc(range / 4)) << k;
    }
    ToggleSegmentPreview();
    EXPECT_FALSE(main.ShapeScreenWay.Visible());
    EXPECT_FALSE(form.ShapeScreenWay.Visible());
    EXPECT_TRUE(form.PicVideo.Visible());
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(form.PicScreen(i).Visible()) << i;
}

TEST_F(SegmentPreview, ScreenOfAWindow) {
    VForm& form = *vForm;
    // Outside the preview every window is screen 1.
    EXPECT_EQ(ScreenIndexOfWnd(form.PicScreen(3).hWnd()), 1);
    // Enter(0) puts the preview on segment 1. Inside it each screen window maps to its own index,
    // while PicVideo and a null handle fall back to 1.
    Enter(0);
    ASSERT_TRUE(InPreview());
    for (std::int16_t i = 1; i <= 4; ++i) EXPECT_EQ(ScreenIndexOfWnd(form.PicScreen(i).hWnd()), i);
    EXPECT_EQ(ScreenIndexOfWnd(form.PicVideo.hWnd()), 1);
    EXPECT_EQ(ScreenIndexOfWnd(0), 1);
}

TEST_F(SegmentPreview, EachScreenPassesOnToItsOwnPreviousProcedure) {
    VForm& form = *vForm;
    std::vector<std::unique_ptr<test::Recorder>> recorders;
    // A recorder wraps each screen's saved previous procedure, so a forwarded message shows up
    // only in that screen's recorder.
    for (int i = 1; i <= 4; ++i) recorders.push_back(std::make_unique<test::Recorder>(gScreenOldWndProcs[i]));
    for (std::int16_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(win::GetWindowProc(form.PicScreen(i).hWnd()), win::WndProcIdOf(SegmentScreenWndProc));
        // WM_USER + i differs per screen, so a message handed to another screen's previous
        // procedure would land under the wrong recorder.
        win::SendMessage(form.PicScreen(i).hWnd(), win::WM_USER + i, 0, 0);
    }
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(recorders[i - 1]->seen.size(), 1u) << i;
        EXPECT_EQ(recorders[i - 1]->seen[0].first, win::WM_USER + i) << i;
    }
    // The unload gives each screen its own back.
    recorders.clear();
    std::vector<win::WndProcId> before;
    std::vector<win::Hwnd> screens;
    for (std::int16_t i = 1; i <= 4; ++i) {
        before.push_back(gScreenOldWndProcs[i]);
        screens.push_back(form.PicScreen(i).hWnd());
    }
    // The unload runs with gVideoCloseStops at 0. It is set back to 1 right after, so later tests
    // see the default.
    gVideoCloseStops = 0;
    vForm.Unload();
    gVideoCloseStops = 1;
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(win::GetWindowProc(screens[i - 1]), before[i - 1]) << i;
        EXPECT_EQ(gScreenOldWndProcs[i], 0) << i;
    }
}

TEST_F(SegmentPreview, ScreenMouseRules) {
    Enter(0);
    ASSERT_TRUE(InPreview());
    VForm& form = *vForm;
    form.Show();
    // 640 × 480 pixels in twips, so the screens are 320 × 240 and the band arithmetic below works
    // on a known layout.
    form.Move(form.Left(), form.Top(), 640 * 15, 480 * 15);
    // Sends msg to one screen's window at client point (30, y) and returns the procedure's result.
    const auto send = [&](int screen, win::Uint msg, int y) {
        return win::SendMessage(form.PicScreen(static_cast<std::int16_t>(screen)).hWnd(), msg, 0,
                                win::MakeLParam(30, y));
    };

    // A left press 10 pixels down moves the window from the top screens in
    // the frame modes without a title bar; it is never passed on.
    struct Press {
        const char* mode;
        int screen;
        bool moves;
    };
    // Modes Y and S move the window from a top screen (1 or 2). Screen 3 is a bottom screen and
    // mode N never moves it, so those two rows expect no WM_NCLBUTTONDOWN.
    for (const Press& p :
         {Press{"Y", 1, true}, Press{"S", 2, true}, Press{"S", 3, false}, Press{"N", 1, false}}) {
        gVideoShowMode = p.mode;
        test::Recorder formPassedOn(gVideoOldWndProc);
        test::Recorder passedOn(gScreenOldWndProcs[p.screen]);
        // The press is swallowed in every mode: 0 comes back and the screen's previous procedure
        // never sees it.
        EXPECT_EQ(send(p.screen, win::WM_LBUTTONDOWN, 10), 0);
        EXPECT_EQ(formPassedOn.Saw(win::WM_NCLBUTTONDOWN), p.moves) << p.mode << p.screen;
        EXPECT_FALSE(passedOn.Saw(win::WM_LBUTTONDOWN)) << p.mode << p.screen;
        EXPECT_EQ(win::GetActiveWindow(), form.hWnd());
    }

    // The bottom band of the client area shows the bar, measured from the
    // screen's own top.
    const int band = static_cast<int>(form.ScaleHeight() - form.PicBoxCtlBar.Height());
    // The band starts `band` pixels below the form's client top, and screen 3 sits top3 lower. So
    // band - top3 is the band's first row in screen 3's own coordinates, and one row less lies
    // just above it.
    const int top3 = static_cast<int>(form.PicScreen(3).Top());
    // With hover off, the bar and its hide timer stay off even inside the band. One pixel above
    // the band always hides the bar, and the move is passed on either way.
    for (const std::int16_t hover : {1, 0}) {
        gShowCtlBarOnHover = hover;
        form.PicBoxCtlBar.SetVisible(false);
        test::Recorder passedOn(gScreenOldWndProcs[3]);
        send(3, win::WM_MOUSEMOVE, band - top3);
        EXPECT_EQ(form.PicBoxCtlBar.Visible(), hover == 1) << hover;
        EXPECT_EQ(form.TimerHidevFormCtlBar.Enabled(), hover == 1) << hover;
        send(3, win::WM_MOUSEMOVE, band - top3 - 1);
        EXPECT_FALSE(form.PicBoxCtlBar.Visible()) << hover;
        EXPECT_TRUE(passedOn.Saw(win::WM_MOUSEMOVE));
        // The same height on a top screen is far above the band.
        form.PicBoxCtlBar.SetVisible(false);
        // Screen 1 starts at the top, so the same y lands about half the form higher, well above
        // the band.
        send(1, win::WM_MOUSEMOVE, band - top3);
        EXPECT_FALSE(form.PicBoxCtlBar.Visible()) << hover;
    }

    // A double click on another screen selects it; on the selected one it
    // activates the main window only when that is set; both are passed on.
    KForm& main = *kForm;
    main.Show();
    // Screen 1 is already selected after Enter(0), so this double click changes no selection and
    // only tests the activation flag.
    for (const std::int16_t flag : {0, 1}) {
        gDblClickActivatesMain = flag;
        form.Show();
        win::SetActiveWindow(form.hWnd());
        test::Recorder passedOn(gScreenOldWndProcs[1]);
        send(1, win::WM_LBUTTONDBLCLK, 50);
        EXPECT_TRUE(passedOn.Saw(win::WM_LBUTTONDBLCLK));
        EXPECT_EQ(gCurSegment, 1);
        EXPECT_EQ(win::GetActiveWindow() == main.hWnd(), flag == 1) << flag;
    }
    win::SetActiveWindow(form.hWnd());
    test::Recorder passedOn(gScreenOldWndProcs[2]);
    // Screen 2 is not selected, so the click selects it. The video form stays active even though
    // the flag was left at 1.
    send(2, win::WM_LBUTTONDBLCLK, 50);
    EXPECT_EQ(gCurSegment, 2);
    EXPECT_EQ(win::GetActiveWindow(), form.hWnd());
    EXPECT_TRUE(passedOn.Saw(win::WM_LBUTTONDBLCLK));
}

// --- entering and leaving ----------------------------------------------------

TEST_F(SegmentPreview, EnteringStartsEveryScreenAtTheSameOffsetInItsQuarter) {
    struct Case {
        std::int32_t thumb;
        std::int16_t segment;
        std::int32_t offset;
    };
    // The offset is the thumb minus the segment start. 2999 gives segment 4 at 2999 - 2250 = 749,
    // and 751 gives segment 2 at 1.
    for (const Case& c : {Case{1000, 2, 250}, Case{0, 1, 0}, Case{2999, 4, 749}, Case{751, 2, 1}}) {
        Enter(c.thumb);
        ASSERT_TRUE(InPreview()) << c.thumb;
        EXPECT_EQ(gCurSegment, c.segment) << c.thumb;
        EXPECT_EQ(gSegOffset, c.offset) << c.thumb;
        EXPECT_EQ(ScreenPositions(), AtOffset(c.offset)) << c.thumb;
        EXPECT_EQ(ScreenStates(), All(FilterState::Running)) << c.thumb;
        EXPECT_EQ(Volumes(), HeardOnly(c.segment)) << c.thumb;
        // The main graph waits behind, paused and silent.
        EXPECT_EQ(RunState(), FilterState::Paused);
        EXPECT_EQ(MainVolume(), platform::kVolumeSilent);
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_EQ(Info(), "正在播放 movie.mp4");
        EXPECT_EQ(Button(), "||");
        EXPECT_TRUE(Ticking());
        // Each renderer sits in its own screen, filling it.
        for (std::int16_t i = 1; i <= 4; ++i) {
            ASSERT_GT(gPreviewVideoWnds[i], 0) << i;
            EXPECT_EQ(win::GetParent(gPreviewVideoWnds[i]), vForm->PicScreen(i).hWnd()) << i;
            EXPECT_EQ(win::WidgetOf(gPreviewVideoWnds[i])->size(), vForm->PicScreen(i).widget()->size()) << i;
        }
        // Leaving and closing reset everything, so the next case opens fresh.
        ToggleSegmentPreview();
        EXPECT_FALSE(InPreview());
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(SegmentPreview, EnteringOnABoundaryEndsAtTheFirstTick) {
    // On a quarter's end the thumb belongs to the lower segment at offset 750. Every screen
    // therefore starts on its end, and the first tick ends play there without moving any of them.
    for (const std::int32_t thumb : {750, 1500, 2250, 3000}) {
        Enter(thumb);
        ASSERT_TRUE(InPreview()) << thumb;
        EXPECT_EQ(gSegOffset, 750) << thumb;
        EXPECT_EQ(ScreenPositions(), AtOffset(750)) << thumb;
        Tick();
        EXPECT_EQ(gPlayState, PlayEnded) << thumb;
        EXPECT_EQ(Info(), "结束播放 movie.mp4") << thumb;
        EXPECT_EQ(Button(), ">") << thumb;
        EXPECT_EQ(ScreenStates(), All(FilterState::Paused)) << thumb;
        EXPECT_EQ(ScreenPositions(), AtOffset(750)) << thumb;
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(SegmentPreview, EnteringTurnsLoopAndPartPlayOffForGood) {
    OpenMediaFile(File("movie.mp4", kTenMinutes));
    // Both modes are switched on first to show that entering clears them.
    ToggleLoopPlay();
    TogglePartPlay();
    ASSERT_EQ(gLoopPlay, 1);
    ASSERT_EQ(gPartPlay, 1);
    // Ctrl+W, as the key tables hand it on.
    DispatchKeyDown('W', 2);
    ASSERT_TRUE(InPreview());
    EXPECT_EQ(gLoopPlay, 0);
    EXPECT_EQ(gPartPlay, 0);
    // The part range goes back to the whole bar, 0 to 3000.
    EXPECT_EQ(gPartStart, 0);
    EXPECT_EQ(gPartEnd, 3000);
    // Loop and part play cannot be switched on meanwhile.
    ToggleLoopPlay();
    TogglePartPlay();
    EXPECT_EQ(gLoopPlay, 0);
    EXPECT_EQ(gPartPlay, 0);
    // Leaving with the same key does not bring loop play back.
    DispatchKeyDown('W', 2);
    EXPECT_FALSE(InPreview());
    EXPECT_EQ(gLoopPlay, 0);
}

// Each case breaks something after the file is open and the thumb sits at 1000, then tries to
// enter. The preview must back out, leaving only the main graph, running and heard at volume 0.
TEST_F(SegmentPreview, WhereThePreviewCannotStartTheFilePlaysOnWithSound) {
    struct Case {
        const char* row;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"file emptied", [this] { QFile(dir_.filePath("movie.mp4")).resize(0); }},
        {"file removed", [this] { QFile::remove(dir_.filePath("movie.mp4")); }},
        {"third graph cannot be made",
         [this] {
             media_->OnNewGraph([this](int, platform::SimulatedGraph&) {
                 // Once three graphs are live the engine is marked missing, so the preview cannot
                 // make all of its graphs.
                 if (media_->LiveGraphs().size() >= 3) media_->SetEngineMissing(true);
             });
         }},
        {"a seek refused",
         [this] { media_->OnNewGraph([](int, platform::SimulatedGraph& g) { g.faults.seekFails = true; }); }},
        // Every wait on it runs out: a time-out fails the step, nothing hangs.
        {"the preview's graphs never get ready",
         [this] {
             platform::SimulatedFile stuck;
             stuck.duration = kTenMinutes;
             stuck.prerollNeverEnds = true;
             // The file is replaced by one whose preroll never finishes, so every wait on the
             // preview graphs runs out.
             media_->AddFile(dir_.filePath("movie.mp4"), stuck);
         }},
        {"a graph will not run",
         [this] {
             media_->OnNewGraph([this](int, platform::SimulatedGraph& g) {
                 // The fifth live graph is the last preview graph, after the main one and three
                 // others. Three screens build, and the last one fails to run.
                 if (media_->LiveGraphs().size() == 5) g.faults.runFails = true;
             });
         }},
    };
    for (const Case& c : cases) {
        OpenMediaFile(File("movie.mp4", kTenMinutes));
        ASSERT_EQ(gOpenMode, OpenSeekable) << c.row;
        MoveThumbTo(1000);
        c.arrange();
        ToggleSegmentPreview();
        // The hook and the engine are restored before the checks, so a failed expectation cannot
        // carry faults into the next case.
        media_->OnNewGraph(nullptr);
        media_->SetEngineMissing(false);
        EXPECT_FALSE(InPreview()) << c.row;
        EXPECT_EQ(media_->LiveGraphs().size(), 1u) << c.row;  // the main graph only
        EXPECT_EQ(gPreviewGraphs[1], nullptr) << c.row;
        EXPECT_EQ(gCurSegment, 1) << c.row;
        EXPECT_EQ(RunState(), FilterState::Running) << c.row;
        EXPECT_EQ(MainVolume(), 0) << c.row;
        // The main graph stays at bar 1000, that is 1000 × 200 ms = 200 s, where MoveThumbTo
        // sought it.
        EXPECT_EQ(GraphSeconds(), 200.0) << c.row;
        EXPECT_EQ(gPlayState, PlayPlaying) << c.row;
        EXPECT_TRUE(vForm->PicVideo.Visible()) << c.row;
        EXPECT_FALSE(kForm->ShapeScreenWay.Visible()) << c.row;
        EXPECT_TRUE(Ticking()) << c.row;
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(SegmentPreview, AVideoWithoutSoundCanBePreviewed) {
    // The simulated file has video but no audio track. Only the graph states and the selection are
    // checked.
    Enter(1000, kTenMinutes, {.hasAudio = false});
    ASSERT_TRUE(InPreview());
    EXPECT_EQ(ScreenStates(), All(FilterState::Running));
    SelectSegmentScreen(3);
    EXPECT_EQ(gCurSegment, 3);
}

TEST_F(SegmentPreview, LeavingPlaysTheFileOnFromTheSelectedScreen) {
    struct Case {
        const char* row;
        std::int32_t thumb;
        std::function<void()> before;  // in the preview
        PlayState state;               // after leaving
        const char* info;
        FilterState graph;
        double seconds;  // the main graph's position after leaving
    };
    // Playing one second from 200 s leaves 201 s, and pausing keeps 200 s. Ending segment 2
    // continues from its end at 300 s. Ending segment 4 stays at 560 s, the 2800 × 200 ms where
    // the thumb first put the main graph.
    const Case cases[] = {
        {"playing", 1000, [this] { Play(1000); }, PlayPlaying, "正在播放 movie.mp4", FilterState::Running,
         201.0},
        {"paused", 1000, [] { TogglePlayPause(); }, PlayPaused, "暂停播放 movie.mp4", FilterState::Paused,
         200.0},
        {"segment 2 ended", 1000, [] { JumpToEnd(); }, PlayPlaying, "正在播放 movie.mp4",
         FilterState::Running, 300.0},
        // The file's end: it stays ended, the main graph is not sought.
        {"segment 4 ended", 2800, [] { JumpToEnd(); }, PlayEnded, "结束播放 movie.mp4", FilterState::Paused,
         560.0},
    };
    for (const Case& c : cases) {
        Enter(c.thumb);
        ASSERT_TRUE(InPreview()) << c.row;
        c.before();
        ToggleSegmentPreview();
        EXPECT_FALSE(InPreview()) << c.row;
        EXPECT_EQ(gViewMode, ViewNormal) << c.row;
        // Leaving resets the selection to screen 1 and releases the four preview graphs, so only
        // the main graph is left.
        EXPECT_EQ(gCurSegment, 1) << c.row;
        EXPECT_EQ(media_->LiveGraphs().size(), 1u) << c.row;
        EXPECT_EQ(gPlayState, c.state) << c.row;
        EXPECT_EQ(Info(), c.info) << c.row;
        EXPECT_EQ(RunState(), c.graph) << c.row;
        EXPECT_NEAR(GraphSeconds(), c.seconds, 0.001) << c.row;
        // The main graph, silent during the preview, is heard again after leaving.
        EXPECT_EQ(MainVolume(), 0) << c.row;
        EXPECT_TRUE(Ticking()) << c.row;
        EXPECT_TRUE(vForm->PicVideo.Visible()) << c.row;
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(SegmentPreview, ClosingInThePreviewReleasesTheFourGraphsFirst) {
    // Two ways to close: closing the media outright, and opening another file over it.
    const std::function<void()> closes[] = {
        [] { CloseMedia(CloseIdle); },
        [this] { OpenMediaFile(File("next.mp4", 30.0)); },
    };
    for (const auto& close : closes) {
        Enter(1000);
        ASSERT_TRUE(InPreview());
        // The main graph is held here so its last volume can still be read after the close drops
        // it from the globals.
        const auto main = MainGraph();
        close();
        EXPECT_FALSE(InPreview());
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(gPreviewGraphs[i], nullptr) << i;
        EXPECT_TRUE(vForm->PicVideo.Visible());
        EXPECT_FALSE(vForm->PicScreen(1).Visible());
        EXPECT_FALSE(kForm->ShapeScreenWay.Visible());
        // The old main graph was released without being unmuted.
        EXPECT_EQ(main->LastVolume(), platform::kVolumeSilent);
        CloseMediaAndVideo(CloseIdle);
    }
}

// --- the tick ------------------------------------------------------------------

TEST_F(SegmentPreview, TheTickFollowsTheSelectedScreenAndParksAllAtItsEnd) {
    // With M set, 202 s shows as 3:22, and 600 - 202 = 398 s left shows as 6:38.
    gTotalTimeFlag = QStringLiteral("M");
    Enter(1000);
    ASSERT_TRUE(InPreview());
    // Two seconds on from 200 s gives 202000 ms, which is bar 202000 / 200 = 1010.
    Play(2000);
    EXPECT_EQ(gPosition, 202000);
    EXPECT_EQ(Marker(), PositionToBar(202000));
    EXPECT_EQ(VideoThumb(), MainToVideoX(PositionToBar(202000)));
    // The selected screen's position and what is left of the whole file.
    EXPECT_EQ(TimeText(), "3:22/6:38");
    // To the end of segment 2 (300 s): all four are parked at their ends.
    Play(98000);
    // 200 + 2 + 98 = 300 s, segment 2's end, which ends the whole preview.
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 movie.mp4");
    EXPECT_EQ(Button(), ">");
    // 1500 is segment 2's end on the bar.
    EXPECT_EQ(Marker(), 1500);
    EXPECT_EQ(ScreenStates(), All(FilterState::Paused));
    EXPECT_EQ(ScreenPositions(), AtOffset(750));
    // Ended and at the end: nothing moves.
    Play(1000);
    EXPECT_EQ(ScreenStates(), All(FilterState::Paused));
    EXPECT_EQ(gPlayState, PlayEnded);
    // Play and pause do nothing in the ended state; a step back plays on.
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayEnded);
    // The step back puts every screen 50 units (10 s) before its end and runs them again. The play
    // state itself only changes on the next tick.
    StepBackward();
    EXPECT_EQ(ScreenPositions(), AtOffset(700));
    EXPECT_EQ(ScreenStates(), All(FilterState::Running));
    Tick();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(Info(), "正在播放 movie.mp4");
}

TEST_F(SegmentPreview, ScreensMovedBehindTheTickAreBroughtBack) {
    Enter(1000);
    ASSERT_TRUE(InPreview());
    // Before the segment: all four to its start.
    ASSERT_TRUE(platform::Succeeded(Screen(2)->SetCurrentPosition(100.0)));
    Tick();
    EXPECT_EQ(ScreenPositions(), AtOffset(0));
    EXPECT_EQ(Marker(), 750);
    // Ended, but past the end: parked again at the ends.
    JumpToEnd();
    ASSERT_EQ(gPlayState, PlayEnded);
    // 310 s is past segment 2's end at 300 s.
    ASSERT_TRUE(platform::Succeeded(Screen(2)->SetCurrentPosition(310.0)));
    Tick();
    EXPECT_EQ(ScreenPositions(), AtOffset(750));
    EXPECT_EQ(gPlayState, PlayEnded);
}

TEST_F(SegmentPreview, AFailedReadDecidesNothing) {
    Enter(1000);
    ASSERT_TRUE(InPreview());
    Play(1000);
    ASSERT_EQ(gPosition, 201000);
    const std::int32_t marker = static_cast<std::int32_t>(Marker());
    // A busy engine: the screens play on where they are, the place shown
    // stays the last good one.
    Screen(2)->faults.positionReadFails = true;
    Play(1000);
    // One more second from 201 s gives 202 s, which is bar 1010 and offset 260 in every quarter.
    const std::vector<std::int32_t> onward = AtOffset(260);
    for (const int i : {1, 3, 4}) EXPECT_EQ(ScreenMs(i), onward[i - 1]) << i;
    EXPECT_EQ(gPosition, 201000);
    EXPECT_EQ(Marker(), marker);
    EXPECT_EQ(GetSegmentPosition(), 201000);
    EXPECT_EQ(gPlayState, PlayPlaying);
    Screen(2)->faults.positionReadFails = false;
    // With reads working again, screen 2 shows it kept playing through the failures: (750 + 260) ×
    // 200 = 202000.
    EXPECT_EQ(ScreenMs(2), onward[1]);
    Screen(2)->faults.positionReadFails = true;
    // Nor does it wake the ended preview.
    JumpToEnd();
    ASSERT_EQ(gPlayState, PlayEnded);
    Tick();
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(ScreenStates(), All(FilterState::Paused));
    EXPECT_EQ(GetSegmentPosition(), 300000);  // where the park put it
    Screen(2)->faults.positionReadFails = false;
    // Even with reads working again, the tick leaves the parked preview ended.
    Tick();
    EXPECT_EQ(gPlayState, PlayEnded);
}

TEST_F(SegmentPreview, TheLastSegmentEndsAtAnEndAFloatCannotHold) {
    // 5 hours and one millisecond: 18000001 ms lies between two floats.
    constexpr double kSeconds = 18000.001;
    // Thumb 2990 lies in segment 4, so screen 4 is selected and its end is the file's end.
    Enter(2990, kSeconds);
    ASSERT_TRUE(InPreview());
    // A float has a 24-bit significand. Above 2^24 = 16777216, adjacent floats are 2 apart, so the
    // odd value 18000001 cannot be held exactly.
    ASSERT_EQ(gDuration, 18000001);
    ASSERT_EQ(gCurSegment, 4);
    // Sought a millisecond before the end, it reads back exactly.
    ASSERT_TRUE(platform::Succeeded(Screen(4)->SetCurrentPosition(18000.0)));
    Tick();
    EXPECT_EQ(gPosition, 18000000);
    EXPECT_EQ(gPlayState, PlayPlaying);
    // 400 ms carries screen 4 past the end. The position stops at the exact length, and the marker
    // at the bar's end, 3000.
    Play(400);
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(gPosition, 18000001);
    EXPECT_EQ(Marker(), 3000);
}

// --- transport, selecting, seeking -----------------------------------------

TEST_F(SegmentPreview, PlayPauseAndRestoreMoveAllFourTogether) {
    Enter(1000);
    ASSERT_TRUE(InPreview());
    TogglePlayPause();
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(Info(), "暂停播放 movie.mp4");
    EXPECT_EQ(ScreenStates(), All(FilterState::Paused));
    // While paused, a second of clock moves nothing, so the screens stay at offset 250.
    Play(1000);
    EXPECT_EQ(ScreenPositions(), AtOffset(250));
    TogglePlayPause();
    EXPECT_EQ(ScreenStates(), All(FilterState::Running));
    // Restore, from every state, ends playing at the segment starts.
    for (const std::function<void()>& to :
         std::vector<std::function<void()>>{[] {}, [] { TogglePlayPause(); }, [] { JumpToEnd(); }}) {
        // Restore is tried while playing, after a pause and after ending. Each time all four
        // screens return to their quarter starts and play, with the marker at 750 for segment 2.
        to();
        RestorePlayStart();
        EXPECT_EQ(gPlayState, PlayPlaying);
        EXPECT_EQ(Info(), "正在播放 movie.mp4");
        EXPECT_EQ(ScreenPositions(), AtOffset(0));
        EXPECT_EQ(ScreenStates(), All(FilterState::Running));
        EXPECT_EQ(Marker(), 750);
        EXPECT_TRUE(Ticking());
    }
}

TEST_F(SegmentPreview, OneFailingGraphDoesNotPutTheOthersOutOfStep) {
    Enter(1000);
    ASSERT_TRUE(InPreview());
    Screen(2)->faults.pauseFails = true;
    // Pausing goes on past the failing graph: 1, 3 and 4 pause, 2 keeps running, and the result is
    // false.
    EXPECT_FALSE(PauseSegmentGraphs());
    const std::vector<FilterState> pausedButTwo = {FilterState::Paused, FilterState::Running,
                                                   FilterState::Paused, FilterState::Paused};
    EXPECT_EQ(ScreenStates(), pausedButTwo);
    Screen(2)->faults.pauseFails = false;
    EXPECT_TRUE(PauseSegmentGraphs());
    Screen(1)->faults.runFails = true;
    // Screen 1's run fails while the others start, so only screen 1 stays paused.
    EXPECT_FALSE(RunSegmentGraphs());
    const std::vector<FilterState> runningButOne = {FilterState::Paused, FilterState::Running,
                                                    FilterState::Running, FilterState::Running};
    EXPECT_EQ(ScreenStates(), runningButOne);
}

TEST_F(SegmentPreview, AStepStopsAtTheSegmentEndAndTheNextTickEnds) {
    Enter(1000);
    ASSERT_TRUE(InPreview());
    // 295 s is 5 s before segment 2's end at 300 s.
    ASSERT_TRUE(platform::Succeeded(Screen(2)->SetCurrentPosition(295.0)));
    Tick();
    // The step is capped at the segment end: 300000 ms, bar 1500. The state stays playing until
    // the next tick sees the end.
    StepForward();
    EXPECT_EQ(gPosition, 300000);
    EXPECT_EQ(Marker(), 1500);
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(ScreenPositions(), AtOffset(750));
    Tick();
    EXPECT_EQ(gPlayState, PlayEnded);
    EXPECT_EQ(Info(), "结束播放 movie.mp4");
    EXPECT_EQ(ScreenStates(), All(FilterState::Paused));
}

TEST_F(SegmentPreview, ADoubleClickOnAnotherScreenMovesOnlySoundMarkersAndThumbs) {
    // Thumb 300 is segment 1 at offset 300.
    Enter(300);
    ASSERT_TRUE(InPreview());
    ASSERT_EQ(gCurSegment, 1);
    const std::vector<std::int32_t> before = ScreenPositions();
    test::DoubleClick(vForm->PicScreen(3).widget(), {20, 20});
    EXPECT_EQ(gCurSegment, 3);
    EXPECT_EQ(Volumes(), HeardOnly(3));
    // Screen 3's place is 1500 + 300 = 1800 on the bar, which is 1800 × 200 = 360000 ms. Its
    // marker starts at 1500 + 60 = 1560.
    EXPECT_EQ(Marker(), 1800);
    EXPECT_EQ(VideoThumb(), MainToVideoX(1800));
    EXPECT_EQ(kForm->ShapeScreenWay.Left(), 1560);
    // Selecting moves no graph, so every position and state is as before.
    EXPECT_EQ(ScreenPositions(), before);
    EXPECT_EQ(ScreenStates(), All(FilterState::Running));
    EXPECT_EQ(gPosition, 360000);
    // Leaving now plays the file on from screen 3's place.
    ToggleSegmentPreview();
    EXPECT_EQ(GraphSeconds(), 360.0);
    EXPECT_EQ(RunState(), FilterState::Running);
}

TEST_F(SegmentPreview, ADoubleClickOnTheBarSelectsTheQuarterUnderIt) {
    struct Case {
        std::function<void()> state;
        FilterState runs;
    };
    // Selection through the bar is tried from playing, paused and ended. An ended preview runs
    // again, while a paused one stays paused.
    for (const Case& c :
         {Case{[] {}, FilterState::Running}, Case{[] { TogglePlayPause(); }, FilterState::Paused},
          Case{[] { JumpToEnd(); }, FilterState::Running}}) {
        Enter(100);
        ASSERT_EQ(gCurSegment, 1);
        c.state();
        KForm& main = *kForm;
        // The bar's x includes its 60 offset. 2660 is bar 2600, which lies in segment 4 at 2600 -
        // 2250 = 350.
        main.LabBackWay.onMouseMove(0, 0, 2600 + 60, 60);
        main.LabBackWay.onDblClick();
        EXPECT_EQ(gCurSegment, 4);
        EXPECT_EQ(gSegOffset, 350);
        EXPECT_EQ(Marker(), 2600);
        EXPECT_EQ(Volumes(), HeardOnly(4));
        EXPECT_EQ(ScreenPositions(), AtOffset(350));
        EXPECT_EQ(ScreenStates(), All(c.runs));
        // 2250 + 60 for segment 4's marker.
        EXPECT_EQ(main.ShapeScreenWay.Left(), 2310);
        // The double click leaves no drag behind.
        EXPECT_EQ(gBarDragging, kFalse);
        CloseMediaAndVideo(CloseIdle);
    }
}

TEST_F(SegmentPreview, SeekingByTimeKeepsTheOffsetOnEveryScreen) {
    Enter(1000);
    ASSERT_TRUE(InPreview());
    const std::int32_t t = 250000;  // bar 1250, offset 500
    // 250000 ms / 200 is bar 1250, which lies in segment 2 at 1250 - 750 = 500, so every screen
    // moves to offset 500.
    SeekSegmentsToTime(t);
    EXPECT_EQ(gSegOffset, 500);
    EXPECT_EQ(ScreenPositions(), AtOffset(500));
    EXPECT_EQ(gPosition, t);
    EXPECT_EQ(ScreenStates(), All(FilterState::Running));
    // Outside the preview nothing is sought.
    ToggleSegmentPreview();
    const double main = GraphSeconds();
    // Neither seek acts outside the preview, so the main graph keeps its place and the segment
    // stays 1.
    SeekSegmentsToTime(t);
    SeekSegmentsToBar(100);
    EXPECT_EQ(GraphSeconds(), main);
    EXPECT_EQ(gCurSegment, 1);
}

TEST_F(SegmentPreview, TheGoToDialogSeeksTheSelectedScreenWithinItsQuarter) {
    Enter(1000);  // segment 2, 150 s to 300 s
    ASSERT_TRUE(InPreview());
    // 4:10 is 250 s, giving offset (250 - 150) s / 0.2 s = 500 units. 1:00 lies before the quarter
    // and ends at its start, offset 0. 9:00 lies past it and ends at its end, 750.
    const struct {
        const char* typed;
        std::int32_t offset;  // where every screen then plays in its quarter
    } rows[] = {{"4:10", 500}, {"1:00", 0}, {"9:00", 750}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        win::SetActiveWindow(vForm->hWnd());
        bool up = false;
        // The answer is queued on the event loop so it runs while ShowGotoDialog has the dialog
        // up. processEvents lets the dialog load before it is looked for.
        QTimer::singleShot(0, [&] {
            QCoreApplication::processEvents();
            // `up` records whether the dialog was found, so a missing dialog fails the ASSERT
            // after ShowGotoDialog.
            up = gForm.IsLoaded();
            if (!up) return;
            // The dialog offers the selected quarter as its range.
            EXPECT_EQ(gForm->Text1.Text(), QStringLiteral("2:30"));
            EXPECT_EQ(gForm->Text2.Text(), QStringLiteral("5:00"));
            gForm->Text3.SetText(QString::fromLatin1(row.typed));
            gForm->Comm1.PerformClick();
        });
        ShowGotoDialog();
        ASSERT_TRUE(up);
        EXPECT_EQ(gCurSegment, 2);
        EXPECT_EQ(ScreenPositions(), AtOffset(row.offset));
        // Every row keeps segment 2 selected: the marker is at 750 + offset, the position is that
        // × 200 ms, and screen 2 is still the only one heard.
        EXPECT_EQ(Marker(), 750 + row.offset);
        EXPECT_EQ(gPosition, (750 + row.offset) * kMsPerUnit);
        EXPECT_EQ(Volumes(), HeardOnly(2));
    }
}

}  // namespace
}  // namespace tolvanix
