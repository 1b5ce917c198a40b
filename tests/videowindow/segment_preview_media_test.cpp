// The segment preview on the real engine, on quarters.mp4 (4 s: red, green,
// blue, yellow, one second each): Ctrl+W shows the four colours in the four
// screens, only the selected screen is heard, a double click selects another
// one, and Ctrl+W again plays the file on at the selected screen's place.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <functional>

#include "core/graph_build.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "mainwindow/main_form.h"
#include "platform/media_test_util.h"
#include "platform/registry/registry_store.h"
#include "platform/widget_events.h"
#include "platform/win/win.h"
#include "support/forms.h"
#include "support/saved_picture.h"
#include "support/test_env.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {
namespace {

namespace win = platform;
using test::WaitFor;

const QColor kQuarterColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

bool Near(QColor a, QColor b) {
    constexpr int kTolerance = 24;
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance &&
           std::abs(a.blue() - b.blue()) <= kTolerance;
}

// The centre of what a picture window shows.
QColor CentreOf(win::Hwnd picture) {
    QWidget* w = win::WidgetOf(picture);
    if (w == nullptr) return {};
    const QImage image = w->grab().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// A double click as the window system delivers it, with time stamps: the
// picture window hands each event on to its screen.
void DoubleClickAt(QWidget* w, QPoint pos) {
    const QPointF global = w->mapToGlobal(QPointF(pos));
    ulong stamp = 1000;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, QPointF(pos), global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        e.setTimestamp(stamp += 50);
        QCoreApplication::sendEvent(w, &e);
    }
}

class SegmentPreviewMedia : public test::PlayerTest {
  protected:
    static void CtrlW() { test::Key(vForm->widget(), Qt::Key_W, Qt::ControlModifier); }
    static std::int32_t Volume(int i) { return gPreviewAudios[i]->Volume().value_or(1); }
};

TEST_F(SegmentPreviewMedia, FourQuartersOnFourScreensAndBack) {
    OpenMediaFile(test::FixturePath("quarters.mp4"));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    ASSERT_EQ(gVideoShown, 1);
    ASSERT_EQ(gDuration, 4000);
    // Half way into the first quarter: every screen half way into its own.
    kForm->LabPlayPos.SetLeft(375);
    CtrlW();
    ASSERT_EQ(gViewMode, ViewSegments);
    ASSERT_EQ(gPlayState, PlayPlaying);
    TogglePlayPause();
    ASSERT_EQ(gPlayState, PlayPaused);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_GT(gPreviewVideoWnds[i], 0) << i;
        EXPECT_TRUE(WaitFor([&] { return Near(CentreOf(gPreviewVideoWnds[i]), kQuarterColours[i - 1]); },
                            test::kWaitMs))
            << "screen " << i << " shows " << CentreOf(gPreviewVideoWnds[i]).name().toStdString();
        EXPECT_EQ(Volume(i), i == 1 ? 0 : platform::kVolumeSilent) << i;
    }
    EXPECT_TRUE(kForm->ShapeScreenWay.Visible());
    EXPECT_TRUE(vForm->ShapeScreenWay.Visible());

    // A double click on the third picture: its screen is selected and heard.
    DoubleClickAt(win::WidgetOf(gPreviewVideoWnds[3]), {10, 30});
    ASSERT_EQ(gCurSegment, 3);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(Volume(i), i == 3 ? 0 : platform::kVolumeSilent) << i;
    EXPECT_EQ(kForm->ShapeScreenWay.Left(), 1500 + 60);
    EXPECT_NEAR(gPosition, 2500, 100);
    // Ctrl+B saves the selected screen's picture.
    test::AnswerSaveDialog("screen3.BMP");
    test::Key(vForm->widget(), Qt::Key_B, Qt::ControlModifier);
    platform::forms::SetFileDialogScript({});
    const QImage saved = test::SavedPicture("screen3.BMP");
    ASSERT_FALSE(saved.isNull());
    EXPECT_TRUE(Near(test::CentreColour(saved), kQuarterColours[2]))
        << test::CentreColour(saved).name().toStdString();

