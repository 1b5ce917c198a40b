// The video window under a user who does everything at once: a seeded
// random run of full screen (Ctrl+F) and back (Esc), hiding (Ctrl+H), the
// segment preview (Ctrl+W), the transport keys that end and restart the
// media (Ctrl+S, Ctrl+Y, Ctrl+N), frame-mode changes applied in the settings
// dialog, some in quick bursts and some one at a time, and between them
// what the user does through the window manager: resizes and moves, double
// clicks on the title bar, a pager's maximize requests, minimizing and
// restoring, a second after a request of the player or, once a run, twenty.
// Whatever the order and the pace, the window settles as the player's flags
// and the user's own actions say and stays so: mapped unless hidden, full
// screen exactly while the player holds it full screen, maximized while the
// user keeps it so, and framed as its mode says otherwise.
//
// TOLVANIX_STRESS_STEPS and TOLVANIX_STRESS_SEED run it longer or another
// way, TOLVANIX_STRESS_PLAYER with another build of the player; by default
// it is a bounded run of each window manager.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <deque>
#include <random>
#include <sstream>

#include "support/desktop.h"
#include "support/wait_for.h"

namespace tolvanix {
namespace {

using test::Desktop;
using test::RunEventsFor;
using test::WaitFor;
using test::XWindow;

int EnvNumber(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// What the player holds: the flags the keys and the dialog change as the
// player changes them (the media is open and its window shown throughout).
struct Flags {
    bool fullScreen = false;  // gFullScreen
    bool hidden = false;      // gVideoHide
    QString mode = QStringLiteral("N");
    // The user's, through the window manager; the player's way back from
    // full screen or a hide makes the window normal again.
    bool maximized = false;
    std::string Describe() const {
        return QStringLiteral("full screen %1, hidden %2, mode %3, maximized %4")
            .arg(fullScreen)
            .arg(hidden)
            .arg(mode)
            .arg(maximized)
            .toStdString();
    }
};

bool Matches(const XWindow& w, const Flags& f) {
    if (f.hidden) return w.Exists() && !w.viewable;
    if (!w.viewable || w.FullScreenState() != f.fullScreen) return false;
    if (f.fullScreen) return w.CoversScreen() && !w.TitleBar();
    if (w.CoversScreen()) return false;
    const bool maximized =
        w.state.contains("_NET_WM_STATE_MAXIMIZED_VERT") && w.state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    if (maximized != f.maximized) return false;
    if (f.mode == QLatin1String("N")) return w.TitleBar();
    if (f.mode == QLatin1String("Y")) return !w.TitleBar() && w.Bordered();
    return w.Frameless();
}

class KeeperStress : public ::testing::TestWithParam<const char*> {
  protected:
    void Note(const std::string& what) {
        trace_.push_back(what);
        if (trace_.size() > 16) trace_.pop_front();
    }
    std::string Trace() const {
        std::ostringstream out;
        for (const std::string& s : trace_) out << "\n  " << s;
        return out.str();
    }

    // The window settles as the flags say, and ends so: a keeper that asks
    // the manager again for a state the player has left, or leaves a late
    // answer of the manager standing, shows within a few seconds.
    ::testing::AssertionResult Settled(Desktop& desk, const Flags& f) {
        XWindow w;
        if (!WaitFor([&] { return Matches(w = desk.Video(), f); }, 15000))
            return ::testing::AssertionFailure()
                   << "never settled: " << w.Describe() << "\n"
                   << desk.Tool("xwininfo", {"-id", w.id})
                          .section("Map State", 1, 1)
                          .section('\n', 0, 0)
                          .toStdString()
                   << desk.Tool("xprop", {"-id", w.id, "WM_STATE"}).simplified().toStdString()
                   // Whether the player took every key: its own hide flag
                   // against the one the keys sent should have left.
                   << "; the stored hide flag is "
                   << desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag").toStdString();
        // A manager's late answer to an earlier request may take it away a
        // moment; the keeper brings it back.
        RunEventsFor(1200);
        if (!WaitFor([&] { return Matches(w = desk.Video(), f); }, 6000))
            return ::testing::AssertionFailure() << "settled, then left: " << w.Describe();
        const QString hideFlag = desk.Home().Get("Tolvanix\\MySet", "VideoHideFlag");
        if (hideFlag != (f.hidden ? "Y" : "N"))
            return ::testing::AssertionFailure() << "the stored hide flag is " << hideFlag.toStdString();
        return ::testing::AssertionSuccess();
    }

    // A frame mode chosen on the video page of the settings dialog and
    // applied; false when the dialog did not come or did not go.
    bool ApplyMode(Desktop& desk, const QString& mode) {
        XWindow dialog = desk.OpenSettings();
        if (!dialog.viewable) {
            desk.Tool("xdotool", {"key", "Escape"});  // a pop-up menu left up
            return false;
        }
        // The dialog is centred once it shows: clicks go where it came to rest.
        XWindow before;
        WaitFor([&] {
            before = dialog;
            RunEventsFor(200);
            dialog = desk.Named(test::kSettingsCaption);
            return dialog.viewable && dialog.x == before.x && dialog.y == before.y;
        });
        desk.ClickIn(dialog, 2090, 240);  // the tab "视频窗口"
        const int x = mode == QLatin1String("N") ? 1530 : mode == QLatin1String("Y") ? 2490 : 3450;
        desk.ClickIn(dialog, x, 810);      // "普通", "简单", "最小"
        desk.ClickIn(dialog, 1200, 4117);  // "应用"
        if (desk.Named(test::kSettingsCaption).viewable) desk.ClickIn(dialog, 2970, 4117);  // "取消"
        const auto gone = [&] { return !desk.Named(test::kSettingsCaption).viewable; };
        if (WaitFor(gone, 5000)) return true;
        // A click the dialog missed: Esc closes it.
        desk.KeyOn(desk.Named(test::kSettingsCaption), "Escape");
        return WaitFor(gone);
    }

    std::deque<std::string> trace_;
};

TEST_P(KeeperStress, TheWindowAlwaysEndsAsTheFlagsSay) {
    const int steps = EnvNumber("TOLVANIX_STRESS_STEPS", 40);
    const int seed = EnvNumber("TOLVANIX_STRESS_SEED", 6);
    std::mt19937 random(static_cast<unsigned>(seed));
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    SCOPED_TRACE(testing::Message() << "seed " << seed);

    Desktop desk(QString::fromLatin1(GetParam()));
    const QString player = qEnvironmentVariable("TOLVANIX_STRESS_PLAYER");
    ASSERT_TRUE(player.isEmpty() ? desk.Start("N") : desk.Start("N", test::FixturePath("long.mp4"), player));
    Flags f;
    ASSERT_TRUE(Settled(desk, f));
    int checks = 0, dialogs = 0, dialogsMissed = 0, userActions = 0;
    bool waitedLong = false;
    QElapsedTimer sinceRequest;  // since the player's last request
    sinceRequest.start();
    // The user's own action comes a second after the player's last request,
    // once a run twenty seconds after it.
    const auto userTurn = [&](std::ostringstream& what) {
        const int after = waitedLong || userActions < 2 ? 1000 : 20000;
        waitedLong = waitedLong || after > 1000;
        if (sinceRequest.elapsed() < after) RunEventsFor(static_cast<int>(after - sinceRequest.elapsed()));
        what << "(" << sinceRequest.elapsed() / 1000 << " s after a request) ";
        ++userActions;
    };
    for (int step = 0; step < steps; ++step) {
        const bool windowed = !f.hidden && !f.fullScreen;
        std::ostringstream what;
        what << step << ": ";
        // Every fourth step is one of the user's own, where the window
        // allows it.
        const int pick = step % 4 == 3 ? 15 + below(3) : below(19);
        if (pick <= 3 || (pick >= 9 && pick <= 12)) sinceRequest.start();
        switch (pick) {
            case 0:
            case 1:
                what << "Ctrl+F";
                desk.CtrlKey("f");
                f.fullScreen = !f.fullScreen;
                break;
            case 2:
                // Esc reaches the video window only where it shows.
                if (f.hidden) continue;
                what << "Esc";
                desk.KeyOn(desk.Video(), "Escape");
                if (f.fullScreen) f.maximized = false;
                f.fullScreen = false;
                break;
            case 3:
                what << "Ctrl+H";
                desk.CtrlKey("h");
                f.hidden = !f.hidden;
                break;
            case 4:
                what << "Ctrl+W";
                desk.CtrlKey("w");
                break;
            case 5: {
                const char* keys[] = {"s", "y", "n"};
                const char* key = keys[below(3)];
                what << "Ctrl+" << key;
                desk.CtrlKey(key);
                break;
            }
            case 6:
            case 7: {
                if (!windowed || f.maximized) continue;
                userTurn(what);
                const int w = 320 + below(200), h = 240 + below(180);
                what << "resize " << w << "x" << h;
                desk.Tool("xdotool", {"windowsize", desk.Video().id, QString::number(w), QString::number(h)});
                break;
            }
            case 8: {
                if (!windowed || f.maximized) continue;
                userTurn(what);
                const int x = below(40), y = below(40);
                what << "move " << x << "," << y;
                desk.Tool("xdotool", {"windowmove", desk.Video().id, QString::number(x), QString::number(y)});
                break;
            }
            case 9:
            case 10: {
                // One key a few times in one go, as fast as a user can.
                const char* keys[] = {"f", "h", "w", "w", "s", "y"};
                const char* key = keys[below(6)];
                const int times = 2 + below(5);
                QStringList args{"key", "--clearmodifiers", "--delay", QString::number(below(40))};
                for (int i = 0; i < times; ++i) args << QStringLiteral("ctrl+") + key;
                what << times << " x Ctrl+" << key;
                desk.Tool("xdotool", {"windowactivate", "--sync", desk.Strip().id});
                desk.Tool("xdotool", args);
                if (times % 2 == 1 && *key == 'f') f.fullScreen = !f.fullScreen;
                if (times % 2 == 1 && *key == 'h') f.hidden = !f.hidden;
                break;
            }
            case 11:
            case 12: {
                // Hiding, showing and full screen mixed in one go: each
                // request comes while the manager still works on the last.
                QStringList args{"key", "--clearmodifiers", "--delay", QString::number(below(60))};
                const int times = 2 + below(4);
                what << "burst";
                for (int i = 0; i < times; ++i) {
                    const bool full = below(2) == 0;
                    args << (full ? "ctrl+f" : "ctrl+h");
                    what << (full ? " F" : " H");
                    bool& flag = full ? f.fullScreen : f.hidden;
                    flag = !flag;
                }
                desk.Tool("xdotool", {"windowactivate", "--sync", desk.Strip().id});
                desk.Tool("xdotool", args);
                break;
            }
            case 15:
            case 16: {
                // The title bar double-clicked, or a pager's request, to
                // maximize and to go back.
                if (!windowed || f.mode != QLatin1String("N")) continue;
                userTurn(what);
                const XWindow w = desk.Video();
                if (pick == 15) {
                    what << "title double click";
                    desk.Tool("xdotool", {"mousemove", "--sync", QString::number(w.x + w.width / 2),
                                          QString::number(w.y - w.top / 2), "click", "--repeat", "2",
                                          "--delay", "80", "1"});
                } else {
                    what << "pager maximize toggle";
                    desk.Tool("wmctrl", {"-i", "-r", w.id, "-b", "toggle,maximized_vert,maximized_horz"});
                }
                f.maximized = !f.maximized;
                break;
            }
            case 17: {
                // Minimized through the manager and restored as a task bar does.
                if (f.hidden) continue;
                userTurn(what);
                what << "minimize and restore";
                const XWindow w = desk.Video();
                desk.Tool("xdotool", {"windowminimize", "--sync", w.id});
                WaitFor([&] { return !desk.Video().viewable; }, 5000);
                desk.Tool("wmctrl", {"-i", "-a", w.id});
                break;
            }
            default: {
                // The strip may lie under a window that covers the screen;
                // a mode applied to a maximized window is not tried.
                if ((f.fullScreen && !f.hidden) || f.maximized) continue;
                // "N" as often as the others together: the user's maximize
                // is tried most there.
                const QString mode = QStringList{"N", "N", "Y", "S"}.at(below(4));
                what << "settings apply " << mode.toStdString();
                // The pop-up menu that leads to the dialog does not always
                // come on a loaded machine; a window left covering the strip
                // keeps it away too, which the next check shows.
                ++dialogs;
                if (!ApplyMode(desk, mode)) {
                    ++dialogsMissed;
                    what << " (no dialog: " << desk.Video().Describe() << ")";
                }
                // The mode changes only on a window that shows windowed; the
                // player stores the one it took.
                if (!f.hidden) f.mode = desk.Home().Get("Tolvanix\\MySet", "VideoShowModeFlag");
                what << " (" << f.mode.toStdString() << ")";
                break;
            }
        }
        // The player's way back from full screen or a hide makes the window
        // normal (Esc only leaves a full screen).
        const bool stateKey = pick <= 1 || pick == 3 || pick >= 11 ||
                              what.str().find("Ctrl+f") != std::string::npos ||
                              what.str().find("Ctrl+h") != std::string::npos;
        if (pick <= 12 && stateKey) f.maximized = false;
        // Quick: the next request at once; slow: the window settles first.
        const bool quick = below(3) == 0 && step + 1 < steps;
        what << (quick ? " (quick)" : "") << " -> " << f.Describe();
        Note(what.str());
        if (quick) continue;
        ++checks;
        ASSERT_TRUE(Settled(desk, f)) << Trace();
    }
    EXPECT_GT(checks, steps / 3);
    EXPECT_GE(userActions, 2) << Trace();
    EXPECT_TRUE(waitedLong) << "no action of the user's twenty seconds after a request" << Trace();
    EXPECT_LE(dialogsMissed * 2, dialogs) << Trace();
    EXPECT_EQ(test::Terminate(desk.Player()), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, KeeperStress, ::testing::Values("icewm", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace tolvanix
