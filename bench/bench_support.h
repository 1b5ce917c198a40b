// What the benchmarks of the whole player in one process share: a private
// home, the event loop run until a condition holds, and scripted answers to
// the file dialogs.
#pragma once

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "platform/forms/common_dialog.h"

namespace tolvanix::bench {

// Settings, data and the runtime folder in a temporary folder of their own,
// for as long as it lives: the player starts as a first player with default
// settings, and no player outside the benchmark takes its hand-overs. The
// sound goes to a silent sink unless TOLVANIX_AUDIO_SINK names one. Made
// before the QApplication.
class BenchHome {
  public:
    BenchHome() {
        for (const char* sub : {"config", "data", "runtime"}) QDir(dir_.path()).mkpath(sub);
        ::chmod(QFile::encodeName(dir_.path() + "/runtime").constData(), 0700);
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (dir_.path() + "/runtime").toUtf8());
        if (qEnvironmentVariableIsEmpty("TOLVANIX_AUDIO_SINK")) qputenv("TOLVANIX_AUDIO_SINK", "fakesink");
    }
    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
};

// Runs the event loop until done() or the guard runs out.
inline bool Pump(const std::function<bool()>& done, int guardMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > guardMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline void Settle(int ms) {
    Pump([] { return false; }, ms);
}

// The next file dialog takes `typed` in its name box and accepts; the
// moment of the accept is told to `accepting` first.
inline void AnswerDialog(const QString& typed, std::function<void()> accepting = {}) {
    platform::forms::SetFileDialogScript([typed, accepting](QFileDialog* d) {
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(typed);
        if (accepting) accepting();
        static_cast<QDialog*>(d)->accept();
    });
}

}  // namespace tolvanix::bench
