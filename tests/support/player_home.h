// The real player binary seen from outside, for the end-to-end tests: a
// private home per player (its registry, data, runtime and picture
// folders), its start on the offscreen platform or on an X server, its
// hand-over socket, and its end.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/registry/registry_store.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace tolvanix::test {

class PlayerHome {
  public:
    PlayerHome() {
        for (const char* sub : {"config", "data", "runtime", "pictures"}) QDir(root_.path()).mkpath(sub);
        ::chmod(QFile::encodeName(Runtime()).constData(), 0700);
    }
    QString Root() const { return root_.path(); }
    QString Runtime() const { return root_.path() + "/runtime"; }
    QString Socket() const { return Runtime() + "/Tolvanix2010.FormDDE.sock"; }
    platform::RegistryStore& Registry() { return registry_; }

    QString Get(const QString& section, const QString& name) {
        const auto v = registry_.GetValue(platform::RegHive::CurrentUser, "Software\\" + section, name);
        return v ? QString::fromUtf8(v->data) : QString();
    }
    bool Has(const QString& section, const QString& name) {
        return registry_.GetValue(platform::RegHive::CurrentUser, "Software\\" + section, name).has_value();
    }
    void Set(const QString& section, const QString& name, const QString& value) {
        ASSERT_TRUE(registry_.SetValue(platform::RegHive::CurrentUser, "Software\\" + section, name,
                                       platform::RegValue::FromString(value)));
    }

    // The player's environment: headless without a display, else on it.
    QProcessEnvironment Environment(const QString& display = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", root_.path() + "/config");
        env.insert("XDG_DATA_HOME", root_.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", Runtime());
        env.insert("XDG_PICTURES_DIR", root_.path() + "/pictures");
        // What Qt, GLib and GStreamer keep until exit is theirs, not a leak of ours.
        if (!env.contains("LSAN_OPTIONS"))
            env.insert("LSAN_OPTIONS", "suppressions=" + SourceDir() + "/tests/support/lsan.supp");
        if (display.isEmpty()) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.remove("DISPLAY");
        } else {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display);
            // A Wayland session sets these and leaves the platform to the
            // program, unless the user named one.
            if (!waylandSocket_.isEmpty()) {
                env.insert("WAYLAND_DISPLAY", waylandSocket_);
                env.insert("XDG_SESSION_TYPE", "wayland");
                if (platform_.isEmpty()) {
                    env.remove("QT_QPA_PLATFORM");
                } else {
                    env.insert("QT_QPA_PLATFORM", platform_);
                    // What another platform's plugin and the libraries it
                    // loads keep until exit (libwayland-client) is theirs.
                    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
                }
            }
            env.insert("TOLVANIX_AUDIO_SINK", "fakesink");  // no sound server here
            // A desktop of no desktop environment: xdg-open goes by the
            // player's own folders.
            for (const char* v :
                 {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                  "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG"})
                env.remove(v);
            // And no session bus: its address is where none listens (with no
            // address the D-Bus library would try to start one for the
            // display).
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Runtime() + "/bus");
        }
        return env;
    }

    // The player binary, or a link to it elsewhere (the player's folder is
    // where its help file lies).
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const QString& display = {},
                                    const QString& program = QStringLiteral(TOLVANIX_BINARY)) const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Environment(display));
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        process->waitForStarted(10000);
        return process;
    }

    // The player is up once its load has placed the window (it writes the
    // position back, "zqTop" last) and its hand-over socket is there.
    bool WaitForLoad(QProcess& player) {
        return WaitFor([&] {
            return player.state() == QProcess::Running && Has("Tolvanix", "zqTop") &&
                   QFileInfo::exists(Socket());
        });
    }

    // The players start as in a Wayland session (its socket, an absolute
    // path), on the platform the user names, if any.
    void SetWaylandSession(const QString& socket, const QString& platform = {}) {
        waylandSocket_ = socket;
        platform_ = platform;
    }

  private:
    QString waylandSocket_, platform_;
    QTemporaryDir root_;
    platform::RegistryStore registry_{root_.path() + "/config/tolvanix"};
};

// Sends raw bytes to a player's hand-over socket; the answer byte ('N' once
// the player serves an empty message), 0 when it cannot be reached.
inline char HandOver(const QString& socket, const QByteArray& bytes = {}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socket);
    std::memcpy(address.sun_path, native.constData(),
                std::min(sizeof(address.sun_path) - 1, static_cast<size_t>(native.size())));
    char answer = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n =
                ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        ::shutdown(fd, SHUT_WR);
        ssize_t n = 0;
        do {
            n = ::recv(fd, &answer, 1, 0);
        } while (n < 0 && errno == EINTR);  // a child of this test ending
        if (n != 1) answer = 0;
    }
    ::close(fd);
    return answer;
}

// Sends a signal to a running player only (a pid of 0 would signal the
// whole test's process group).
inline void Signal(QProcess& player, int sig) {
    const auto pid = static_cast<pid_t>(player.processId());
    if (pid > 0) ::kill(pid, sig);
}

// The exit code of a player that ends by itself; -1 when it crashed or did
// not end.
inline int WaitForEnd(QProcess& player) {
    if (!player.waitForFinished(60000)) {
        player.kill();
        player.waitForFinished();
        return -1;
    }
    return player.exitStatus() == QProcess::NormalExit ? player.exitCode() : -1;
}

// Ends a player the way the session does and waits for its close sequence.
inline int Terminate(QProcess& player) {
    Signal(player, SIGTERM);
    return WaitForEnd(player);
}

}  // namespace tolvanix::test
