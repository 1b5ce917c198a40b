// The real player on a real desktop, for the end-to-end window tests: Xvfb
// with a window manager (icewm, openbox, xfwm4, metacity, mutter, kwin_x11,
// which treat requests in their own ways) or a Wayland session (weston with
// Xwayland), keys pressed and the mouse moved as a user would through
// xdotool, and the windows read back from the X server with xwininfo and
// xprop.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "support/player_home.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "support/x_server.h"

namespace tolvanix::test {

inline const QString kVideoCaption = QStringLiteral("青柚视频 青柚如意");
inline const QString kStripCaption = QStringLiteral("青柚播放器");
inline const QString kSettingsCaption = QStringLiteral("基本设置");
inline constexpr int kScreenW = 1024;
inline constexpr int kScreenH = 768;

// A window as the X server and the window manager see it.
struct XWindow {
    QString id;
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;       // the client area on the screen
    int left = 0, right = 0, top = 0, bottom = 0;  // the frame the manager drew
    QString state;                                 // _NET_WM_STATE
    bool Exists() const { return !id.isEmpty(); }
    bool TitleBar() const { return top > bottom; }
    bool Frameless() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    bool Bordered() const { return left > 0 && right > 0 && top > 0 && bottom > 0; }
    bool FullScreenState() const { return state.contains(QLatin1String("_NET_WM_STATE_FULLSCREEN")); }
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
    explicit Desktop(const QString& manager)
        : x_(QStringLiteral("1024x768x24"),
             manager == QLatin1String("weston") ? XServer::kWaylandSession : XServer::kX11),
          manager_(manager) {
        // The player as a desktop of that session starts it.
        if (!x_.WaylandSocket().isEmpty()) home_.SetWaylandSession(x_.WaylandSocket());
    }

    // The X server, the window manager and the player on a clip; false when
    // any of them did not come up.
    ::testing::AssertionResult Start(const QString& mode, const QString& clip = FixturePath("long.mp4"),
                                     const QString& program = QStringLiteral(TOLVANIX_BINARY)) {
        if (x_.Display().isEmpty())
            return ::testing::AssertionFailure() << "the display did not start: " << manager_.toStdString();
        if (x_.WaylandSocket().isEmpty() && !x_.StartWindowManager(manager_))
            return ::testing::AssertionFailure() << manager_.toStdString() << " did not start";
        home_.Set("Tolvanix\\MySet", "VideoShowModeFlag", mode);
        home_.Set("Tolvanix\\MySet", "VideoHideFlag", "N");
        // The strip clear of the video window, which opens at the top left.
        home_.Set("Tolvanix", "zqLeft", "9000");
        home_.Set("Tolvanix", "zqTop", "7500");
        player_ = home_.Start({clip}, x_.Display(), program);
        if (!home_.WaitForLoad(*player_)) return ::testing::AssertionFailure() << "the player did not load";
        if (!WaitFor([&] { return Video().viewable; }))
            return ::testing::AssertionFailure() << "no video window";
        return ::testing::AssertionSuccess();
    }
    ~Desktop() {
        if (player_ && player_->state() != QProcess::NotRunning) Terminate(*player_);
    }

    PlayerHome& Home() { return home_; }
    QProcess& Player() { return *player_; }
    const XServer& Server() const { return x_; }

    // The player's top-level windows by their name; the video window is
    // made again when its frame changes, so it is looked up every time.
    XWindow Video() const { return Named(kVideoCaption); }
    // The video window once the manager has done with it: a manager that
    // takes a frame away after the map moves the window a moment later.
    XWindow SettledVideo() const {
        XWindow last = Video();
        for (int i = 0; i < 10; ++i) {
            RunEventsFor(300);
            const XWindow now = Video();
            if (now.SameClientArea(last) && now.left == last.left && now.top == last.top) return now;
            last = now;
        }
        return last;
    }
    XWindow Strip() const { return Named(kStripCaption); }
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

    // Ctrl + key pressed on the keyboard, with the strip focused (the keys
    // of both windows are the same).
    void CtrlKey(const QString& key) { KeyOn(Strip(), "ctrl+" + key); }
    // A key pressed with the window w focused.
    void KeyOn(const XWindow& w, const QString& key) {
        Activate(w);
        Input({"key", "--clearmodifiers", key});
    }
    // The window made the active one: asked of the manager, or in a Wayland
    // session clicked (beside its logo, for the strip), as weston takes no
    // request for it.
    void Activate(const XWindow& w) {
        if (x_.WaylandSocket().isEmpty())
            Tool("xdotool", {"windowactivate", "--sync", w.id});
        else
            Click(w.x + (w.id == Strip().id ? 37 : w.width / 2),
                  w.y + (w.id == Strip().id ? 5 : w.height / 2));
    }
    // xdotool where the user's keys and mouse go.
    QString Input(const QStringList& arguments) const { return x_.Input("xdotool", arguments); }
    // A click of the button at (x, y) of the screen; press and release come
    // in one request, with nothing between them.
    void Click(int x, int y, int button = 1) {
        Input({"mousemove", "--sync", QString::number(x), QString::number(y), "click",
               QString::number(button)});
    }
    // The strip's face pressed with the left button at (x, y) of the screen
    // and dragged to (tx, ty). The drag starts on the player's own time: the
    // pointer creeps right a pixel at a time until the strip follows, then
    // goes to the target. Answers how far it crept.
    int DragStrip(int x, int y, int tx, int ty) {
        const int left = Strip().x;
        Input({"mousemove", "--sync", QString::number(x), QString::number(y)});
        Input({"mousedown", "1"});
        int crept = 0;
        WaitFor([&] {
            ++crept;
            Input({"mousemove", "--sync", QString::number(x + crept), QString::number(y)});
            return Strip().x != left;
        });
        for (int i = 1; i <= 4; ++i) {
            Input({"mousemove", "--sync", QString::number(x + (tx - x) * i / 4),
                   QString::number(y + (ty - y) * i / 4)});
        }
        Input({"mouseup", "1"});
        return crept;
    }

