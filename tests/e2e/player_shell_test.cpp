// The real player binary, seen from outside: one per user, the hand-over of
// a file from a second start, the strip on screen, and what survives a
// restart. Every run gets its own config, data and runtime folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "dialogs/file_associations.h"
#include "platform/registry/registry_store.h"
#include "support/player_home.h"
#include "support/scoped_env.h"
#include "support/test_env.h"
#include "support/test_files.h"
#include "support/x_server.h"

namespace tolvanix {
namespace {

using platform::RegHive;
using test::HandOver;
using test::PlayerHome;
using test::Signal;
using test::Terminate;
using test::WaitFor;
using test::WaitForEnd;
using test::XServer;

// Runs a second start to its end; returns its exit code (-1: it did not end).
int RunToEnd(const PlayerHome& home, const QStringList& arguments) {
    auto process = home.Start(arguments);
    if (!process->waitForFinished(20000)) {
        process->kill();
        process->waitForFinished();
        return -1;
    }
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

TEST(PlayerShell, StartsHeadlessAndPlacesItsWindow) {
    PlayerHome home;
    auto player = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*player));
    // Nothing stored: the top-left corner, 10 pixels in as the main
    // window's procedure keeps it, written back at once.
    EXPECT_EQ(home.Get("Tolvanix", "zqLeft"), "150");
    EXPECT_EQ(home.Get("Tolvanix", "zqTop"), "150");
    // The first start wrote the settings it had to correct.
    EXPECT_EQ(home.Get("Tolvanix\\MySet", "IcoFlag"), "N");
    EXPECT_EQ(Terminate(*player), 0);
    EXPECT_EQ(home.Get("Tolvanix\\MySet", "VideoTopFlag"), "N");
    // Gone cleanly: its socket with it.
    EXPECT_FALSE(QFileInfo::exists(home.Runtime() + "/Tolvanix2010.FormDDE.sock"));
}

TEST(PlayerShell, SecondStartWithoutFileEndsAtOnce) {
    PlayerHome home;
    auto first = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*first));
    home.Set("Tolvanix", "zqLeft", "marker");  // a second load would rewrite it
    EXPECT_EQ(RunToEnd(home, {}), 0);
    EXPECT_EQ(home.Get("Tolvanix", "zqLeft"), "marker");
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(Terminate(*first), 0);
}

TEST(PlayerShell, SecondStartHandsItsFileToTheFirst) {
    PlayerHome home;
    auto first = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*first));
    const QString clip = test::FixturePath("clip.mp4");
    ASSERT_TRUE(QFileInfo(clip).isFile());
    const QString odd = test::FixturePath("odd name 'q' ;$(touch PWNED) 中文.mp4");
    ASSERT_TRUE(QFileInfo(odd).isFile());
    // Names as the shell hands them over: a quote and a last blank are
    // part of them.
    QTemporaryDir media;
    const QString quoted = test::MakeFile(media.path(), "say \"hi\".mp4");
    const QString blank = test::MakeFile(media.path(), "clip.mp4 ");
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;  // 0: the first player took the file; 1: nothing was sent
    };
    const Case cases[] = {
        {"one path", {clip}, 0},
        {"quotes in the name", {quoted}, 0},
        {"a name ending in a blank", {blank}, 0},
        {"quoted with blanks around: no such name", {"  \"" + clip + "\"  "}, 1},
        // As an unquoted shell line would split it: the words are one path again.
        {"odd name split at its blanks", odd.split(' '), 0},
        {"missing file", {"/nonexistent/clip.mp4"}, 1},
        {"relative path", {"clip.mp4"}, 1},
        {"a folder", {test::FixtureDir()}, 1},
        {"two paths", {clip, clip}, 1},
    };
    for (const Case& c : cases) {
        // The second start ends without a load of its own (a load would write
        // the window place back); RunToEnd's ceiling catches a hang.
        home.Set("Tolvanix", "zqLeft", "marker");
        EXPECT_EQ(RunToEnd(home, c.arguments), c.exitCode) << c.what;
        EXPECT_EQ(home.Get("Tolvanix", "zqLeft"), "marker") << c.what;
        EXPECT_EQ(first->state(), QProcess::Running) << c.what;
        // A file handed over is opened, which holds the first player for a
        // moment: the next start waits until it answers again (a bad
        // message is answered with a refusal).
        EXPECT_EQ(HandOver(home.Runtime() + "/Tolvanix2010.FormDDE.sock", QByteArray()), 'N') << c.what;
    }
    EXPECT_EQ(Terminate(*first), 0);
}

