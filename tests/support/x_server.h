// A private X server (Xvfb) for the tests that need a real display, with a
// window manager of choice on it, and the X tools run against it. Xvfb is a
// dependency of the tests: a server that does not start leaves Display()
// empty, and the test fails on that.
//
// Or a Wayland session: weston in a window of its own Xvfb, with Xwayland
// for the X programs. Display() is then Xwayland's display, where the
// player's windows are read; the keys and the mouse go to the Xvfb that
// holds weston's window, as a user's reach weston.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

#include "support/wait_for.h"

namespace tolvanix::test {

inline void Stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished(5000);
}

class XServer {
  public:
    enum Kind { kX11, kWaylandSession };

    explicit XServer(const QString& screen = QStringLiteral("1024x768x24"), Kind kind = kX11) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // weston's window leaves the pointer room to enter it from outside.
        const QStringList size = screen.split('x');
        const QString xvfbScreen = kind == kX11 ? screen
                                                : QStringLiteral("%1x%2x24")
                                                      .arg(size.value(0).toInt() + kOutside)
                                                      .arg(size.value(1).toInt() + kOutside);
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", xvfbScreen, "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000)) return;
        QByteArray out;
        WaitFor([&] {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
            return out.contains('\n') || server_.state() != QProcess::Running;
        });
        if (out.trimmed().isEmpty()) return;
        inputDisplay_ = ":" + QString::fromLatin1(out.trimmed());
        if (kind == kX11) {
            display_ = inputDisplay_;
        } else {
            StartWeston(screen);
        }
    }
    ~XServer() {
        if (manager_) Stop(*manager_);
        Stop(bus_);
        server_.terminate();
        server_.waitForFinished(10000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    const QString& Display() const { return display_; }
    // The display that takes the keys and the mouse.
    const QString& InputDisplay() const { return inputDisplay_; }
    // The Wayland session's socket, an absolute path; empty on plain X.
    QString WaylandSocket() const { return waylandSocket_; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Starts a window manager on this server and waits until it manages
    // the screen (it names itself on the root window). A manager that could
    // not reach the server yet is started again. xfwm4, mutter and kwin_x11
    // keep their settings and shortcuts on a session bus: they get one of
    // their own. kwin_x11 draws its frames with the decoration it is given.
    bool StartWindowManager(const QString& name) {
        QStringList arguments;
        if (name == QLatin1String("mutter")) arguments << "--x11";
        const bool needsBus = name == QLatin1String("xfwm4") || name == QLatin1String("mutter") ||
                              name == QLatin1String("kwin_x11");
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty() || display_.isEmpty()) return false;
        if (needsBus && !StartSessionBus()) return false;
        // The server answers first.
        if (!WaitFor([&] {
                return Tool("xprop", {"-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"}).size() > 0;
            }))
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            manager_ = std::make_unique<QProcess>();
            QProcessEnvironment env = Environment();
            // A home of the window manager's own, so that no user setting counts.
            env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
            if (needsBus) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
            if (name == QLatin1String("kwin_x11")) {
                QFile rc(home_.path() + "/kwinrc");
                rc.open(QIODevice::WriteOnly);
                rc.write("[org.kde.kdecoration2]\nlibrary=org.kde.oxygen\n\n[Compositing]\nEnabled=false\n");
                rc.close();
                env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
            }
            manager_->setProcessEnvironment(env);
            manager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            manager_->setStandardOutputFile(QProcess::nullDevice());
            manager_->start(path, arguments);
            if (!manager_->waitForStarted(10000)) continue;
            const bool managing = WaitFor([&] {
                return manager_->state() != QProcess::Running ||
                       Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
            });
            if (managing && manager_->state() == QProcess::Running) return true;
            manager_->kill();
            manager_->waitForFinished(5000);
        }
        return false;
    }

    // Runs an X tool against this server and returns its output.
    QString Tool(const QString& tool, const QStringList& arguments) const {
        return ToolOn(display_, tool, arguments);
    }
    // Runs a tool that presses keys or moves the mouse (xdotool, import of
    // what a user sees) where the user's keys and mouse go.
    QString Input(const QString& tool, const QStringList& arguments) const {
        return ToolOn(inputDisplay_, tool, arguments);
    }

  private:
    QString ToolOn(const QString& display, const QString& tool, const QStringList& arguments) const {
        QProcess p;
        QProcessEnvironment env = Environment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(QStandardPaths::findExecutable(tool), arguments);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    bool StartSessionBus() {
        if (!busAddress_.isEmpty()) return true;
        // What it starts for the manager (kwin's shortcuts) works on the display.
        bus_.setProcessEnvironment(Environment());
        bus_.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                   {"--session", "--nofork", "--print-address"});
        if (!bus_.waitForStarted(10000)) return false;
        QByteArray out;
        WaitFor([&] {
            bus_.waitForReadyRead(100);
            out += bus_.readAllStandardOutput();
            return out.contains('\n') || bus_.state() != QProcess::Running;
        });
        busAddress_ = QString::fromLatin1(out.trimmed());
        return !busAddress_.isEmpty();
    }

    // weston's output is a window of the Xvfb, as large as its screen; its
    // Xwayland names the display it listens on.
    void StartWeston(const QString& screen) {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty() || !home_.isValid()) return;
        const QString runtime = home_.path() + "/runtime";
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        const QStringList size = screen.split('x');
        manager_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), inputDisplay_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
        manager_->setProcessEnvironment(env);
        manager_->setStandardOutputFile(QProcess::nullDevice());
        manager_->setStandardErrorFile(QProcess::nullDevice());
        const QString logFile = home_.path() + "/weston.log";
        manager_->start(
            weston, {"--backend=x11-backend.so", "--xwayland", "--socket=tolvanix-wayland", "--idle-time=0",
                     "--log=" + logFile, "--width=" + size.value(0), "--height=" + size.value(1)});
        if (!manager_->waitForStarted(10000)) return;
        const QRegularExpression listening(R"(xserver listening on display (:\d+))");
        QString found;
        WaitFor([&] {
            QFile log(logFile);
            if (log.open(QIODevice::ReadOnly)) {
                const auto m = listening.match(QString::fromUtf8(log.readAll()));
                if (m.hasMatch()) found = m.captured(1);
            }
            return !found.isEmpty() || manager_->state() != QProcess::Running;
        });
        display_ = found;
        waylandSocket_ = runtime + "/tolvanix-wayland";
        // weston follows the pointer from where it entered its window: it
        // enters once, so that the pointer's places are weston's too.
        Input("xdotool", {"mousemove", "--sync", QString::number(size.value(0).toInt() + kOutside / 2),
                          QString::number(size.value(1).toInt() + kOutside / 2)});
        Input("xdotool", {"mousemove", "--sync", QString::number(size.value(0).toInt() / 2),
                          QString::number(size.value(1).toInt() / 2)});
    }

    static constexpr int kOutside = 40;

    QProcess server_;
    QProcess bus_;
    QString busAddress_;
    std::unique_ptr<QProcess> manager_;
    QTemporaryDir home_;
    QString display_, inputDisplay_, waylandSocket_;
};

}  // namespace tolvanix::test
