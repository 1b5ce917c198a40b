// The player on the desktops people run, one test per window manager: the
// same table of window checks under GNOME's managers on X11 (metacity,
// mutter), Xfce's (xfwm4) and KDE's (kwin_x11): the strip at its place with
// its rounded corners, the video window's three frame modes, full screen
// and back, hiding and showing, the user's own maximize, the dialogs' frames
// and Alt+F4, the pop-up menu at the pointer, and the strip's drag, after
// which the buttons answer the mouse at once. icewm and openbox go through
// the same checks in the desktop, dialog and stress tests. And a Wayland
// session (weston): the player's windows are X windows there, at their
// places, they drag and show the picture, unless the user names another
// platform.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "support/desktop.h"
#include "support/wait_for.h"

namespace tolvanix {
namespace {

using test::Desktop;
using test::ExpectDragThenHover;
using test::RunEventsFor;
using test::WaitFor;
using test::XWindow;

const QString kGotoCaption = QStringLiteral("转到");

// What a manager does in its own way.
struct Manager {
    const char* name;
    bool sideBorders;         // frame mode "N" gets a border on every side, not a title bar alone
    bool borderWithoutTitle;  // frame mode "Y" gets a border (else, as without one, no frame at all)
    bool dialogMinimize;      // it keeps a minimize action on a dialog whatever the hints say
};

void PrintTo(const Manager& m, std::ostream* os) {
    *os << m.name;
}

const Manager kManagers[] = {
    {"xfwm4", true, false, false},
    {"metacity", false, false, false},
    {"mutter", false, false, false},
    {"kwin_x11", true, false, true},
};

class OnManager : public ::testing::TestWithParam<Manager> {};

// The face's colour, RGB(255,192,128), near enough (a manager may draw the
// screen through a compositor).
bool IsFace(QRgb c) {
    return qAbs(qRed(c) - 255) < 8 && qAbs(qGreen(c) - 192) < 8 && qAbs(qBlue(c) - 128) < 8;
}

// The strip where the player placed it (600, 500), without a frame, its
// corners cut round.
void ExpectStripInPlace(Desktop& desk) {
    XWindow strip;
    EXPECT_TRUE(WaitFor([&] {
        strip = desk.Strip();
        return strip.viewable && strip.x == 600 && strip.y == 500 && strip.width == 368 && strip.height == 40;
    })) << strip.Describe();
    EXPECT_TRUE(strip.Frameless()) << strip.Describe();
    const QImage screen = desk.Screenshot();
    ASSERT_FALSE(screen.isNull());
    EXPECT_TRUE(IsFace(screen.pixel(strip.x + 50, strip.y + 2)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(367, 0), QPoint(0, 39), QPoint(367, 39)})
        EXPECT_FALSE(IsFace(screen.pixel(strip.x + corner.x(), strip.y + corner.y())))
            << corner.x() << "," << corner.y();
}

// The right button on the picture: the menu opens at the pointer.
void ExpectMenuAtPointer(Desktop& desk) {
    const XWindow video = desk.Video();
    const int x = video.x + 120, y = video.y + 80;
    desk.Click(x, y, 3);
    std::vector<XWindow> popups;
    EXPECT_TRUE(WaitFor([&] { return !(popups = desk.Popups()).empty(); }));
    if (!popups.empty()) {
        const XWindow& menu = popups.front();
        EXPECT_TRUE(qAbs(menu.x - x) <= 4 && qAbs(menu.y - y) <= 4 && menu.height > 300) << menu.Describe();
    }
    desk.Input({"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return desk.Popups().empty(); }));
}

TEST_P(OnManager, TheWindowChecks) {
    const Manager& m = GetParam();
    const struct {
        const char* mode;
        bool titleBar, border;
    } modes[] = {{"N", true, m.sideBorders}, {"Y", false, m.borderWithoutTitle}, {"S", false, false}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        Desktop desk(QString::fromLatin1(m.name));
        ASSERT_TRUE(desk.Start(mode.mode));
        XWindow w;
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.width == 500 && w.height == 400 && w.TitleBar() == mode.titleBar &&
                   w.Bordered() == mode.border;
        })) << w.Describe();
        const XWindow windowed = desk.SettledVideo();
        EXPECT_TRUE(windowed.FrameOnScreen()) << windowed.Describe();
        desk.CtrlKey("f");
        // Covering the screen, no title bar shows (metacity keeps the frame
        // extents it had).
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.CoversScreen() && w.FullScreenState();
        })) << w.Describe();
        desk.CtrlKey("f");
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.SameClientArea(windowed) && w.TitleBar() == mode.titleBar &&
                   w.Bordered() == mode.border && !w.FullScreenState();
        })) << w.Describe()
            << "\nbefore: " << windowed.Describe();
        if (QLatin1String(mode.mode) != QLatin1String("N")) {
            EXPECT_EQ(test::Terminate(desk.Player()), 0);
            continue;
        }
        ExpectStripInPlace(desk);
        // Hidden and shown again where it was.
        desk.CtrlKey("h");
        EXPECT_TRUE(WaitFor([&] { return !(w = desk.Video()).viewable; })) << w.Describe();
        desk.CtrlKey("h");
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.SameClientArea(windowed) && w.TitleBar();
        })) << w.Describe();
        // The user's maximize, through the manager as a pager asks it,
        // stands; so does going back.
        for (const char* action : {"add", "remove"}) {
            SCOPED_TRACE(action);
            desk.Tool("wmctrl", {"-i", "-r", w.id, "-b",
                                 QString::fromLatin1(action) + ",maximized_vert,maximized_horz"});
            const bool maximized = QLatin1String(action) == QLatin1String("add");
            EXPECT_TRUE(WaitFor([&] {
                w = desk.Video();
                return w.state.contains("MAXIMIZED_HORZ") == maximized &&
                       (maximized || w.SameClientArea(windowed));
            })) << w.Describe();
            RunEventsFor(1500);
            w = desk.Video();
            EXPECT_EQ(w.state.contains("MAXIMIZED_HORZ"), maximized) << w.Describe();
        }
        ExpectMenuAtPointer(desk);
        // The go-to dialog: a dialog of its owner with a caption, a close
        // box, no maximize; it moves by its title bar and Alt+F4 closes it.
        desk.CtrlKey("g");
        XWindow dialog;
        ASSERT_TRUE(WaitFor([&] { return (dialog = desk.Named(kGotoCaption)).viewable; }));
        EXPECT_TRUE(desk.Tool("xprop", {"-id", dialog.id, "_NET_WM_WINDOW_TYPE"})
                        .contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_TRUE(desk.Tool("xprop", {"-id", dialog.id, "WM_TRANSIENT_FOR"}).contains("window id"));
        QString actions;
        EXPECT_TRUE(WaitFor([&] {
            actions = desk.Tool("xprop", {"-id", dialog.id, "_NET_WM_ALLOWED_ACTIONS"});
            return actions.contains("_NET_WM_ACTION_CLOSE") && actions.contains("_NET_WM_ACTION_MOVE");
        })) << actions.toStdString();
        EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE")) << actions.toStdString();
        EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE")) << actions.toStdString();
        EXPECT_EQ(actions.contains("_NET_WM_ACTION_MINIMIZE"), m.dialogMinimize) << actions.toStdString();
        EXPECT_TRUE(dialog.TitleBar()) << dialog.Describe();
        const int titleY = dialog.y - dialog.top / 2;
        desk.Input({"mousemove", "--sync", QString::number(dialog.x + 60), QString::number(titleY)});
        desk.Input({"mousedown", "1"});
        for (int i = 1; i <= 5; ++i)
            desk.Input({"mousemove", "--sync", QString::number(dialog.x + 60 - 20 * i),
                        QString::number(titleY + 10 * i)});
        desk.Input({"mouseup", "1"});
        XWindow moved;
        EXPECT_TRUE(WaitFor([&] {
            moved = desk.Named(kGotoCaption);
            return moved.x == dialog.x - 100 && moved.y == dialog.y + 50;
        })) << moved.Describe()
            << "\nbefore: " << dialog.Describe();
        desk.KeyOn(moved, "alt+F4");
        EXPECT_TRUE(WaitFor([&] { return !desk.Named(kGotoCaption).viewable; })) << "Alt+F4 closes it";
        ExpectDragThenHover(desk);
        EXPECT_EQ(test::Terminate(desk.Player()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnManager, ::testing::ValuesIn(kManagers),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                             return std::string(info.param.name);
                         });

// The player as GNOME and KDE start it in a Wayland session: Qt's Wayland
// plugin present, WAYLAND_DISPLAY and XDG_SESSION_TYPE set, no platform
// named. Its windows are Xwayland's, where the player put them (weston
// places a window itself only where none was asked for), the strip drags
// (weston moves it, as it keeps an X window where it put it), the picture
// shows, and the menu opens at the pointer.
TEST(InAWaylandSession, ThePlayersWindowsAreXWindows) {
    Desktop desk(QStringLiteral("weston"));
    desk.Home().Set("Tolvanix", "VideoLeft", "1500");
    desk.Home().Set("Tolvanix", "VideoTop", "1800");
    ASSERT_TRUE(desk.Start("N"));
    XWindow video, strip;
    EXPECT_TRUE(WaitFor([&] {
        video = desk.Video();
        strip = desk.Strip();
        return video.viewable && strip.viewable && strip.x == 600 && strip.y == 500 && video.x > 100 &&
               video.x <= 110 && video.y > 120 && video.y <= 150;
    })) << video.Describe()
        << "\n"
        << strip.Describe();
    // The picture: the clip's colour bars, not a black or empty window.
    QImage screen;
    EXPECT_TRUE(WaitFor([&] {
        screen = desk.Screenshot();
        if (screen.isNull()) return false;
        QSet<QRgb> colours;
        for (int x = 10; x < video.width; x += 20)
            colours.insert(screen.pixel(video.x + x, video.y + 100) & 0xF0F0F0);
        return colours.size() >= 4;
    }));
    ExpectMenuAtPointer(desk);
    ExpectDragThenHover(desk);
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
}

// With QT_QPA_PLATFORM named by the user, the user's choice holds: the
// player runs as a Wayland client, and Xwayland shows none of its windows.
TEST(InAWaylandSession, ThePlatformTheUserNamesHolds) {
    Desktop desk(QStringLiteral("weston"));
    desk.Home().SetWaylandSession(desk.Server().WaylandSocket(), QStringLiteral("wayland"));
    ASSERT_FALSE(desk.Server().Display().isEmpty());
    auto player = desk.Home().Start({}, desk.Server().Display());
    ASSERT_TRUE(desk.Home().WaitForLoad(*player));
    RunEventsFor(1000);
    EXPECT_FALSE(desk.Strip().Exists());
    EXPECT_EQ(test::Terminate(*player), 0);
}

}  // namespace
}  // namespace tolvanix