// A player's environment as execve takes it, made before a fork: the child
// may allocate nothing.
class ExecEnvironment {
  public:
    explicit ExecEnvironment(const PlayerHome& home) {
        for (const QString& e : home.Environment().toStringList()) env_.push_back(e.toLocal8Bit());
        for (QByteArray& e : env_) envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }
    char** Envp() { return envp_.data(); }

  private:
    std::vector<QByteArray> env_;
    std::vector<char*> envp_;
};

// A name that is not UTF-8 (written in GBK on a Linux disk) is handed over
// as the file system holds it, and the second start ends with success.
TEST(PlayerShell, ANameThatIsNoUtf8IsHandedOverAsItsBytes) {
    PlayerHome home;
    auto first = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*first));
    QTemporaryDir media;
    QByteArray name = QFile::encodeName(media.path()) + "/\xC7\xE0\xD3\xC6.mp4";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    // QProcess would take the argument as text: the bytes go to execve.
    ExecEnvironment env(home);
    QByteArray binary(TOLVANIX_BINARY);
    char* argv[] = {binary.data(), name.data(), nullptr};
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        ::execve(binary.constData(), argv, env.Envp());
        ::_exit(127);
    }
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(second, &status, WNOHANG) == second; });
    if (!ended) {
        ::kill(second, SIGKILL);
        ::waitpid(second, &status, 0);
    }
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(HandOver(home.Socket(), QByteArray()), 'N');
    EXPECT_EQ(Terminate(*first), 0);
}

// Two players of one home forked and held at one pipe, then let go at the
// same moment, each with its own file.
struct StartedAtOnce {
    pid_t pids[2] = {-1, -1};
    int status[2] = {0, 0};
    bool ended[2] = {false, false};

    StartedAtOnce(const PlayerHome& home, const QString& a, const QString& b) {
        // Everything the children need is made before they are forked.
        ExecEnvironment env(home);
        QByteArray binary(TOLVANIX_BINARY);
        QByteArray files[2] = {QFile::encodeName(a), QFile::encodeName(b)};
        int gate[2];
        if (::pipe(gate) != 0) return;
        for (int i = 0; i < 2; ++i) {
            pids[i] = ::fork();
            if (pids[i] == 0) {
                ::close(gate[1]);
                char c;
                while (::read(gate[0], &c, 1) > 0) {
                }
                char* argv[] = {binary.data(), files[i].data(), nullptr};
                ::execve(binary.constData(), argv, env.Envp());
                ::_exit(127);
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);
    }
    ~StartedAtOnce() {
        for (int i = 0; i < 2; ++i) {
            if (pids[i] > 0 && !Ended(i)) {
                ::kill(pids[i], SIGKILL);
                ::waitpid(pids[i], &status[i], 0);
            }
        }
    }
    bool Ended(int i) {
        if (!ended[i] && ::waitpid(pids[i], &status[i], WNOHANG) == pids[i]) ended[i] = true;
        return ended[i];
    }
    // The exit code of a player that ended by itself; -1 otherwise.
    int Code(int i) const { return ended[i] && WIFEXITED(status[i]) ? WEXITSTATUS(status[i]) : -1; }
};

TEST(PlayerShell, TwoPlayersStartedAtOnceLeaveOneThatOpensBothFiles) {
    const QString files[2] = {test::FixturePath("clip.mp4"), test::FixturePath("clip.mp3")};
    for (int race = 0; race < 5; ++race) {
        PlayerHome home;
        home.Set("Tolvanix\\MySet", "SaveRecentFlag", "Y");
        StartedAtOnce players(home, files[0], files[1]);
        ASSERT_GT(players.pids[0], 0);
        ASSERT_GT(players.pids[1], 0);
        // The one that hands its file over ends by itself, with 0.
        ASSERT_TRUE(WaitFor([&] { return players.Ended(0) || players.Ended(1); }, 60000)) << race;
        const int gone = players.Ended(0) ? 0 : 1;
        const int kept = 1 - gone;
        EXPECT_EQ(players.Code(gone), 0) << race;
        EXPECT_FALSE(players.Ended(kept)) << race;
        // The one left has opened the file handed to it after its own: it
        // is the newest in the recent list written when the session ends it.
        ::kill(players.pids[kept], SIGTERM);
        ASSERT_TRUE(WaitFor([&] { return players.Ended(kept); }, 30000)) << race;
        EXPECT_EQ(players.Code(kept), 0) << race;
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "A").toStdString(), files[gone].toStdString()) << race;
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "B").toStdString(), files[kept].toStdString()) << race;
    }
}

