// A Flash movie's "play" button clicked in the player's video window on a
// real X server: the pointer moved and the left button clicked by xdotool
// as a user would, the events coming through the toolkit and the Flash
// window procedure to the movie, which lights its button and plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "core/flash_playback.h"
#include "core/open_road.h"
#include "core/playback_state.h"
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

class FlashButtonOnX11 : public test::FlashMovieTest {};

TEST_F(FlashButtonOnX11, ThePlayButtonStartsTheMovieWhenClicked) {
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
    test::RunEventsFor(500);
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

TEST(FlashButtonE2e, ThePlayButtonStartsTheMovieWhenClickedOnX11) {
    test::RunX11Child(kChild, QStringLiteral("FlashButtonOnX11.*"), 1);
}

}  // namespace
}  // namespace tolvanix