    // The pop-up menu, opened with the right button on the strip's face
    // (beside the logo), is up: a window of its own, without a name.
    bool OpenPopupMenuOnStrip() {
        const XWindow strip = Strip();
        Activate(strip);
        Click(strip.x + 37, strip.y + 20, 3);
        return WaitFor([&] { return PopupMenuShown(); });
    }
    // Qt's pop-up menus and tool tips are override-redirect windows the
    // manager leaves alone, named after the program; one is mapped while a
    // menu or a tip is up. The mapped ones.
    std::vector<XWindow> Popups() const {
        std::vector<XWindow> popups;
        const QString tree = Tool("xwininfo", {"-root", "-children"});
        const QRegularExpression menu(R"(^\s*(0x[0-9a-f]+) "tolvanix": \("tolvanix" "tolvanix"\))");
        for (const QString& line : tree.split('\n')) {
            const auto m = menu.match(line);
            if (!m.hasMatch()) continue;
            const QString info = Tool("xwininfo", {"-id", m.captured(1)});
            if (info.contains("IsViewable") && info.contains("Override Redirect State: yes"))
                popups.push_back(Read(m.captured(1)));
        }
        return popups;
    }
    bool PopupMenuShown() const { return !Popups().empty(); }

    // What the user sees: the whole screen.
    QImage Screenshot() const {
        QTemporaryDir dir;
        const QString file = dir.path() + "/screen.png";
        x_.Input("import", {"-window", "root", file});
        return QImage(file);
    }

    // The settings dialog opened from the pop-up menu (高级, 基本设置 by their
    // keys); its client area on the screen, or none.
    XWindow OpenSettings() {
        if (!OpenPopupMenuOnStrip()) return {};
        Input({"key", "a"});
        Input({"key", "s"});
        XWindow dialog;
        WaitFor([&] { return (dialog = Named(kSettingsCaption)).viewable; });
        return dialog;
    }
    // A click at (x, y) twips of the dialog's client area.
    void ClickIn(const XWindow& dialog, int xTwips, int yTwips) {
        Click(dialog.x + xTwips / 15, dialog.y + yTwips / 15);
    }

    QString Tool(const QString& tool, const QStringList& arguments) const { return x_.Tool(tool, arguments); }

  private:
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

// The strip, placed at (600, 500), dragged by its face 160 pixels left and
// 120 up.
// After a drag of the strip, a move over a button shows its frame (the
// line along its top changes colour) and, a moment later, its tool tip.
inline void ExpectDragThenHover(Desktop& desk) {
    XWindow strip = desk.Strip();
    // kwin holds the press that activates a window for itself: the strip
    // follows a drag once it is the active window.
    desk.Activate(strip);
    const int crept = desk.DragStrip(strip.x + 37, strip.y + 20, strip.x + 37 - 160, strip.y + 20 - 120);
    EXPECT_TRUE(WaitFor([&] {
        strip = desk.Strip();
        return strip.x >= 600 - 160 - crept && strip.x <= 600 - 160 && strip.y == 500 - 120;
    })) << strip.Describe()
        << " crept " << crept;
    // Button 1 ("播放") lies at 222..234, 6..18 in the strip; the frame's top
    // line runs along its top row.
    const QPoint line(strip.x + 228, strip.y + 6);
    const QRgb before = desk.Screenshot().pixel(line);
    desk.Input({"mousemove", "--sync", QString::number(strip.x + 228), QString::number(strip.y + 12)});
    desk.Input({"mousemove", "--sync", QString::number(strip.x + 229), QString::number(strip.y + 12)});
    EXPECT_TRUE(WaitFor([&] { return desk.Screenshot().pixel(line) != before; })) << "no frame";
    std::vector<XWindow> tips;
    EXPECT_TRUE(WaitFor([&] { return !(tips = desk.Popups()).empty(); })) << "no tool tip";
    // Away from the strip again, for what comes next.
    desk.Input({"mousemove", "--sync", "900", "740"});
}

}  // namespace tolvanix::test