TEST(PlayerShell, BadHandOversLeaveThePlayerServing) {
    PlayerHome home;
    auto player = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*player));
    const QString socket = home.Runtime() + "/Tolvanix2010.FormDDE.sock";
    const QByteArray service("Tolvanix2010|FormDDE");
    const QByteArray bad[] = {
        service + '\0' + "/" + QByteArray(64 * 1024, 'a'),    // over-long
        service + '\0' + QByteArray("/\x00\xff\xfe\x01", 5),  // binary
        service + '\0' + "clip.mp4",                          // relative
        service + '\0' + "/a.mp4\n/b.mp4",                    // two lines
        QByteArray("Other|Topic") + '\0' + "/a.mp4",          // another service
        QByteArray(),
    };
    for (const QByteArray& message : bad) {
        EXPECT_NE(HandOver(socket, message), 'A') << message.left(40).toStdString();
        EXPECT_EQ(player->state(), QProcess::Running);
    }
    EXPECT_EQ(RunToEnd(home, {test::FixturePath("clip.mp4")}), 0);
    EXPECT_EQ(Terminate(*player), 0);
}

TEST(PlayerShell, LeftoversOfACrashDoNotBlockTheNextStart) {
    PlayerHome home;
    auto crashed = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*crashed));
    crashed->kill();  // SIGKILL: nothing is cleaned up
    crashed->waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(home.Runtime() + "/Tolvanix2010.FormDDE.sock"));
    ASSERT_TRUE(QFileInfo::exists(home.Runtime() + "/Tolvanix2010.lock"));

    ASSERT_TRUE(home.Registry().DeleteValue(RegHive::CurrentUser, "Software\\Tolvanix", "zqTop"));
    auto next = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*next));
    EXPECT_EQ(RunToEnd(home, {test::FixturePath("clip.mp4")}), 0);
    EXPECT_EQ(Terminate(*next), 0);
}

// A FIFO where the settings file should be is not read: the player starts
// with its defaults, serves hand-overs and ends when asked, and a second
// start is not held either.
TEST(PlayerShell, ASettingsFileThatIsAFifoDoesNotHoldTheStart) {
    PlayerHome home;
    const QString folder = home.Root() + "/config/tolvanix";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/hkcu.json").constData(), 0600), 0);
    auto player = home.Start({});
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(home.Socket()); }));
    EXPECT_EQ(HandOver(home.Socket(), QByteArray()), 'N');
    EXPECT_EQ(RunToEnd(home, {}), 0) << "a second start without a file ends at once";
    EXPECT_EQ(Terminate(*player), 0);
    EXPECT_FALSE(QFileInfo(folder + "/hkcu.json").isFile());
}

TEST(PlayerShell, BadCommandLinesStartIdle) {
    const QString folder = test::FixtureDir();
    for (const QStringList& arguments :
         {QStringList{"clip.mp4"}, QStringList{"/nonexistent/a.mp4"}, QStringList{folder},
          QStringList{test::FixturePath("clip.mp4") + "\n"}, QStringList{QString(5000, 'a')}}) {
        PlayerHome home;
        auto player = home.Start(arguments);
        EXPECT_TRUE(home.WaitForLoad(*player)) << arguments.join(' ').left(60).toStdString();
        EXPECT_EQ(Terminate(*player), 0);
    }
}

