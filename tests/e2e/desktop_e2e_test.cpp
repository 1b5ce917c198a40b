// The real player on a real desktop: Xvfb with a window manager (icewm and
// openbox, which treat requests in their own ways), keys pressed and the
// mouse moved as a user would, and the windows read back from the X server.
// The three frame modes of the video window, full screen and back, hiding
// and showing, topmost, and dragging the strip: the window always ends as
// the player's state says, whatever the window manager did with a request.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>
#include <optional>

#include "support/player_home.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "support/x_server.h"

namespace tolvanix {
namespace {

using test::PlayerHome;
using test::WaitFor;
using test::XServer;

const QString kVideoCaption = QStringLiteral("青柚视频 青柚如意");
constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// A window as the X server and the window manager see it.
struct XWindow {
    QString id;
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;       // the client area on the screen
    int left = 0, right = 0, top = 0, bottom = 0;  // the frame the manager drew
    QString state;                                 // _NET_WM_STATE
    bool TitleBar() const { return top > bottom; }
    bool Frameless() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    bool CoversScreen() const { return x <= 0 && y <= 0 && x + width >= kScreenW && y + height >= kScreenH; }
    // The frame, title bar included, lies within the screen.
    bool FrameOnScreen() const {
        return x - left >= 0 && y - top >= 0 && x + width + right <= kScreenW &&
               y + height + bottom <= kScreenH;
    }
    bool SameClientArea(const XWindow& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    std::string Describe() const {
        return QStringLiteral("%1 %2 %3x%4+%5+%6 frame %7,%8,%9,%10 %11")
            .arg(id, viewable ? "viewable" : "unmapped")
            .arg(width)
            .arg(height)
            .arg(x)
            .arg(y)
            .arg(left)
            .arg(right)
            .arg(top)
            .arg(bottom)
            .arg(state)
            .toStdString();
    }
};

class Desktop {
  public:
    explicit Desktop(const QString& manager) : manager_(manager) {}

    // The X server, the window manager and the player on a clip; false when
    // any of them did not come up.
    ::testing::AssertionResult Start(const QString& mode) {
        if (x_.Display().isEmpty()) return ::testing::AssertionFailure() << "Xvfb did not start";
        if (!x_.StartWindowManager(manager_))
            return ::testing::AssertionFailure() << manager_.toStdString() << " did not start";
        home_.Set("Tolvanix\\MySet", "VideoShowModeFlag", mode);
        // The strip clear of the video window, which opens at the top left.
        home_.Set("Tolvanix", "zqLeft", "9000");
        home_.Set("Tolvanix", "zqTop", "7500");
        player_ = home_.Start({test::FixturePath("long.mp4")}, x_.Display());
        if (!home_.WaitForLoad(*player_)) return ::testing::AssertionFailure() << "the player did not load";
        if (!WaitFor([&] { return Video().viewable; }))
            return ::testing::AssertionFailure() << "no video window";
        return ::testing::AssertionSuccess();
    }
    ~Desktop() {
        if (player_ && player_->state() != QProcess::NotRunning) test::Terminate(*player_);
    }

    PlayerHome& Home() { return home_; }
    QProcess& Player() { return *player_; }

    // The player's top-level windows by their name; the video window is
    // made again when its frame changes, so it is looked up every time.
    XWindow Video() const { return Named(kVideoCaption); }
    XWindow Strip() const { return Named(QStringLiteral("青柚播放器")); }

