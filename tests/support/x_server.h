// A private X server (Xvfb) for the tests that need a real display, with a
// window manager of choice on it, and the X tools run against it. Xvfb is a
// dependency of the tests: a server that does not start leaves Display()
// empty, and the test fails on that.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

#include "support/wait_for.h"

namespace tolvanix::test {

class XServer {
  public:
    explicit XServer(const QString& screen = QStringLiteral("1024x768x24")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        server_.start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!server_.waitForStarted(10000)) return;
        QByteArray out;
        WaitFor([&] {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
            return out.contains('\n') || server_.state() != QProcess::Running;
        });
        if (out.trimmed().isEmpty()) return;
        display_ = ":" + QString::fromLatin1(out.trimmed());
    }
    ~XServer() {
        if (manager_) {
            manager_->terminate();
            if (!manager_->waitForFinished(5000)) manager_->kill();
            manager_->waitForFinished(5000);
        }
        server_.terminate();
        server_.waitForFinished(10000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    const QString& Display() const { return display_; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Starts a window manager ("icewm", "openbox") on this server and waits
    // until it manages the screen (it names itself on the root window). A
    // manager that could not reach the server yet is started again.
    bool StartWindowManager(const QString& name) {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty() || display_.isEmpty()) return false;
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
            manager_->setProcessEnvironment(env);
            manager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            manager_->setStandardOutputFile(QProcess::nullDevice());
            manager_->start(path, {});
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
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(QStandardPaths::findExecutable(tool), arguments);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

  private:
    QProcess server_;
    std::unique_ptr<QProcess> manager_;
    QString display_;
};

}  // namespace tolvanix::test