TEST(PlayerShell, PositionTopmostAndRecentFilesSurviveARestart) {
    PlayerHome home;
    QTemporaryDir media;
    const QString a = media.path() + "/a 一.mp4";
    const QString c = media.path() + "/c.mkv";
    for (const QString& path : {a, c}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    home.Set("Tolvanix", "zqLeft", "1500");
    home.Set("Tolvanix", "zqTop", "742.5");
    home.Set("Tolvanix\\MySet", "VideoTopFlag", "Y");
    home.Set("Tolvanix\\MySet", "SaveRecentFlag", "Y");
    home.Set("Tolvanix\\MyFile", "A", a);
    home.Set("Tolvanix\\MyFile", "B", media.path() + "/gone.mp4");
    home.Set("Tolvanix\\MyFile", "C", c);
    home.Set("Tolvanix\\MyFile", "D", media.path() + "/a.txt");
    for (int run = 0; run < 2; ++run) {
        auto player = home.Start({});
        ASSERT_TRUE(home.WaitForLoad(*player)) << run;
        ASSERT_EQ(Terminate(*player), 0) << run;
        EXPECT_EQ(home.Get("Tolvanix", "zqLeft"), "1500") << run;
        EXPECT_EQ(home.Get("Tolvanix", "zqTop"), "742.5") << run;
        EXPECT_EQ(home.Get("Tolvanix\\MySet", "VideoTopFlag"), "Y") << run;
        // Written whole at exit: only the files that still pass, in order.
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "A"), a) << run;
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "B"), c) << run;
        EXPECT_FALSE(home.Has("Tolvanix\\MyFile", "C")) << run;
        EXPECT_TRUE(home.Has("Tolvanix\\MyFile", "")) << run;
    }
}

// --- on a real X server -----------------------------------------------------------