    // Ctrl + key pressed on the keyboard, with the strip focused (the keys
    // of both windows are the same).
    void CtrlKey(const QString& key) {
        const XWindow strip = Strip();
        Tool("xdotool", {"windowactivate", "--sync", strip.id});
        Tool("xdotool", {"key", "--clearmodifiers", "ctrl+" + key});
    }
    // The strip's face pressed with the left button at (x, y) of the screen
    // and dragged to (tx, ty). The drag starts on the player's own time: the
    // pointer creeps right a pixel at a time until the strip follows, then
    // goes to the target. Answers how far it crept.
    int DragStrip(int x, int y, int tx, int ty) {
        const int left = Strip().x;
        Tool("xdotool", {"mousemove", "--sync", QString::number(x), QString::number(y)});
        Tool("xdotool", {"mousedown", "1"});
        int crept = 0;
        WaitFor([&] {
            ++crept;
            Tool("xdotool", {"mousemove", "--sync", QString::number(x + crept), QString::number(y)});
            return Strip().x != left;
        });
        for (int i = 1; i <= 4; ++i) {
            Tool("xdotool", {"mousemove", "--sync", QString::number(x + (tx - x) * i / 4),
                             QString::number(y + (ty - y) * i / 4)});
        }
        Tool("xdotool", {"mouseup", "1"});
        return crept;
    }

    QString Tool(const QString& tool, const QStringList& arguments) const { return x_.Tool(tool, arguments); }

  private:
    XWindow Named(const QString& name) const {
        XWindow w;
        const QStringList ids =
            Tool("xdotool", {"search", "--name", "^" + name + "$"}).split('\n', Qt::SkipEmptyParts);
        // The one that is mapped, else the last made.
        for (const QString& id : ids) {
            XWindow candidate = Read(id.trimmed());
            if (candidate.viewable || w.id.isEmpty()) w = candidate;
            if (candidate.viewable) break;
        }
        return w;
    }
    XWindow Read(const QString& decimalId) const {
        XWindow w;
        w.id = decimalId;
        const QString info = Tool("xwininfo", {"-id", decimalId});
        w.viewable = info.contains("IsViewable");
        const auto number = [&](const char* label) {
            const QRegularExpression re(QString::fromLatin1(label) + R"(:\s+(-?\d+))");
            const auto m = re.match(info);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        w.x = number("Absolute upper-left X");
        w.y = number("Absolute upper-left Y");
        w.width = number("Width");
        w.height = number("Height");
        const QString extents = Tool("xprop", {"-id", decimalId, "_NET_FRAME_EXTENTS"});
        const auto m = QRegularExpression(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))").match(extents);
        if (m.hasMatch()) {
            w.left = m.captured(1).toInt();
            w.right = m.captured(2).toInt();
            w.top = m.captured(3).toInt();
            w.bottom = m.captured(4).toInt();
        }
        w.state = Tool("xprop", {"-id", decimalId, "_NET_WM_STATE"}).trimmed();
        return w;
    }

    XServer x_;
    QString manager_;
    PlayerHome home_;
    std::unique_ptr<QProcess> player_;
};

// One window manager a run: each test's cases run under both.
class OnDesktop : public ::testing::TestWithParam<const char*> {
  protected:
    static QString Manager() { return QString::fromLatin1(GetParam()); }
};

TEST_P(OnDesktop, FrameModesFullScreenAndBack) {
    const struct {
        const char* mode;
        bool titleBar;
    } modes[] = {{"N", true}, {"Y", false}, {"S", false}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        Desktop desk(Manager());
        ASSERT_TRUE(desk.Start(m.mode));
        XWindow w;
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.width == 500 && w.height == 400 && w.TitleBar() == m.titleBar;
        })) << w.Describe();
        if (QLatin1String(m.mode) == QLatin1String("S")) {
            EXPECT_TRUE(w.Frameless()) << w.Describe();
        }
        const XWindow windowed = w;
        EXPECT_TRUE(windowed.FrameOnScreen()) << windowed.Describe();
        // Full screen: the whole screen, without a frame, whatever the mode.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            desk.CtrlKey("f");
            EXPECT_TRUE(WaitFor([&] {
                w = desk.Video();
                return w.viewable && w.CoversScreen() && !w.TitleBar();
            })) << w.Describe();
            // And back where it was: the same client area in the frame of
            // the mode, that frame (its title bar too) on the screen.
            desk.CtrlKey("f");
            EXPECT_TRUE(WaitFor([&] {
                w = desk.Video();
                return w.viewable && w.SameClientArea(windowed) && w.TitleBar() == m.titleBar &&
                       w.FrameOnScreen() && !w.state.contains("FULLSCREEN");
            })) << w.Describe()
                << "\nbefore: " << windowed.Describe();
        }
        EXPECT_EQ(test::Terminate(desk.Player()), 0);
    }
}

