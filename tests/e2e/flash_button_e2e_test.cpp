// Flash movies' buttons in the player's video window on a real X server:
// the pointer moved and the left button clicked by xdotool as a user would,
// the events coming through the toolkit and the Flash window procedure to
// the movie. A "play" button lights up and plays its movie; a press in the
// top band of a window without a caption drags the window first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "core/flash_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "e2e/flash_movie_fixture.h"
#include "platform/win/handle_table.h"
#include "support/swf_fixtures.h"
#include "support/wait_for.h"
#include "support/x11_child.h"

namespace tolvanix {
namespace {

constexpr char kChild[] = "TOLVANIX_FLASH_BUTTON_X11";

// xdotool against the child's own X server; false when it failed.
bool XdoTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(10000)) return false;
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

class FlashButtonChild : public test::FlashMovieTest {};

TEST_F(FlashButtonChild, ThePlayButtonStartsTheMovieWhenClicked) {
    if (!test::RunsAsX11Child(kChild)) GTEST_SKIP() << "runs in the child on its own X server";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("play.swf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::swf::PlayButtonMovie());
    }
    gVideoHide = 0;
    OpenMediaFile(path);
    // Ten frames: a short movie plays on its own.
    ASSERT_EQ(gOpenMode, OpenStandalone) << Info().toStdString();
    ASSERT_GT(gFlashWnd, 0);
    QWidget* window = platform::WidgetOf(gFlashWnd);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return window->isVisible() && Near(Middle(), test::swf::kGreen); }))
        << Text(Middle());
    ASSERT_TRUE(test::WaitForPlayTicks(3));
    EXPECT_EQ(GetFlashFrame(), 0) << "the movie waits for its button";

    // The stage is centred in the window: its middle is the button's.
    const QPoint middle = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
    ASSERT_TRUE(test::WaitFor([&] { return QApplication::widgetAt(middle) == window; }))
        << "the player window is not the one at the middle of the picture";
    ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(middle.x()), QString::number(middle.y())}));
    EXPECT_TRUE(test::WaitFor([] { return Near(Middle(), test::swf::kYellow); })) << Text(Middle());
    EXPECT_TRUE(test::WaitFor([&] { return window->cursor().shape() == Qt::PointingHandCursor; }));
    EXPECT_EQ(GetFlashFrame(), 0);

    ASSERT_TRUE(XdoTool({"click", "1"}));
    EXPECT_TRUE(test::WaitFor([] { return GetFlashFrame() == 9; })) << GetFlashFrame();
    EXPECT_TRUE(Near(Middle(), test::swf::kBlue)) << Text(Middle());
    EXPECT_EQ(Info(), "独立播放 play.swf");
}

// A tall stage fills the window's height: its top is the window's. Stopped
// on frame 0; a full-stage button, green up, yellow over, orange down,
// whose press goes to frame 3 and whose release plays.
QByteArray FullStageButtonMovie() {
    using namespace test::swf;
    MovieWriter m(QSize(60, 400), 12);
    m.DefineShape(1, Square(0, 0, 60, 400, kGreen));
    m.DefineShape(2, Square(0, 0, 60, 400, kYellow));
    m.DefineShape(3, Square(0, 0, 60, 400, kOrange));
    m.Tag(34, DefineButton2(4, {{0x01 | 0x08, 1, 1}, {0x02, 2, 1}, {0x04, 3, 1}},
                            {{button::kPress, 0, actions::GotoFrame(3) + actions::End()},
                             {button::kRelease, 0, actions::Play() + actions::End()}}));
    m.PlaceObject2(Tags::Place(1).Id(4));
    m.DoAction(actions::Stop() + actions::End());
    for (int f = 0; f < 10; ++f) m.ShowFrame();
    return m.Finish();
}

// In a video window without a caption, a press in the top band drags the
// window and only then reaches the movie, its release taken by the drag:
// the button is pressed, and the next move finds it up again.
TEST_F(FlashButtonChild, APressThatDragsTheWindowEndsAtTheNextMove) {
    if (!test::RunsAsX11Child(kChild)) GTEST_SKIP() << "runs in the child on its own X server";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("band.swf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FullStageButtonMovie());
    }
    gVideoHide = 0;
    gVideoShowMode = QString::fromLatin1(kShowSimple);
    OpenMediaFile(path);
    ASSERT_EQ(gOpenMode, OpenStandalone) << Info().toStdString();
    QWidget* window = platform::WidgetOf(gFlashWnd);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return window->isVisible() && Near(Middle(), test::swf::kGreen); }))
        << Text(Middle());
    const QPoint top = window->mapToGlobal(QPoint(window->width() / 2, 10));
    ASSERT_TRUE(test::WaitFor([&] { return QApplication::widgetAt(top) == window; }));
    const QPoint before = window->window()->pos();

    ASSERT_TRUE(XdoTool({"mousemove", "--sync", QString::number(top.x()), QString::number(top.y())}));
    EXPECT_TRUE(test::WaitFor([] { return Near(Middle(), test::swf::kYellow); })) << Text(Middle());
    // Down, moved and up in one run of xdotool: the drag holds the player in
    // its own loop until the button comes up.
    QProcess drag;
    drag.start(QStringLiteral("xdotool"),
               {"mousedown", "1", "sleep", "0.3", "mousemove", "--sync", QString::number(top.x() + 40),
                QString::number(top.y() + 30), "sleep", "0.3", "mouseup", "1"});
    ASSERT_TRUE(drag.waitForStarted(5000));
    EXPECT_TRUE(test::WaitFor([&] { return drag.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(test::WaitFor([&] { return window->window()->pos() == before + QPoint(40, 30); }))
        << window->window()->pos().x() << "," << window->window()->pos().y();
    // The press came after the drag; its release never will.
    EXPECT_TRUE(test::WaitFor([] { return GetFlashFrame() == 3; })) << GetFlashFrame();
    EXPECT_TRUE(Near(Middle(), test::swf::kOrange)) << Text(Middle());
    ASSERT_TRUE(
        XdoTool({"mousemove", "--sync", QString::number(top.x() + 41), QString::number(top.y() + 60)}));
    EXPECT_TRUE(test::WaitFor([] { return Near(Middle(), test::swf::kYellow); })) << Text(Middle());
    ASSERT_TRUE(test::WaitForPlayTicks(3));
    EXPECT_EQ(GetFlashFrame(), 3) << "no release was seen: the movie does not play";
}

TEST(FlashButtonE2e, ButtonsReactInTheVideoWindowOnX11) {
    test::RunX11Child(kChild, QStringLiteral("FlashButtonChild.*"), 2);
}

}  // namespace
}  // namespace tolvanix