TEST(PlayerShell, ShowsTheStripOnX11AtItsPlaceAndOnTop) {
    ASSERT_FALSE(QStandardPaths::findExecutable("xwininfo").isEmpty()) << "x11-utils is a dependency";
    ASSERT_FALSE(QStandardPaths::findExecutable("xprop").isEmpty()) << "x11-utils is a dependency";
    XServer x;
    ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
    PlayerHome home;
    home.Set("Tolvanix", "zqLeft", "1500");
    home.Set("Tolvanix", "zqTop", "750");
    home.Set("Tolvanix\\MySet", "VideoTopFlag", "Y");
    auto player = home.Start({}, x.Display());
    ASSERT_TRUE(home.WaitForLoad(*player));
    // The strip: 368 x 40 pixels at 1500 / 15, 750 / 15, on top, shaped.
    // Going topmost re-creates the native window, so all of it is looked
    // for on one window, until it holds.
    const QRegularExpression strip(R"((0x[0-9a-f]+) .*368x40\+(-?\d+)\+(-?\d+)\s+\+(-?\d+)\+(-?\d+))");
    QString tree, state, shape;
    const bool shown = WaitFor([&] {
        tree = x.Tool("xwininfo", {"-root", "-tree"});
        QRegularExpressionMatchIterator it = strip.globalMatch(tree);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(4) != "100" || m.captured(5) != "50") continue;
            state = x.Tool("xprop", {"-id", m.captured(1), "_NET_WM_STATE"});
            shape = x.Tool("xwininfo", {"-id", m.captured(1), "-shape"});
            // Borderless with rounded corners: the window has a shape of its own.
            if (state.contains("_NET_WM_STATE_ABOVE") && shape.contains("Window shape extents") &&
                !shape.contains("No window shape defined")) {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(shown) << tree.toStdString() << state.toStdString() << shape.toStdString();
    EXPECT_EQ(Terminate(*player), 0);
}

// --- the end of the display or of the session ----------------------------------

TEST(PlayerShell, APlayingPlayerClosesItselfWhenTheDisplayOrTheSessionEnds) {
    ASSERT_FALSE(QStandardPaths::findExecutable("xwininfo").isEmpty()) << "x11-utils is a dependency";
    const QString clip = test::FixturePath("clip.mp4");
    ASSERT_TRUE(QFileInfo(clip).isFile());
    struct Case {
        const char* what;
        std::function<void(QProcess&, std::optional<XServer>&)> end;
    };
    const Case cases[] = {
        {"the X server stops", [](QProcess&, std::optional<XServer>& x) { x.reset(); }},
        {"SIGHUP", [](QProcess& p, std::optional<XServer>&) { Signal(p, SIGHUP); }},
        {"SIGINT", [](QProcess& p, std::optional<XServer>&) { Signal(p, SIGINT); }},
        // A second request while the first close runs changes nothing.
        {"SIGTERM, SIGHUP and the X server stopping at once",
         [](QProcess& p, std::optional<XServer>& x) {
             Signal(p, SIGTERM);
             Signal(p, SIGHUP);
             x.reset();
         }},
    };
    for (const Case& c : cases) {
        std::optional<XServer> x(std::in_place);
        ASSERT_FALSE(x->Display().isEmpty()) << "Xvfb did not start";
        PlayerHome home;
        home.Set("Tolvanix", "zqLeft", "1500");
        home.Set("Tolvanix", "zqTop", "750");
        home.Set("Tolvanix", "VideoLeft", "3000");
        home.Set("Tolvanix", "VideoTop", "1500");
        home.Set("Tolvanix\\MySet", "SaveRecentFlag", "Y");
        auto player = home.Start({clip}, x->Display());
        ASSERT_TRUE(home.WaitForLoad(*player)) << c.what;
        // Playing: the video window is on the screen.
        EXPECT_TRUE(WaitFor([&] {
            return x->Tool("xwininfo", {"-root", "-tree"}).contains("青柚视频");
        })) << c.what;
        // What the close writes is gone from the store until the close.
        const std::pair<const char*, const char*> written[] = {{"Tolvanix", "zqLeft"},
                                                               {"Tolvanix", "zqTop"},
                                                               {"Tolvanix", "VideoLeft"},
                                                               {"Tolvanix", "VideoTop"},
                                                               {"Tolvanix\\MySet", "VideoTopFlag"}};
        for (const auto& [section, name] : written) {
            home.Registry().DeleteValue(RegHive::CurrentUser, QString("Software\\") + section, name);
            ASSERT_FALSE(home.Has(section, name)) << name;
        }
        ASSERT_FALSE(home.Has("Tolvanix\\MyFile", "A"));
        c.end(*player, x);
        EXPECT_EQ(WaitForEnd(*player), 0) << c.what;
        EXPECT_EQ(home.Get("Tolvanix", "zqLeft"), "1500") << c.what;
        EXPECT_EQ(home.Get("Tolvanix", "zqTop"), "750") << c.what;
        EXPECT_EQ(home.Get("Tolvanix\\MySet", "VideoTopFlag"), "N") << c.what;
        // The video window's place, which its own close writes.
        EXPECT_EQ(home.Get("Tolvanix", "VideoLeft"), "3000") << c.what;
        EXPECT_EQ(home.Get("Tolvanix", "VideoTop"), "1500") << c.what;
        // The file it played, the only recent one, written once and whole.
        EXPECT_EQ(home.Get("Tolvanix\\MyFile", "A"), clip) << c.what;
        EXPECT_TRUE(home.Has("Tolvanix\\MyFile", "")) << c.what;
        EXPECT_FALSE(home.Has("Tolvanix\\MyFile", "B")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(home.Runtime() + "/Tolvanix2010.FormDDE.sock")) << c.what;
    }
}

// A file manager opens an associated file through xdg-open: the desktop
// entry starts a second player, which hands the file to the running one.
TEST(PlayerShell, AFileOpenedFromTheDesktopReachesTheRunningPlayer) {
    PlayerHome home;
    home.Set("Tolvanix\\MySet", "SaveRecentFlag", "Y");
    auto player = home.Start({});
    ASSERT_TRUE(home.WaitForLoad(*player));
    // No installer: the player took its own folder as the installed one.
    EXPECT_EQ(home.Get("Tolvanix", "Install_Path"),
              QFileInfo(QStringLiteral(TOLVANIX_BINARY)).absolutePath());
    {
        // Associated as the dialog does it, in the player's own folders.
        test::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(home.Root() + "/config"));
        test::ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(home.Root() + "/data"));
        ConnectFileType("MP4", 11);
        ASSERT_TRUE(IsFileTypeAssociated("MP4"));
    }
    const QString clip = test::FixturePath("clip.mp4");
    QProcessEnvironment env = home.Environment();
    // xdg-open's own way, as on a desktop it does not know.
    for (const char* v :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(v);
    env.insert("WAYLAND_DISPLAY", "tolvanix-test");  // a desktop session, for xdg-open
    QProcess open;
    open.setProcessEnvironment(env);
    open.setProcessChannelMode(QProcess::ForwardedChannels);
    open.start("xdg-open", {clip});
    ASSERT_TRUE(open.waitForFinished(60000));
    EXPECT_EQ(open.exitCode(), 0);
    // Once the file is open the player answers again.
    EXPECT_EQ(HandOver(home.Runtime() + "/Tolvanix2010.FormDDE.sock", QByteArray()), 'N');
    EXPECT_EQ(Terminate(*player), 0);
    EXPECT_EQ(home.Get("Tolvanix\\MyFile", "A"), clip);
}

}  // namespace
}  // namespace tolvanix