TEST_P(OnDesktop, HidingAndShowingAgain) {
    Desktop desk(Manager());
    ASSERT_TRUE(desk.Start("N"));
    XWindow w;
    ASSERT_TRUE(WaitFor([&] {
        w = desk.Video();
        return w.viewable && w.width == 500 && w.height == 400 && w.TitleBar();
    })) << w.Describe();
    const XWindow windowed = w;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        desk.CtrlKey("h");
        EXPECT_TRUE(WaitFor([&] { return !(w = desk.Video()).viewable; })) << w.Describe();
        EXPECT_EQ(desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag"), "Y");
        desk.CtrlKey("h");
        // Shown again where it was hidden, with its frame.
        EXPECT_TRUE(WaitFor([&] {
            w = desk.Video();
            return w.viewable && w.SameClientArea(windowed) && w.TitleBar();
        })) << w.Describe()
            << "\nbefore: " << windowed.Describe();
        EXPECT_EQ(desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag"), "N");
    }
    // Full screen asked while hidden is what the window shows with again.
    desk.CtrlKey("h");
    EXPECT_TRUE(WaitFor([&] { return !(w = desk.Video()).viewable; })) << w.Describe();
    desk.CtrlKey("f");
    desk.CtrlKey("h");
    EXPECT_TRUE(WaitFor([&] {
        w = desk.Video();
        return w.viewable && w.CoversScreen();
    })) << w.Describe();
    desk.CtrlKey("f");
    // Back where it was, in its own size, with its frame.
    EXPECT_TRUE(WaitFor([&] {
        w = desk.Video();
        return w.viewable && w.SameClientArea(windowed) && w.TitleBar();
    })) << w.Describe()
        << "\nbefore: " << windowed.Describe();
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
}

TEST_P(OnDesktop, TopmostAndTheStripsDrag) {
    Desktop desk(Manager());
    ASSERT_TRUE(desk.Start("N"));
    XWindow strip, video;
    for (const bool above : {true, false}) {
        SCOPED_TRACE(above);
        desk.CtrlKey("t");
        EXPECT_TRUE(WaitFor([&] {
            strip = desk.Strip();
            video = desk.Video();
            return strip.viewable && video.viewable && strip.state.contains("_NET_WM_STATE_ABOVE") == above &&
                   video.state.contains("_NET_WM_STATE_ABOVE") == above;
        })) << strip.Describe()
            << "\n"
            << video.Describe();
    }
    // The strip follows the face dragged with the left button (a press
    // beside the logo, on the face itself).
    ASSERT_TRUE(WaitFor([&] { return (strip = desk.Strip()).viewable && strip.x == 600 && strip.y == 500; }))
        << strip.Describe();
    const int crept = desk.DragStrip(strip.x + 37, strip.y + 20, strip.x + 37 - 160, strip.y + 20 - 120);
    // Where the drag began lies at most `crept` pixels right of the press.
    EXPECT_TRUE(WaitFor([&] {
        strip = desk.Strip();
        return strip.x >= 600 - 160 - crept && strip.x <= 600 - 160 && strip.y == 500 - 120;
    })) << strip.Describe()
        << " crept " << crept;
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
    // Its place is kept, in twips.
    EXPECT_EQ(desk.Home().Get("Tolvanix", "zqLeft"), QString::number(strip.x * 15));
    EXPECT_EQ(desk.Home().Get("Tolvanix", "zqTop"), QString::number(strip.y * 15));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, OnDesktop, ::testing::Values("icewm", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace tolvanix