    // Back to one picture, paused where screen 3 was: the third colour.
    CtrlW();
    ASSERT_EQ(gViewMode, ViewNormal);
    EXPECT_EQ(gPlayState, PlayPaused);
    EXPECT_EQ(gPreviewGraphs[1], nullptr);
    EXPECT_TRUE(WaitFor([] { return Near(CentreOf(gVideoWnd), kQuarterColours[2]); }, test::kWaitMs))
        << CentreOf(gVideoWnd).name().toStdString();
    EXPECT_EQ(gBasicAudio->Volume().value_or(1), 0);
}

TEST_F(SegmentPreviewMedia, ParkedScreensStayParked) {
    OpenMediaFile(test::FixturePath("quarters.mp4"));
    ASSERT_EQ(gOpenMode, OpenSeekable);
    kForm->LabPlayPos.SetLeft(1000);
    CtrlW();
    ASSERT_EQ(gViewMode, ViewSegments);
    ASSERT_EQ(gCurSegment, 2);
    // Played to the end of the second quarter, all four wait at the ends of
    // theirs, and later ticks leave them there.
    ASSERT_TRUE(WaitFor(
        [] {
            kForm->TimerUpdatePlayInfo.Tick();
            return gPlayState == PlayEnded;
        },
        8000));
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), "结束播放 quarters.mp4");
    for (int tick = 0; tick < 5; ++tick) {
        kForm->TimerUpdatePlayInfo.Tick();
        EXPECT_EQ(gPlayState, PlayEnded);
        EXPECT_EQ(GetSegmentPosition(), 2000);
    }
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(gPreviewGraphs[i]->GetState(1000).value_or(platform::FilterState::Stopped),
                  platform::FilterState::Paused)
            << i;
        EXPECT_NEAR(gPreviewPositions[i]->CurrentPosition().value_or(-1), i, 0.001) << i;
    }
    // Leaving plays the file on from the end of the second quarter.
    CtrlW();
    EXPECT_EQ(gPlayState, PlayPlaying);
    EXPECT_EQ(kForm->LabPlayInfo.Caption(), "正在播放 quarters.mp4");
    EXPECT_TRUE(WaitFor([] { return Near(CentreOf(gVideoWnd), kQuarterColours[2]); }, test::kWaitMs));
}

// Entered with the thumb on a quarter's end (750, 1500, 2250, or 3000, the
// end of the bar), every screen starts at the end of its own quarter and the
// first ticks park all four there. Screens 1 to 3 stand on the first frame
// of the next quarter; screen 4 stands at the file's end, on its last frame,
// and reads the file's length as its position.
TEST_F(SegmentPreviewMedia, EnteredOnAQuartersEndEveryScreenShowsThatEnd) {
    const QColor shown[] = {kQuarterColours[1], kQuarterColours[2], kQuarterColours[3], kQuarterColours[3]};
    for (const int thumb : {750, 1500, 2250, 3000}) {
        SCOPED_TRACE(thumb);
        OpenMediaFile(test::FixturePath("quarters.mp4"));
        ASSERT_EQ(gOpenMode, OpenSeekable);
        ASSERT_EQ(gDuration, 4000);
        kForm->LabPlayPos.SetLeft(static_cast<float>(thumb));
        CtrlW();
        ASSERT_EQ(gViewMode, ViewSegments);
        EXPECT_EQ(gCurSegment, thumb / 750);
        ASSERT_TRUE(WaitFor(
            [] {
                kForm->TimerUpdatePlayInfo.Tick();
                return gPlayState == PlayEnded;
            },
            8000));
        for (int tick = 0; tick < 3; ++tick) kForm->TimerUpdatePlayInfo.Tick();
        for (int i = 1; i <= 4; ++i) {
            EXPECT_TRUE(
                WaitFor([&] { return Near(CentreOf(gPreviewVideoWnds[i]), shown[i - 1]); }, test::kWaitMs))
                << "screen " << i << " shows " << CentreOf(gPreviewVideoWnds[i]).name().toStdString();
            EXPECT_NEAR(gPreviewPositions[i]->CurrentPosition().value_or(-1), i, 0.001) << i;
        }
        CtrlW();
        ASSERT_EQ(gViewMode, ViewNormal);
    }
}

}  // namespace
}  // namespace tolvanix
